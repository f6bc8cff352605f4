// A long headless session: a million random keystrokes (arrows most of all,
// then Enter, Escape and keys the game ignores) through whole runs of the
// game, one after another, over levels that random keys can finish and
// levels they cannot. Every run must end normally within its virtual time,
// the stack at the key poll must stay where it was (no phase nests in
// another), and resident memory must not grow with the session.
//
// QR_SOAK_KEYS sets another number of keystrokes, for a shorter or longer
// session by hand.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <random>
#include <streambuf>
#include <string>

#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/fault_fixture.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define QR_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QR_SOAK_ASAN 1
#endif
#endif

#ifdef QR_SOAK_ASAN
// Freed memory sits in AddressSanitizer's quarantine until this much has
// gathered; kept small so that resident memory shows growth of our own, not
// the quarantine filling up.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

using media::Keystroke;

constexpr uint64_t kSecond = media::kPitHz;

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Counts the moments of a run that show where the session went, from the
// trace lines as they are written.
class TraceTally : public std::streambuf {
public:
    long levelStarts = 0, newGames = 0, continues = 0, menus = 0, victories = 0, fatals = 0;
    int highestLevel = 0;

    // The last lines written, to show where a failing run was.
    std::string recent() const {
        std::string text;
        for (const std::string& l : recent_) text += l + "\n";
        return text;
    }

protected:
    int overflow(int c) override {
        if (c == '\n') {
            line(line_);
            line_.clear();
        } else if (c != EOF) {
            line_ += static_cast<char>(c);
        }
        return c;
    }

private:
    void line(const std::string& l) {
        recent_.push_back(l);
        if (recent_.size() > 40) recent_.pop_front();
        const size_t op = l.find(' ') + 1;
        const std::string_view rest = std::string_view(l).substr(op);
        if (rest.starts_with("putImage menu ")) {
            ++menus;
            fromMenu_ = true;
        } else if (rest.starts_with("putImage bar ")) {
            ++levelStarts;
        } else if (rest.starts_with("putImage winner ")) {
            ++victories;
        } else if (rest.starts_with("fatal ")) {
            ++fatals;
        } else if (rest == "locate 26 18") {
            next_ = Next::Level;
        } else if (rest == "locate 26 41") {
            next_ = Next::Continues;
        } else if (rest.starts_with("print \"") && next_ != Next::None) {
            const int value = std::atoi(std::string(rest.substr(7)).c_str());
            if (next_ == Next::Level) {
                level_ = value;
                highestLevel = std::max(highestLevel, value);
            } else {
                if (fromMenu_ && level_ == 1 && value == 2) ++newGames;
                if (fromMenu_ && value < continuesLeft_) ++continues;
                continuesLeft_ = value;
                fromMenu_ = false;
            }
            next_ = Next::None;
        }
    }

    enum class Next { None, Level, Continues };
    std::string line_;
    std::deque<std::string> recent_;
    Next next_ = Next::None;
    bool fromMenu_ = false;
    int level_ = 0;
    int continuesLeft_ = 2;
};

struct Session {
    long keysToTake = 1'000'000;
    long keysTyped = 0;
    long keysTaken = 0;
    uintptr_t shallowest = UINTPTR_MAX;  // the stack's extent at the key poll
    uintptr_t deepest = 0;
    std::mt19937_64 random{20240611};
};

// Random keys, typed a little ahead of virtual time so that the game always
// has something coming: mostly one at a time, now and then a burst.
class SoakHost : public hosts::HeadlessHost {
public:
    explicit SoakHost(Session& s) : s_(s) {}

    bool keyWaiting() override {
        // The poll is where every phase ends up; if phases nested, the stack
        // here would sink with every round through the menu.
        const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        s_.shallowest = std::min(s_.shallowest, here);
        s_.deepest = std::max(s_.deepest, here);
        topUp();
        return HeadlessHost::keyWaiting();
    }
    Keystroke takeKey() override {
        ++s_.keysTaken;
        return HeadlessHost::takeKey();
    }
    void idle() override {
        topUp();
        HeadlessHost::idle();
    }
    void wait(uint64_t deadline) override {
        topUp();
        HeadlessHost::wait(deadline);
    }

private:
    Keystroke randomKey() {
        const unsigned r = static_cast<unsigned>(s_.random() % 1000);
        static const Keystroke arrows[] = {{0, 0x4b}, {0, 0x4d}, {0, 0x48}, {0, 0x50}};
        static const Keystroke others[] = {{' ', 0x39}, {'a', 0x1e}, {'Z', 0x2c}, {'1', 0x02}, {9, 0x0f},
                                           {8, 0x0e},   {0, 0x3b},   {0, 0x44},   {0, 0x47},   {0, 0x53}};
        if (r < 800) return arrows[r % 4];
        if (r < 850) return {13, 0x1c};
        if (r < 852) return {27, 0x01};
        return others[r % 10];
    }

    void topUp() {
        const uint64_t horizon = now() + kSecond / 2;
        while (next_ <= horizon) {
            typeKey(next_, randomKey());
            ++s_.keysTyped;
            const unsigned gap = static_cast<unsigned>(s_.random() % 16);
            next_ += gap == 0 ? 0 : gap * media::kClocksPerSystemTick / 8;
        }
    }

