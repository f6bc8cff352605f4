// werkzeug run: scripts, key names, shots, trace files, limits and exit codes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/process.h"
#include "tools/export/png_io.h"
#include "tools/werkzeug/run_script.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

const std::string kTitleLine = "Brinkels QUADERROLLEN - Neufassung f\xC3\xBCr heutige PCs";

// New game, fix the one box, wait out the victory picture.
const std::string kWinScript =
    "# a whole one-level game\n"
    "wait 2100\n"
    "shot menu\n"
    "key Enter   # new game\n"
    "\n"
    "wait 500\r\n"
    "shot level\n"
    "key Right\n"
    "wait 5000\n"
    "key Space\n";

RunResult werkzeug(const std::vector<std::string>& args, const fs::path& cwd, const std::string& input = "") {
    std::vector<std::string> argv{QR_WERKZEUG, "run"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, cwd, input);
}

TEST(RunScript, KeyNamesGiveTheirCharacterAndScanCodes) {
    struct Case {
        const char* name;
        uint8_t character;
        uint8_t scan;
    } cases[] = {
        {"Enter", 13, 0x1C}, {"Escape", 27, 0x01}, {"Up", 0, 0x48},  {"Down", 0, 0x50},      {"Left", 0, 0x4B},
        {"Right", 0, 0x4D},  {"Space", 32, 0x39},  {"Tab", 9, 0x0F}, {"Backspace", 8, 0x0E}, {"F1", 0, 0x3B},
        {"F10", 0, 0x44},    {"F11", 0, 0x85},     {"F12", 0, 0x86}, {"a", 'a', 0x1E},       {"Z", 'Z', 0x2C},
        {"1", '1', 0x02},    {"0", '0', 0x0B},     {"/", '/', 0x35}, {"?", '?', 0x35},       {"m", 'm', 0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = werkzeug::keyByName(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_FALSE(key->ctrlBreak);
        EXPECT_EQ(key->stroke.character, c.character);
        EXPECT_EQ(key->stroke.scan, c.scan);
    }
    const auto brk = werkzeug::keyByName("CtrlBreak");
    ASSERT_TRUE(brk.has_value());
    EXPECT_TRUE(brk->ctrlBreak);
    for (const char* bad : {"", "enter", "F13", "ab", "\x81", " "}) EXPECT_FALSE(werkzeug::keyByName(bad)) << bad;
}

TEST(RunScript, ParsesCommandsCommentsAndLineEndings) {
    const auto script = werkzeug::parseScript("# start\n\nwait 10\r\nkey Up Enter # two keys\n  shot a-b_1\nwait 0\n");
    ASSERT_EQ(script.size(), 4u);
    EXPECT_EQ(script[0].kind, werkzeug::ScriptCommand::Kind::Wait);
    EXPECT_EQ(script[0].milliseconds, 10u);
    EXPECT_EQ(script[1].kind, werkzeug::ScriptCommand::Kind::Key);
    ASSERT_EQ(script[1].keys.size(), 2u);
    EXPECT_EQ(script[1].keys[0].stroke.scan, 0x48);
    EXPECT_EQ(script[1].keys[1].stroke.character, 13);
    EXPECT_EQ(script[2].shotName, "a-b_1");
    EXPECT_EQ(script[2].line, 5);
}

TEST(RunScript, RejectsMalformedLinesNamingTheLine) {
    struct Case {
        const char* script;
        int line;
    } cases[] = {
        {"jump 3\n", 1},
        {"wait\n", 1},
        {"wait -5\n", 1},
        {"wait 1.5\n", 1},
        {"wait 10 20\n", 1},
        {"\nkey\n", 2},
        {"key Up Foo\n", 1},
        {"shot\n", 1},
        {"shot a/b\n", 1},
        {"shot ..\n", 1},
        {"key Enter\nshot x y\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            werkzeug::parseScript(c.script);
            ADD_FAILURE() << "accepted";
        } catch (const werkzeug::ScriptError& e) {
            EXPECT_EQ(e.line, c.line);
        }
    }
}

// The clock counts in 64 bits: waits that add up past that would wrap it and
// put later keys and shots before earlier ones.
TEST(RunScript, RefusesWaitsThatAddUpPastTheClock) {
    const std::string longest = "wait 1000000000000\n";
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += longest;
    const uint64_t rest = werkzeug::kLongestScript - 15'000'000'000'000;
    ASSERT_LT(rest, 1'000'000'000'000u);
    struct Case {
        const char* title;
        std::string script;
        int refusedAt;  // 0: accepted
    };
    const Case cases[] = {
        {"to the last millisecond", fifteen + "wait " + std::to_string(rest) + "\nkey a\n", 0},
        {"one millisecond more", fifteen + "wait " + std::to_string(rest) + "\nkey a\nwait 1\n", 18},
        {"sixteen of the longest wait", fifteen + "key a\n" + longest + "shot late\n", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        try {
            const auto script = werkzeug::parseScript(c.script);
            EXPECT_EQ(c.refusedAt, 0) << "accepted";
            hosts::HeadlessHost host;
            const uint64_t end = werkzeug::scheduleScript(host, script, [](const std::string&) {});
            EXPECT_EQ(end, werkzeug::millisecondsToClocks(werkzeug::kLongestScript));
            EXPECT_GT(end, werkzeug::millisecondsToClocks(15'000'000'000'000));
        } catch (const werkzeug::ScriptError& e) {
            EXPECT_EQ(e.line, c.refusedAt) << e.what();
            EXPECT_NE(std::string(e.what()).find("more than the clock counts"), std::string::npos) << e.what();
        }
    }
}

TEST(RunScript, KeysAndShotsFallAtTheSumOfTheWaits) {
    hosts::HeadlessHost host;
    std::vector<std::pair<std::string, uint64_t>> shots;
    const auto script = werkzeug::parseScript("wait 1000\nshot a\nkey a b\nwait 500\nshot b\n");
    const uint64_t end =
        werkzeug::scheduleScript(host, script, [&](const std::string& name) { shots.emplace_back(name, host.now()); });
    EXPECT_EQ(end, 1'789'770u);  // 1.5 s of PIT clocks
    while (host.now() < end) host.wait(end);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0], (std::pair<std::string, uint64_t>{"a", 1'193'180}));
    EXPECT_EQ(shots[1], (std::pair<std::string, uint64_t>{"b", 1'789'770}));
    EXPECT_EQ(host.keysWaiting(), 2u);
    EXPECT_EQ(host.takeKey().character, 'a');
    EXPECT_EQ(host.takeKey().character, 'b');
}

TEST(WerkzeugRun, AWholeGameWithTraceShotsAndTheTitleLineOnStdout) {
    GameDir dir("1\r\n0\r\n", 1);
    dir.write("win.txt", kWinScript);
    const RunResult r = werkzeug(
        {"--dir", dir.path().string(), "--script", "win.txt", "--trace", "trace.txt", "--shots", "shots"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kTitleLine + "\n");

    // The same script in-process gives the same trace, byte for byte.
    const GameRun inProcess = runScripted(dir.path(), kWinScript);
    EXPECT_EQ(readFileBytes(dir / "trace.txt"), inProcess.trace);

    const media::RgbImage menu = tools::exporting::readPng(dir / "shots" / "menu.png");
    EXPECT_EQ(menu.width, 320);
    EXPECT_EQ(menu.height, 200);
    EXPECT_EQ(menu.pixels[static_cast<size_t>(65 * 320 + 155)], 0xFF5555u) << "cursor: menu colour xor 15";
    const media::RgbImage level = tools::exporting::readPng(dir / "shots" / "level.png");
    EXPECT_EQ(level.width, 640);
    EXPECT_EQ(level.height, 480);
    EXPECT_EQ(level.pixels[static_cast<size_t>(105 * 640 + 105)], 0xFFFF55u) << "the player at (2, 2)";
    EXPECT_FALSE(fs::exists(dir / "shots" / "menu.txt"));

    const media::RgbImage final = tools::exporting::readPng(dir / "shots" / "final.png");
    EXPECT_EQ(final.width, 640);
    EXPECT_EQ(final.height, 400);
    const std::string text = readFileBytes(dir / "shots" / "final.txt");
    EXPECT_EQ(text.substr(0, kTitleLine.size() + 1), kTitleLine + "\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(WerkzeugRun, ReadsTheScriptFromStandardInputInTheCurrentDirectory) {
    GameDir dir("1\r\n0\r\n", 1);
    const RunResult r = werkzeug({"--script", "-"}, dir.path(), kWinScript);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kTitleLine + "\n");
}

TEST(WerkzeugRun, ExitCodesOfTheGameAndOfTheLimit) {
    GameDir dir("1\r\n0\r\n", 1);
    // No key ever comes: the menu polls until the limit.
    RunResult r = werkzeug({"--limit", "3"}, dir.path());
    EXPECT_EQ(r.exitCode, 124);
    EXPECT_EQ(r.out, "");

    fs::remove(dir / "winner");
    r = werkzeug({"--dir", dir.path().string()}, fs::temp_directory_path());
    EXPECT_EQ(r.exitCode, 53);
    EXPECT_EQ(r.out, "Fataler Fehler ( 89 67  53  06) !!!\n" + kTitleLine + "\n");
}

TEST(WerkzeugRun, CtrlBreakEndsWith255AndAGraphicsFinalShot) {
    GameDir dir("1\r\n0\r\n", 1);
    const RunResult r = werkzeug({"--script", "-", "--shots", "out"}, dir.path(), "wait 2100\nkey CtrlBreak Enter\n");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tools::exporting::readPng(dir / "out" / "final.png").width, 320);
    EXPECT_FALSE(fs::exists(dir / "out" / "final.txt"));
}

TEST(WerkzeugRun, WritesTheSpeakerAsAWavFileOfTheRunsLength) {
    GameDir dir("1\r\n1\r\n", 1);
    const RunResult r = werkzeug({"--limit", "3", "--wav", "run.wav"}, dir.path());
    EXPECT_EQ(r.exitCode, 124);
    const std::string wav = readFileBytes(dir / "run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // 3 s of 48 kHz 16-bit samples, give or take one sound tick.
    const double samples = static_cast<double>(wav.size() - 44) / 2;
    EXPECT_NEAR(samples, 3 * 48000.0, 83.0);
    // The jingle sounds in the first second, and the end is silent.
    size_t loud = 0;
    for (size_t i = 44; i + 1 < 44 + 2 * 48000; i += 2) loud += wav[i] != 0 || wav[i + 1] != 0;
    EXPECT_GT(loud, 40000u);
    EXPECT_EQ(wav.substr(wav.size() - 2000), std::string(2000, '\0'));
}

// The speaker log another host's sound is compared with: every tone change
// by sound tick, inside runs of the tick source.
TEST(WerkzeugRun, LogsTheSpeakerByTickInsideRunsOfTheTickSource) {
    GameDir dir("1\r\n1\r\n", 1);
    const RunResult r = werkzeug({"--limit", "3", "--sound", "speaker.txt"}, dir.path());
    EXPECT_EQ(r.exitCode, 124);
    std::istringstream log(readFileBytes(dir / "speaker.txt"));
    uint64_t tick = 0;
    uint64_t lastTick = 0;
    std::string what;
    bool running = false;
    int runs = 0;
    int sounding = 0;
    while (log >> tick >> what) {
        EXPECT_GE(tick, lastTick) << what;
        lastTick = tick;
        if (what == "start") {
            EXPECT_FALSE(running) << "tick " << tick;
            running = true;
            ++runs;
        } else if (what == "stop") {
            running = false;
        } else {
            // Outside a run only the end's switching off, to silence.
            const bool audible = std::stoi(what) > 36;
            EXPECT_TRUE(running || !audible) << "a tone outside a run at tick " << tick;
            sounding += audible;
        }
    }
    // The start-up jingle's nine notes, then the player switches off.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sounding, 9);
    EXPECT_FALSE(running);
}

TEST(WerkzeugRun, RefusesBadScriptsAndArguments) {
    GameDir dir("1\r\n0\r\n", 1);
    struct Case {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"--script", "-"}, "key Enter\nhop 1\n"},
        {{"--script", "missing.txt"}, ""},
        {{"--dir", "no-such-dir"}, ""},
        {{"--limit", "0"}, ""},
        {{"--bogus"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const RunResult r = werkzeug(c.args, dir.path(), c.input);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.exitCode, 124);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
    }
    const RunResult r = werkzeug({"--script", "-"}, dir.path(), "key Enter\nhop 1\n");
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

// A WAV file's sizes are 32-bit: the sound of a run as long as a billion
// seconds would overflow them, and take all the memory there is first.
TEST(WerkzeugRun, RefusesAWavLongerThanTheFileHolds) {
    GameDir dir("1\r\n0\r\n", 1);
    // The time guard only turns a hang into a failure.
    const RunResult r = runProgram(
        {"timeout", "-s", "KILL", "60", QR_WERKZEUG, "run", "--limit", "1000000000", "--wav", "x.wav"}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("with --wav, --limit is at most 44739 seconds"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "x.wav"));
}

// A script is a few kilobytes; a device file or a runaway generator given
// as the script is refused once it passes 4 MiB, not read without end.
TEST(WerkzeugRun, RefusesAScriptLargerThanFourMebibytes) {
    GameDir dir("1\r\n0\r\n", 1);
    const std::string comments = "# " + std::string(4093, 'x') + "\n";  // 4 KiB a line
    std::string atLimit;
    for (int i = 0; i < 1024; ++i) atLimit += comments;
    atLimit.replace(atLimit.size() - 10, 10, "\nwait 10\n\n");
    ASSERT_EQ(atLimit.size(), size_t{4} << 20);
    {
        std::ofstream(dir.path() / "at-limit.txt", std::ios::binary) << atLimit;
        std::ofstream(dir.path() / "over-limit.txt", std::ios::binary) << atLimit << "\n";
    }
    struct Case {
        const char* script;
        bool accepted;
    };
    const Case cases[] = {{"at-limit.txt", true}, {"over-limit.txt", false}, {"/dev/zero", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The time guard only turns a hang into a failure.
        const RunResult r = runProgram(
            {"timeout", "-s", "KILL", "120", QR_WERKZEUG, "run", "--limit", "1", "--script", c.script}, dir.path());
        if (c.accepted) {
            EXPECT_EQ(r.exitCode, 124) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find("larger than 4 MiB"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

// A script from a pipe that never brings it: the wait for it ends at the time
// limit too, with the limit's exit code and a word on what was missing.
TEST(WerkzeugRun, TheTimeLimitEndsTheWaitForAScriptThatNeverComes) {
    GameDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "lonely").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir.path() / "silent").c_str(), 0644), 0);
    // Open for writing here and never written to.
    const int writer = open((dir.path() / "silent").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct Case {
        const char* script;
        const char* input;  // the file standard input comes from
        const char* named;  // in the message
    };
    const Case cases[] = {
        {"lonely", "/dev/null", "lonely"}, {"silent", "/dev/null", "silent"}, {"-", "silent", "on standard input"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The time guard only turns a hang into a failure.
        const RunResult r =
            runProgram({"timeout", "-s", "KILL", "60", "sh", "-c", std::string("exec \"$0\" \"$@\" < ") + c.input,
                        QR_WERKZEUG, "run", "--limit", "1", "--script", c.script},
                       dir.path());
        EXPECT_EQ(r.exitCode, 124) << r.err;
        EXPECT_NE(r.err.find(std::string("the script ") + c.named + " did not come within --limit"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
    close(writer);
}

// A data file that is a pipe whose writer never writes: virtual time goes on
// while the read waits, so the time limit still ends the run.
TEST(WerkzeugRun, TheTimeLimitEndsARunWhoseReadGetsNoData) {
    GameDir dir;
    const std::filesystem::path levnum = dir.path() / "levnum";
    std::filesystem::remove(levnum);
    ASSERT_EQ(mkfifo(levnum.c_str(), 0644), 0);
    // Open for writing here and never written to.
    const int writer = open(levnum.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The time guard only turns a hang into a failure.
    const RunResult r = runProgram({"timeout", "-s", "KILL", "120", QR_WERKZEUG, "run", "--limit", "2"}, dir.path());
    close(writer);
    EXPECT_EQ(r.exitCode, 124) << r.err;
}

}  // namespace
}  // namespace testsupport
