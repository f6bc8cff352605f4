/*
 * Drives a HeadlessHost by hand and checks its virtual clock, which here moves only through idle()
 * and wait(). Keys, breaks and actions are scheduled for a clock and take effect once time reaches
 * it. While sound ticks run, the registered handler is called on multiples of 2048 clocks, 32 to a
 * system tick. TickRecorder is that handler: it logs each tick's clock and can answer with a tone,
 * which the host adds to its list of changes.
 */
#include "hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using hosts::HeadlessHost;
using media::kClocksPerSoundTick;
using media::kClocksPerSystemTick;

// Records the clock of every tick it is given and, if asked, sets a tone.
struct TickRecorder : media::SoundTickHandler {
    explicit TickRecorder(HeadlessHost& h) : host(h) {}
    void onSoundTick() override {
        // Stored before the tone is asked for, so toneFor gets 1 on the first tick, not 0.
        clocks.push_back(host.now());
        if (toneFor) host.setTone(toneFor(clocks.size()));
    }
    HeadlessHost& host;
    std::vector<uint64_t> clocks;
    std::function<uint16_t(size_t)> toneFor;
};

// A second is 1193180 clocks, rounded to the nearest tenth of a millisecond. The 59 and 60 cases
// lie on either side of the 0.05 ms rounding point, at about 59.66 clocks.
TEST(TraceTime, ConvertsClocksToTenthsOfMilliseconds) {
    struct Case {
        uint64_t clock;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0"},
        {kClocksPerSoundTick, "1.7"},          // 1.716 ms
        {109 * kClocksPerSoundTick, "187.1"},  // 187.09 ms rounds up
        {kClocksPerSystemTick, "54.9"},        // 54.925 ms rounds down
        {1'193'180, "1000.0"},
        {1'193'180ULL * 3600, "3600000.0"},
        {59, "0.0"},  // 0.0494 ms
        {60, "0.1"},  // 0.0503 ms
    };
    for (const Case& c : cases) EXPECT_EQ(hosts::traceTime(c.clock), c.text) << c.clock;
    // The largest clock must not overflow.
    EXPECT_EQ(hosts::traceTime(UINT64_MAX), "15460151924864271.6");
}

TEST(HeadlessHost, IdleJumpsToTheNextSystemTickOrScriptedEvent) {
    HeadlessHost host;
    host.idle();
    EXPECT_EQ(host.now(), kClocksPerSystemTick);
    // Scheduled ahead of the clock, the key stays invisible until time reaches it, and the next
    // idle() stops there instead of at the system tick.
    host.typeKey(kClocksPerSystemTick + 100, {'a', 30});
    EXPECT_FALSE(host.keyWaiting());
    host.idle();
    EXPECT_EQ(host.now(), kClocksPerSystemTick + 100);
    EXPECT_TRUE(host.keyWaiting());
    host.idle();
    EXPECT_EQ(host.now(), 2 * kClocksPerSystemTick);
}

TEST(HeadlessHost, DeliversEverySoundTickOnItsClockAndNeverPassesTheDeadline) {
    HeadlessHost host;
    TickRecorder rec(host);
    host.setSoundTickHandler(&rec);
    host.startSoundTicks();
    // 6149 clocks: the third tick falls on 6144, and the last 5 clocks must pass without a fourth.
    // The loop allows wait() to return before the deadline.
    const uint64_t deadline = 3 * kClocksPerSoundTick + 5;
    while (host.now() < deadline) host.wait(deadline);
    EXPECT_EQ(host.now(), deadline);
    EXPECT_EQ(rec.clocks, (std::vector<uint64_t>{2048, 4096, 6144}));
    EXPECT_EQ(host.soundTicksDelivered(), 3u);

    // idle() while ticking moves one sound tick at a time.
    host.idle();
    EXPECT_EQ(host.now(), 4 * kClocksPerSoundTick);
    EXPECT_EQ(rec.clocks.size(), 4u);

    // Stopped, time jumps by system ticks and no tick is delivered.
    host.stopSoundTicks();
    host.idle();
    EXPECT_EQ(host.now(), kClocksPerSystemTick);
    EXPECT_EQ(rec.clocks.size(), 4u);

    // Restarted mid-tick, the first tick is the next one to begin.
    host.wait(kClocksPerSystemTick + 100);
    // The clock is 65636, 100 clocks into a sound tick, so the next one begins 1948 clocks on, at
    // 67584, not a full 2048 after the start.
    host.startSoundTicks();
    host.idle();
    EXPECT_EQ(host.now(), kClocksPerSystemTick + kClocksPerSoundTick);
}

TEST(HeadlessHost, WaitWithPastDeadlineReturnsAtOnce) {
    HeadlessHost host;
    host.wait(0);
    EXPECT_EQ(host.now(), 0u);
}

