#include "media/input/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "hosts/headless/headless_host.h"
#include "media/service_error.h"
#include "tests/support/error_of.h"

namespace {

using media::kClocksPerSystemTick;

struct KeyboardTest : ::testing::Test {
    KeyboardTest() { host.setTraceOutput(&trace); }
    hosts::HeadlessHost host;
    media::Keyboard keyboard{host};
    std::ostringstream trace;
};

using testsupport::errorOf;

TEST_F(KeyboardTest, KeystrokesBecomeTheKeyTextsTheGameCompares) {
    struct Case {
        media::Keystroke stroke;
        std::string text;
        const char* traceLine;
    };
    const Case cases[] = {
        {{13, 28}, media::keys::kEnter, "key 13"},
        {{27, 1}, media::keys::kEscape, "key 27"},
        {{0, 72}, media::keys::kUp, "key 0,72"},
        {{0, 80}, media::keys::kDown, "key 0,80"},
        {{0, 75}, media::keys::kLeft, "key 0,75"},
        {{0, 77}, media::keys::kRight, "key 0,77"},
        {{'a', 30}, "a", "key 97"},
        {{0xe1, 0}, "\xe1", "key 225"},  // a code-page-437 letter keeps its code
    };
    for (const Case& c : cases) {
        host.typeKey(host.now(), c.stroke);
        trace.str("");
        EXPECT_EQ(keyboard.pollKey(), c.text) << c.traceLine;
        EXPECT_EQ(trace.str(), std::string("0.0 ") + c.traceLine + "\n");
    }
    EXPECT_EQ(media::keys::chr(0), std::string(1, '\0'));
    EXPECT_EQ(media::keys::chr(0) + media::keys::chr(72), media::keys::kUp);
    EXPECT_EQ(errorOf([] { media::keys::chr(256); }), 5);
    EXPECT_EQ(errorOf([] { media::keys::chr(-1); }), 5);
}

TEST_F(KeyboardTest, PollTakesOneKeyAndAnEmptyPollLetsTimeMoveOn) {
    host.typeKey(0, {'x', 45});
    host.typeKey(0, {'y', 21});
    EXPECT_EQ(keyboard.pollKey(), "x");
    EXPECT_EQ(keyboard.pollKey(), "y");
    EXPECT_EQ(host.now(), 0u);  // polls that find a key cost no time
    // One empty poll after a key is as quick as a real one; polling on with
    // nothing else happening is the idle loop, and time jumps to the next tick.
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(host.now(), 0u);
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(host.now(), kClocksPerSystemTick);
    EXPECT_EQ(trace.str(), "0.0 key 120\n0.0 key 121\n");  // empty polls leave no trace
}

TEST(KeyboardPause, CountsSystemTicks) {
    // Each pause starts 1000 clocks into the first system tick, so the first
    // tick change comes early and the pause ends on the N-th tick boundary
    // (65536 clocks a tick) after the call.
    struct Case {
        double seconds;
        uint64_t endClock;
    };
    const Case cases[] = {
        {0, 1'000},                 // no tick at all
        {0.5, 589'824},             // 9 ticks
        {1, 1'179'648},             // 18 ticks
        {2, 2'359'296},             // 36
        {3, 3'604'480},             // 55
        {4, 4'784'128},             // 73
        {86'400, 103'090'749'440},  // a whole day: 1573040 ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        hosts::HeadlessHost host;
        media::Keyboard keyboard{host};
        host.wait(1'000);
        keyboard.pauseSeconds(c.seconds);
        EXPECT_EQ(host.now(), c.endClock);
    }
}

TEST_F(KeyboardTest, PauseOutOfRangeIsError5) {
    for (double n : {-1.0, -0.001, 86'400.5, 86'401.0, std::nan("")}) {
        EXPECT_EQ(errorOf([&] { keyboard.pauseSeconds(n); }), 5) << n;
    }
    EXPECT_EQ(host.now(), 0u);
}

TEST_F(KeyboardTest, KeysTypedDuringAPauseStayQueuedInOrder) {
    host.typeKey(1000, {0, 77});
    host.typeKey(5 * kClocksPerSystemTick, {13, 28});
    host.typeKey(10 * kClocksPerSystemTick + 3, {27, 1});
    keyboard.pauseSeconds(1);
    EXPECT_EQ(host.now(), 18 * kClocksPerSystemTick);
    EXPECT_EQ(keyboard.pollKey(), media::keys::kRight);
    EXPECT_EQ(keyboard.pollKey(), media::keys::kEnter);
    EXPECT_EQ(keyboard.pollKey(), media::keys::kEscape);
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(trace.str(), "0.0 pause 1\n988.7 key 0,77\n988.7 key 13\n988.7 key 27\n");
}

TEST_F(KeyboardTest, WaitAnyKeyTakesExactlyOneKey) {
    // A key already waiting: returns at once and leaves the next key queued.
    host.typeKey(0, {0, 72});
    host.typeKey(0, {'q', 16});
    keyboard.waitAnyKey();
    EXPECT_EQ(host.now(), 0u);
    EXPECT_EQ(keyboard.pollKey(), "q");

    // No key waiting: it returns on the clock the key arrives.
    const uint64_t later = 3 * kClocksPerSystemTick + 77;
    host.typeKey(later, {'z', 44});
    keyboard.waitAnyKey();
    EXPECT_EQ(host.now(), later);
    EXPECT_EQ(keyboard.pollKey(), "");
}

TEST_F(KeyboardTest, BreakIsHonouredAtTheNextKeyTakenNotBefore) {
    host.requestBreakAt(100);
    host.typeKey(2 * kClocksPerSystemTick, {'a', 30});
    host.typeKey(2 * kClocksPerSystemTick, {'b', 48});
    // Nothing happens while no key comes, and a pause does not honour it.
    EXPECT_EQ(keyboard.pollKey(), "");
    keyboard.pauseSeconds(1);
    EXPECT_TRUE(host.breakRequested());
    EXPECT_THROW(keyboard.pollKey(), media::BreakExit);
    EXPECT_FALSE(host.breakRequested());
    EXPECT_FALSE(host.keyWaiting());  // the waiting keys were thrown away
    EXPECT_EQ(trace.str().find("key"), std::string::npos);
}

}  // namespace