    Session& s_;
    uint64_t next_ = 0;
};

// 22 levels: trivial ones, ones a random walk always finishes in the end,
// one without a box, and an open room where boxes often get stuck and only
// Escape helps.
std::vector<std::vector<long>> soakLevels() {
    const std::vector<long> pocket = testsupport::levelCodes(
        "##############\n"
        "#  $ .########\n"
        "##############\n");
    const std::vector<long> shaft = testsupport::levelCodes(
        "##############\n"
        "# ############\n"
        "#$############\n"
        "# ############\n"
        "#.############\n");
    std::vector<std::vector<long>> levels;
    for (int i = 1; i <= 22; ++i) {
        if (i == 5)
            levels.push_back(testsupport::emptyLevel());
        else if (i == 7)
            levels.push_back(testsupport::roomLevel());
        else if (i % 3 == 0)
            levels.push_back(pocket);
        else if (i % 4 == 0)
            levels.push_back(shaft);
        else
            levels.push_back(testsupport::corridorLevel());
    }
    return levels;
}

long keysWanted() {
    const char* text = std::getenv("QR_SOAK_KEYS");
    return text != nullptr && std::atol(text) > 0 ? std::atol(text) : 1'000'000;
}

TEST(Soak, AMillionKeystrokesThroughWholeRuns) {
    testsupport::TempDir silent, loud;
    testsupport::writeGameData(silent.path(), {.levelCount = 22, .soundOn = 0, .levels = soakLevels()});
    testsupport::writeGameData(loud.path(), {.levelCount = 22, .soundOn = 1, .levels = soakLevels()});

    Session s;
    s.keysToTake = keysWanted();
    TraceTally tally;
    std::ostream trace(&tally);
    long runs = 0;
    size_t rssAfterFirstRun = 0, rssPeak = 0;
    std::vector<size_t> rssSamples;
    uint64_t virtualClocks = 0;
    // Most runs are silent; every fourth plays its tunes.
    while (s.keysTaken < s.keysToTake) {
        SoakHost host(s);
        host.setTraceOutput(&trace);
        // A run of random keys ends by Quit or after the victory picture long
        // before this; hitting it would mean the game hangs somewhere.
        host.setTimeLimit(uint64_t{12} * 3600 * kSecond);
        const game::GameEnd end = game::runGame(host, runs % 4 == 3 ? loud.path() : silent.path());
        ++runs;
        virtualClocks += host.now();
        ASSERT_EQ(end.exitCode, 0) << "run " << runs << " after " << s.keysTaken << " keys, ending:\n"
                                   << tally.recent();
        const std::vector<std::string> lines = game::nonBlankTextLines(end.finalScreen);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back().rfind("Brinkels QUADERROLLEN", 0), 0u) << lines.back();
        if (runs == 1) rssAfterFirstRun = residentBytes();
        rssPeak = std::max(rssPeak, residentBytes());
        // Resident memory at every tenth of the session, for the record.
        if (s.keysTaken * 10 / s.keysToTake > static_cast<long>(rssSamples.size()))
            rssSamples.push_back(residentBytes());
    }
    const size_t rssAtEnd = residentBytes();
    const uintptr_t stackRange = s.deepest - s.shallowest;

    std::cout << "soak: " << s.keysTaken << " keys taken (" << s.keysTyped << " typed) in " << runs << " runs, "
              << virtualClocks / kSecond << " s of virtual time\n"
              << "soak: " << tally.levelStarts << " level starts, " << tally.newGames << " new games, "
              << tally.continues << " continues, " << tally.menus << " menus, " << tally.victories
              << " victories, highest level " << tally.highestLevel << "\n"
              << "soak: resident memory " << rssAfterFirstRun / 1024 << " KiB after the first run, " << rssAtEnd / 1024
              << " KiB at the end, peak " << rssPeak / 1024 << " KiB; key poll stack range " << stackRange << " bytes\n"
              << "soak: resident memory by tenths (KiB):";
    for (size_t rss : rssSamples) std::cout << ' ' << rss / 1024;
    std::cout << "\n";
    RecordProperty("keys", std::to_string(s.keysTaken));
    RecordProperty("rss_first_kib", std::to_string(rssAfterFirstRun / 1024));
    RecordProperty("rss_end_kib", std::to_string(rssAtEnd / 1024));

    EXPECT_EQ(tally.fatals, 0);
    // The session went where it should: many levels, both ways into a level
    // from the menu, and to the end of the game.
    EXPECT_EQ(tally.highestLevel, 22);
    EXPECT_GT(tally.newGames, 1);
    EXPECT_GT(tally.continues, 1);
    EXPECT_GT(tally.victories, 0);
    // Phases that nested would sink the stack by a frame or more per round
    // through the menu, thousands of times over.
    EXPECT_LT(stackRange, 64u * 1024);
    // Generous, yet a hundred bytes kept per key would break it in a million keys.
    EXPECT_LT(rssAtEnd, rssAfterFirstRun + uint64_t{64} * 1024 * 1024);
}

}  // namespace
