/*
 * Plays music strings through a player on simulated hosts and checks which notes sound, on which
 * tick each starts and on which tick the call returns. MusicRun joins a headless host, a player
 * and a note observer; a test brings the player into a known state, calls mark() where earlier
 * notes must not count, plays, and compares the records. Tempo, octave, length, articulation and
 * foreground or background mode carry over from one string to the next on the same player, so the
 * order of calls matters. The last test uses a host that ticks on its own thread, to exercise the
 * sound lock.
 */
#include "media/sound/music.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/input/keyboard.h"
#include "media/service_error.h"

namespace {

using media::QueuedNote;

// The game's four strings.
const char* const kLevelTune = "T120L64MSO2E.A.>D.G.>C.F.B.";
// Sets neither tempo nor articulation, so its length and its silent part depend on the strings
// played before.
const char* const kPushSound = "MBO0L32E";
const char* const kFixSound = "T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD";
const char* const kJingle = "MBT160O1L8CDEDCDL4ECC";

using Note = std::tuple<int, int, int>;  // divisor, sound ticks, silent ticks

Note asTuple(const QueuedNote& n) { return {n.divisor, n.soundTicks, n.silentTicks}; }

// A player on the headless host that records the tick on which every note
// starts. Ticks are counted from mark(), the moment of the call under test.
struct MusicRun {
    // The observer keeps a pointer to this object, so a MusicRun has to stay where it was built.
    MusicRun() {
        player.setNoteObserver([this](const QueuedNote& n) {
            starts.push_back(host.currentSoundTick() - origin);
            notes.push_back(asTuple(n));
        });
    }
    void mark() {
        origin = host.currentSoundTick();
        starts.clear();
        notes.clear();
    }
    uint64_t tick() const { return host.currentSoundTick() - origin; }
    // Plays and lets the player fall silent, so the next string starts from
    // a silent player as the game's numbers assume.
    void settle(const std::string& text) {
        player.play(text);
        player.waitUntilSilent();
    }
    int playForError(const std::string& text) {
        try {
            player.play(text);
        } catch (const media::ServiceError& e) {
            return e.number;
        }
        return 0;
    }