TEST(HeadlessHost, KeyBufferKeepsFifteenKeystrokesInOrder) {
    HeadlessHost host;
    // 'a' to 'q' all arrive on clock 10; the last two, 'p' and 'q', find the buffer full and are
    // lost.
    for (uint8_t i = 0; i < 17; ++i) host.typeKey(10, {static_cast<uint8_t>('a' + i), i});
    host.wait(10);
    ASSERT_EQ(host.keysWaiting(), 15u);
    for (uint8_t i = 0; i < 15; ++i) {
        ASSERT_TRUE(host.keyWaiting());
        const media::Keystroke k = host.takeKey();
        EXPECT_EQ(k.character, 'a' + i);
        EXPECT_EQ(k.scan, i);
    }
    EXPECT_FALSE(host.keyWaiting());
    // Once room is made, a later keystroke is kept again.
    host.typeKey(20, {'z', 44});
    host.wait(20);
    EXPECT_TRUE(host.keyWaiting());
}

TEST(HeadlessHost, BreakRequestAndActionsComeAtTheirClock) {
    HeadlessHost host;
    std::vector<int> order;
    // Events run by clock, so the action for 400 comes first although it is scheduled last; on the
    // same clock they keep the order of scheduling.
    host.at(500, [&] { order.push_back(1); });
    host.requestBreakAt(500);
    host.at(500, [&] { order.push_back(2); });
    host.at(400, [&] { order.push_back(0); });
    host.wait(499);
    EXPECT_FALSE(host.breakRequested());
    EXPECT_EQ(order, (std::vector<int>{0}));
    host.wait(500);
    EXPECT_TRUE(host.breakRequested());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    host.clearBreakRequest();
    EXPECT_FALSE(host.breakRequested());
}

TEST(HeadlessHost, TimeLimitStopsTheClockAndShutsDown) {
    HeadlessHost host;
    host.setTimeLimit(kClocksPerSystemTick * 2 + 7);
    // Two system ticks reach 131072 and the limit is 131079, so the third idle() moves only 7
    // clocks before it throws.
    host.idle();
    host.idle();
    try {
        host.idle();
        FAIL() << "no shutdown at the time limit";
    } catch (const media::HostShutdown& s) {
        EXPECT_EQ(s.exitCode, 124);
    }
    EXPECT_EQ(host.now(), kClocksPerSystemTick * 2 + 7);
    EXPECT_THROW(host.keyWaiting(), media::HostShutdown);
    EXPECT_THROW(host.wait(media::kNoDeadline), media::HostShutdown);
    host.setTone(36);  // the speaker can still be silenced
}

TEST(HeadlessHost, TraceLinesCarryTheVirtualTime) {
    HeadlessHost host;
    EXPECT_FALSE(host.tracing());
    std::ostringstream out;
    host.setTraceOutput(&out);
    EXPECT_TRUE(host.tracing());
    host.trace("clearScreen");
    host.idle();
    host.trace("key 13");
    EXPECT_EQ(out.str(), "0.0 clearScreen\n54.9 key 13\n");
}

TEST(HeadlessHost, RecordsToneChangesWithTheirTick) {
    HeadlessHost host;
    TickRecorder rec(host);
    // ticks: 1 tone 1000, 2 same, 3 silence, 4 silence, 5 tone 500
    const uint16_t tones[] = {0, 1000, 1000, 36, 36, 500};
    // Ticks count from 1, so the entry at index 0 is a filler. Ticks 2 and 4 repeat the divisor
    // before them and add no change.
    rec.toneFor = [&](size_t n) { return tones[n]; };
    host.setSoundTickHandler(&rec);
    host.startSoundTicks();
    for (int i = 0; i < 5; ++i) host.idle();
    const auto& changes = host.toneChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].tick, 1u);
    EXPECT_EQ(changes[0].divisor, 1000);
    EXPECT_EQ(changes[1].tick, 3u);
    EXPECT_EQ(changes[1].divisor, 36);
    EXPECT_EQ(changes[2].tick, 5u);
    EXPECT_EQ(changes[2].divisor, 500);
}

TEST(HeadlessHost, SecondToneWithinOneTickReplacesTheFirst) {
    HeadlessHost host;
    host.setTone(700);
    host.setTone(800);
    host.setTone(0);  // back to how it was: nothing to hear
    EXPECT_TRUE(host.toneChanges().empty());
    host.setTone(900);
    // Sound ticks were not started, yet the next change counts as tick 1, because the number
    // follows the clock.
    host.wait(kClocksPerSoundTick);
    host.setTone(900);
    host.setTone(100);
    ASSERT_EQ(host.toneChanges().size(), 2u);
    EXPECT_EQ(host.toneChanges()[0].tick, 0u);
    EXPECT_EQ(host.toneChanges()[1].tick, 1u);
    EXPECT_EQ(host.toneChanges()[1].divisor, 100);
}

}  // namespace