    hosts::HeadlessHost host;
    media::MusicPlayer player{host};
    uint64_t origin = 0;
    std::vector<uint64_t> starts;
    std::vector<Note> notes;
};

// The first note starts one tick after the call: evenStarts(3, 27) gives 1, 28, 55.
std::vector<uint64_t> evenStarts(size_t count, uint64_t every) {
    std::vector<uint64_t> starts;
    for (size_t i = 0; i < count; ++i) starts.push_back(1 + i * every);
    return starts;
}

std::vector<Note> notesOf(const std::vector<int>& divisors, int sound, int silent) {
    std::vector<Note> notes;
    notes.reserve(divisors.size());
    for (int d : divisors) notes.emplace_back(d, sound, silent);
    return notes;
}

const std::vector<int> kLevelTuneDivisors = {3615, 2711, 2008, 1506, 1129, 847, 602};
const std::vector<int> kFixSoundDivisors = {2259, 2008, 4519, 4017, 1129, 1004, 4519,
                                            4017, 1129, 1004, 4519, 4017, 2259, 2008};

// At T160 an eighth takes 109 ticks and a quarter 218. The string sets no articulation, so the
// caller says how much is silent: 13 and 27, an eighth part of each, in the normal mode, and none
// after a legato string.
std::vector<Note> jingleNotes(int eighthSilent, int quarterSilent) {
    std::vector<Note> notes;
    for (int d : {9039, 8035, 7231, 8035, 9039, 8035}) notes.emplace_back(d, 109 - eighthSilent, eighthSilent);
    for (int d : {7231, 9039, 9039}) notes.emplace_back(d, 218 - quarterSilent, quarterSilent);
    return notes;
}

// Six eighths end on tick 1 + 6 * 109 = 655, where the first quarter starts; the others follow 218
// ticks apart.
std::vector<uint64_t> jingleStarts() {
    std::vector<uint64_t> starts = evenStarts(6, 109);
    for (uint64_t t : {655, 873, 1091}) starts.push_back(t);
    return starts;
}

TEST(MusicGameStrings, ReturnOnTheTicksTheGameRelies) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // played, each to silence, first
        const char* text;
        // A background call returns once its last note is in the queue, where two notes can wait.
        // The seventh note of levelTune gets its place when the fifth starts, on tick 1 + 4 * 27 =
        // 109. A foreground call waits until the last note has 10 sounding ticks left: that note
        // starts on tick 163 and sounds for 14, so 163 + 14 - 10 = 167.
        uint64_t returnTick;
        // The first tick after the last note, silent part included: 1 + 7 * 27 = 190 for
        // levelTune.
        uint64_t silentTick;
        std::vector<uint64_t> starts;
        std::vector<Note> notes;
    };
    const Case cases[] = {
        {"levelTune in background",
         {"MB"},
         kLevelTune,
         109,
         190,
         evenStarts(7, 27),
         notesOf(kLevelTuneDivisors, 14, 13)},
        {"levelTune in foreground", {}, kLevelTune, 167, 190, evenStarts(7, 27), notesOf(kLevelTuneDivisors, 14, 13)},
        {"fixSound in background", {"MB"}, kFixSound, 188, 239, evenStarts(14, 17), notesOf(kFixSoundDivisors, 17, 0)},
        {"fixSound in foreground", {}, kFixSound, 229, 239, evenStarts(14, 17), notesOf(kFixSoundDivisors, 17, 0)},
        {"jingle at start-up", {}, kJingle, 655, 1309, jingleStarts(), jingleNotes(13, 27)},
        {"jingle after fixSound", {kFixSound}, kJingle, 655, 1309, jingleStarts(), jingleNotes(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicRun run;
        for (const std::string& s : c.before) run.settle(s);
        run.mark();
        run.player.play(c.text);
        EXPECT_EQ(run.tick(), c.returnTick);
        run.player.waitUntilSilent();
        EXPECT_EQ(run.tick(), c.silentTick);
        EXPECT_EQ(run.starts, c.starts);
        EXPECT_EQ(run.notes, c.notes);
        EXPECT_EQ(run.player.playerState(), media::PlayerState::Off);
    }
}

TEST(MusicGameStrings, LevelTuneLeavesItsStateForLaterStrings) {
    MusicRun run;
    run.settle(kLevelTune);
    const media::MusicState& s = run.player.state();
    EXPECT_EQ(s.tempo, 120);
    EXPECT_EQ(s.wholeNoteTicks, 1165);
    EXPECT_EQ(s.defaultLength, 64);
    // O2, raised by the two > in the string.
    EXPECT_EQ(s.octave, 4);
    EXPECT_EQ(s.articulation, media::Articulation::Staccato);
    EXPECT_FALSE(s.background);  // levelTune leaves the mode as it was
}

TEST(MusicGameStrings, QuickPushesWaitForAFreePlace) {
    MusicRun run;
    run.settle(kLevelTune);
    run.mark();
    std::vector<uint64_t> returns;
    // Only two notes can wait, so the fourth call returns on tick 37, when the first note's 36
    // ticks are over and the second leaves the queue.
    for (int i = 0; i < 4; ++i) {
        run.player.play(kPushSound);
        returns.push_back(run.tick());
    }
    // The third waits for the first note to leave the queue on tick 1.
    EXPECT_EQ(returns, (std::vector<uint64_t>{0, 0, 1, 37}));
    run.player.waitUntilSilent();
    EXPECT_EQ(run.starts, (std::vector<uint64_t>{1, 37, 73, 109}));
    EXPECT_EQ(run.notes, std::vector<Note>(4, Note{14463, 18, 18}));
}

// Tempo 255 and legato carry over from fixSound, so the string that takes 18 and 18 ticks after
// levelTune takes 17 here, with no silence.
TEST(MusicGameStrings, PushSoundAfterFixSoundIsLegato) {
    MusicRun run;
    run.settle(kFixSound);
    run.mark();
    run.settle(kPushSound);
    EXPECT_EQ(run.notes, (std::vector<Note>{{14463, 17, 0}}));
}

// Strings from the program-start state, each on a fresh player; the notes
// are all those queued, in order.
TEST(MusicNotation, NotesCarryPitchAndTicks) {
    struct Case {
        std::vector<std::string> strings;
        std::vector<Note> notes;
    };
    // A divisor about halves with each octave up, and octaves begin at C, so O2A lies above O2C.
    // Steps past octave 6 or 0 stay there. N counts semitones from C in octave 0: N13 is C in
    // octave 1. Rests carry divisor 36 and are split like notes: of 145 ticks, staccato leaves 72
    // silent, normal an eighth, 18, and legato none.
    const Case cases[] = {
        // T120, L4, octave 4, normal: 291 ticks, 36 of them silent.
        {{"C"}, {{1129, 255, 36}}},
        {{"O6>C", "O0<C"}, {{282, 255, 36}, {18078, 255, 36}}},
        {{"O2A", "O2C"}, {{2711, 255, 36}, {4519, 255, 36}}},
        {{"N1", "N84", "N0"}, {{18078, 255, 36}, {150, 255, 36}, {36, 255, 36}}},
        {{"N13 N25", "O3N1"}, {{9039, 255, 36}, {4519, 255, 36}, {18078, 255, 36}}},  // N keeps the octave
        {{"C#", "C+", "D-", "d #", "B-"},
         {{1063, 255, 36}, {1063, 255, 36}, {1063, 255, 36}, {951, 255, 36}, {638, 255, 36}}},
        {{"T32L1MLC", "T255L64C"}, {{1129, 4369, 0}, {1129, 8, 0}}},
        {{"T200", "C4"}, {{1129, 153, 21}}},  // tempo carries over: 699 / 4 = 174
        {{"ms p8", "mn p8", "ml p8"}, {{36, 73, 72}, {36, 127, 18}, {36, 145, 0}}},
        {{"L8 C16", "C"}, {{1129, 63, 9}, {1129, 127, 18}}},  // own length leaves the default
        {{"C 8 .", "c\t8\n."}, {{1129, 190, 27}, {1129, 190, 27}}},
        {{"MB", "", " ,; \t", "L2"}, {}},
        {{"C,D;E"}, {{1129, 255, 36}, {1004, 255, 36}, {903, 255, 36}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strings.front());
        MusicRun run;
        for (const std::string& s : c.strings) run.player.play(s);
        run.player.waitUntilSilent();
        EXPECT_EQ(run.notes, c.notes);
    }
}

// Each dot adds half of the step before it, rounded down: C... takes 36 + 18 + 9 + 4 = 67 ticks.
// Once the step is 0, more dots change nothing.
TEST(MusicNotation, DotsAddHalvedSteps) {
    struct Case {
        const char* text;
        int ticks;
    };
    // wholeNoteTicks 1165, length 32: 36 ticks; steps 18, 9, 4, 2, 1, 0.
    const Case cases[] = {{"C", 36},      {"C.", 54},          {"C..", 63},   {"C...", 67}, {"C....", 69},
                          {"C.....", 70}, {"C..........", 70}, {"P . .", 63}, {"N1...", 67}};
    for (const Case& c : cases) {
        MusicRun run;
        run.player.play("MLL32");
        run.player.play(c.text);
        run.player.waitUntilSilent();
        ASSERT_EQ(run.notes.size(), 1u) << c.text;
        EXPECT_EQ(std::get<1>(run.notes[0]) + std::get<2>(run.notes[0]), c.ticks) << c.text;
    }
}

TEST(MusicNotation, MalformedStringsFailAtTheFirstFaultyCharacter) {
    struct Case {
        const char* text;
        size_t notesBefore;  // queued (and played) before the fault
    };
    // Many cases lie one past a limit: lengths run from 1 to 64, octaves up to 6, tempos from 32
    // to 255, N up to 84. A separator ends a note, so a dot or number after it stands alone and
    // fails, though the note before it is already queued: C,8 gives one note.
    const Case cases[] = {
        {"CDRE", 2},
        {"5", 0},
        {".", 0},
        {"#", 0},
        {"+", 0},
        {"-", 0},
        {"=", 0},
        {"\r", 0},
        {"H", 0},
        {"Q", 0},
        {"S", 0},
        {"Z", 0},
        {"X", 0},
        {"x\3abcd", 0},
        {"C!", 1},
        {"M", 0},
        {"M F", 0},
        {"MX", 0},
        {"C M", 1},
        {"L", 0},
        {"L0", 0},
        {"L65", 0},
        {"O7", 0},
        {"O", 0},
        {"T31", 0},
        {"T256", 0},
        {"N85", 0},
        {"N", 0},
        {"N-1", 0},
        {"C0", 0},
        {"C65", 0},
        {"C000000000000000000065", 0},
        {"P99999999999999999999", 0},
        {"E#", 0},
        {"B+", 0},
        {"F-", 0},
        {"C-", 0},
        {"CE#", 1},
        {"L4.", 0},
        {"O2.", 0},
        {"T120.", 0},
        {"MB.", 0},
        {"C.,.", 1},
        {"C,8", 1},
        {"C;4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        MusicRun run;
        run.player.play("MF");  // foreground: a success would wait, a failure must not
        EXPECT_EQ(run.playForError(c.text), 5);
        // The error comes at once, even when notes were queued before it in the foreground.
        EXPECT_EQ(run.tick(), 0u);
        // Notes queued before the fault still play, and they are recorded only as they start.
        run.player.waitUntilSilent();
        EXPECT_EQ(run.notes.size(), c.notesBefore);
    }
}

TEST(MusicNotation, StateChangedBeforeAFaultStays) {
    MusicRun run;
    // Each command takes effect as it is read, so the fault at R undoes none of those before it.
    EXPECT_EQ(run.playForError("T200 O2 L8 MB MS R"), 5);
    const media::MusicState& s = run.player.state();
    EXPECT_EQ(s.tempo, 200);
    EXPECT_EQ(s.wholeNoteTicks, 699);
    EXPECT_EQ(s.octave, 2);
    EXPECT_EQ(s.defaultLength, 8);
    EXPECT_TRUE(s.background);
    EXPECT_EQ(s.articulation, media::Articulation::Staccato);
}

TEST(MusicPlayer, EmptyForegroundStringStillWaitsForEarlierNotes) {
    MusicRun run;
    // Both notes fit in the queue, so the call returns at once. Each C takes 291 ticks, hence the
    // start of the second on 292.
    run.player.play("MBCC");
    EXPECT_EQ(run.tick(), 0u);
    // Second C starts on tick 292 with 255 ticks to sound: 10 left on 537.
    run.player.play("MF , ;");
    EXPECT_EQ(run.tick(), 537u);
    run.player.play("");
    EXPECT_EQ(run.tick(), 537u);  // nothing waiting, 10 or fewer ticks left: at once
    run.player.play("MB");
    run.player.play("  ");
    EXPECT_EQ(run.tick(), 537u);
}

// The loops step with idle(), because waitUntilSilent() leaves the player Off on the very tick the
// last note ends, and the Idle state would not be seen.
TEST(MusicPlayer, FallsIdleThenSwitchesOffOnTheSecondSystemTick) {
    MusicRun run;
    EXPECT_EQ(run.player.playerState(), media::PlayerState::Off);
    EXPECT_FALSE(run.host.soundTicksRunning());
    run.player.play("MBL64C");  // 18 ticks: tick 1 to 18, idle on 19
    EXPECT_EQ(run.player.playerState(), media::PlayerState::Playing);
    EXPECT_TRUE(run.host.soundTicksRunning());
    while (run.player.playerState() == media::PlayerState::Playing) run.host.idle();
    EXPECT_EQ(run.tick(), 19u);
    EXPECT_EQ(run.player.playerState(), media::PlayerState::Idle);
    while (run.host.soundTicksRunning()) run.host.idle();
    EXPECT_EQ(run.tick(), 64u);  // system ticks fall on sound ticks 32 and 64
    EXPECT_EQ(run.player.playerState(), media::PlayerState::Off);

    // From Off the tick source starts again and the note starts on the next tick.
    run.host.wait(run.host.now() + 5000);
    run.mark();
    run.player.play("C");
    run.player.waitUntilSilent();
    EXPECT_EQ(run.starts, (std::vector<uint64_t>{1}));
}

TEST(MusicPlayer, AnIdlePlayerRestartsOnTheNextTick) {
    MusicRun run;
    run.player.play("MBL64C");
    while (run.player.playerState() == media::PlayerState::Playing) run.host.idle();
    run.host.idle();
    run.host.idle();
    run.mark();
    run.player.play("D");
    run.player.waitUntilSilent();
    EXPECT_EQ(run.starts, (std::vector<uint64_t>{1}));
    EXPECT_FALSE(run.host.soundTicksRunning());
}

TEST(MusicPlayer, SpeakerFollowsSoundAndSilentParts) {
    MusicRun run;
    run.player.play("MBL64MSCP64D");  // 18 ticks: 9 sound, 9 silent
    run.player.waitUntilSilent();
    std::vector<std::pair<uint64_t, int>> tones;
    for (const hosts::ToneChange& t : run.host.toneChanges()) tones.emplace_back(t.tick, t.divisor);
    // The rest from tick 19 to 36 gives no entry, as its divisor 36 is already set by the silent
    // part of C. D then starts on tick 1 + 2 * 18 = 37.
    EXPECT_EQ(tones, (std::vector<std::pair<uint64_t, int>>{{1, 1129}, {10, 36}, {37, 1004}, {46, 36}}));
}

TEST(MusicPlayer, KeysTypedDuringAMusicWaitStayQueued) {
    MusicRun run;
    media::Keyboard keyboard(run.host);
    run.host.typeKey(10 * media::kClocksPerSoundTick, {0, 80});
    run.host.typeKey(100 * media::kClocksPerSoundTick, {27, 1});
    run.player.play(kFixSound);  // foreground: returns on tick 229
    EXPECT_EQ(keyboard.pollKey(), media::keys::kDown);
    EXPECT_EQ(keyboard.pollKey(), media::keys::kEscape);
    EXPECT_EQ(keyboard.pollKey(), "");
}

TEST(MusicPlayer, TracesEachCallWithItsString) {
    MusicRun run;
    std::ostringstream trace;
    run.host.setTraceOutput(&trace);
    run.player.play("MBC");
    run.player.play("L64MFD");
    // A string that fails is traced too, with the time of its call, which is when the one before
    // it returned.
    EXPECT_EQ(run.playForError("R"), 5);
    // The second call waits until the first C is nearly done: tick 292 starts
    // D (16 ticks to sound), 10 left on tick 298.
    EXPECT_EQ(trace.str(), "0.0 play \"MBC\"\n0.0 play \"L64MFD\"\n511.5 play \"R\"\n");
}

// A host whose sound ticks come from a thread of their own, as an audio
// callback delivers them: each tick runs with the sound lock held, and the
// game thread's waits only sleep.
class ThreadedTickHost : public media::Host {
public:
    ThreadedTickHost() : ticker_([this] { tickLoop(); }) {}
    ~ThreadedTickHost() override {
        // The thread has to end before the members it uses are destroyed.
        quit_ = true;
        ticker_.join();
    }
    // The ticking thread works on this object.
    ThreadedTickHost(const ThreadedTickHost&) = delete;
    ThreadedTickHost& operator=(const ThreadedTickHost&) = delete;
    ThreadedTickHost(ThreadedTickHost&&) = delete;
    ThreadedTickHost& operator=(ThreadedTickHost&&) = delete;

    bool keyWaiting() override { return false; }
    media::Keystroke takeKey() override { return {0, 0}; }
    bool breakRequested() override { return false; }
    void clearBreakRequest() override {}
    // Time stands still while the sound ticks are stopped.
    uint64_t now() override { return ticks_.load() * media::kClocksPerSoundTick; }
    void idle() override { std::this_thread::sleep_for(std::chrono::microseconds(20)); }
    // The time asked for is ignored, so a caller has to look at now() again after each return.
    void wait(uint64_t) override { std::this_thread::sleep_for(std::chrono::microseconds(20)); }
    void setSoundTickHandler(media::SoundTickHandler* h) override { handler_ = h; }
    // Called with the sound lock held.
    void startSoundTicks() override { running_ = true; }
    void stopSoundTicks() override { running_ = false; }
    void setTone(uint16_t divisor) override { tones_.push_back(divisor); }
    // One thread cannot lock a std::mutex twice, so the tick handler, which runs with it held,
    // must not call this.
    void lockSound() override { mutex_.lock(); }
    void unlockSound() override { mutex_.unlock(); }
    void framebufferChanged(const media::Framebuffer&) override {}

    bool ticking() {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    size_t toneCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tones_.size();
    }

private:
    void tickLoop() {
        while (!quit_) {
            {
                // Released before the yield, so the game thread can get the lock between two
                // ticks.
                std::lock_guard<std::mutex> lock(mutex_);
                if (running_ && handler_ != nullptr) {
                    ++ticks_;
                    handler_.load()->onSoundTick();
                }
            }
            std::this_thread::yield();
        }
    }

    std::mutex mutex_;
    bool running_ = false;         // guarded by mutex_
    std::vector<uint16_t> tones_;  // guarded by mutex_
    std::atomic<media::SoundTickHandler*> handler_{nullptr};
    std::atomic<uint64_t> ticks_{0};
    std::atomic<bool> quit_{false};
    // Declared last: its thread starts in the constructor and uses the members above, which have
    // to exist by then.
    std::thread ticker_;
};

TEST(MusicPlayerThreads, TickOnItsOwnThreadPlaysEveryNoteInOrder) {
    // 34 notes in all: 7 of levelTune, 4 pushes in its tempo and staccato, 14 of fixSound, and 9
    // of the jingle in the legato that fixSound leaves.
    std::vector<Note> expected = notesOf(kLevelTuneDivisors, 14, 13);
    for (int i = 0; i < 4; ++i) expected.emplace_back(14463, 18, 18);
    for (Note n : notesOf(kFixSoundDivisors, 17, 0)) expected.push_back(n);
    for (Note n : jingleNotes(0, 0)) expected.push_back(n);

    for (int round = 0; round < 3; ++round) {
        ThreadedTickHost host;
        std::vector<Note> heard;  // written by the tick, under the sound lock
        {
            media::MusicPlayer player(host);
            player.setNoteObserver([&](const QueuedNote& n) { heard.push_back(asTuple(n)); });
            player.play(kLevelTune);  // foreground
            for (int i = 0; i < 4; ++i) player.play(kPushSound);
            // The push sounds have set background mode; this makes fixSound wait again. The jingle
            // sets background mode itself, hence the waitUntilSilent() after it.
            player.play("MF");
            player.play(kFixSound);
            player.play(kJingle);
            player.waitUntilSilent();
            EXPECT_EQ(player.playerState(), media::PlayerState::Off);
            EXPECT_FALSE(host.ticking());
            // Read without the lock: the ticks have stopped, so the observer no longer writes.
            EXPECT_EQ(heard, expected);
        }
        // A silent part needs a tone of its own, so there are more tones than notes.
        EXPECT_GT(host.toneCount(), expected.size());
    }
}

}  // namespace
