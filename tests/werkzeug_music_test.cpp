// The exact output of `werkzeug music`, which other checks read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the tool as a child process and compares its event listing, exit code and WAV output with
// fixed expectations. Each test starts it through werkzeugMusic inside a temporary directory.
// Times are sound ticks of 2048 / 1193180 s. A note line gives start tick, divisor, sounding ticks
// and closing silence, so the next note starts at their sum: 1 + 14 + 13 = 28. A return line gives
// the string's number and the tick at which it handed back control.
const char* const kLevelTune = "T120L64MSO2E.A.>D.G.>C.F.B.";
// MB lets the string return once its note is queued. At T120 a thirty-second lasts 62.5 ms, which
// is 36 whole ticks.
const char* const kPushSound = "MBO0L32E";

testsupport::RunResult werkzeugMusic(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    std::vector<std::string> argv = {QR_WERKZEUG, "music"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProgram(argv, cwd);
}

TEST(WerkzeugMusic, PrintsNotesReturnsAndTheSilentTick) {
    struct Case {
        const char* name;
        std::vector<std::string> strings;
        const char* out;
        int exitCode;
    };
    // Settings carry over between strings: the pushes inherit MS from levelTune, so their 36 ticks
    // split 18 and 18, while a default 18-tick note splits 16 and 2. In the background, levelTune
    // returns at tick 109, when its fifth note starts and the last two fit the waiting places. In
    // DL, the D is queued before the L without a number fails, so it still plays, but E is never
    // reached.
    const Case cases[] = {
        {"nothing to play", {}, "silent 0\n", 0},
        {"a mode change only", {"MB"}, "return 1 0\nsilent 0\n", 0},
        {"a rest", {"MBP64"}, "return 1 0\nnote 1 36 16 2\nsilent 19\n", 0},
        {"levelTune in background",
         {"MB", kLevelTune},
         "return 1 0\n"
         "note 1 3615 14 13\nnote 28 2711 14 13\nnote 55 2008 14 13\nnote 82 1506 14 13\n"
         "note 109 1129 14 13\nreturn 2 109\n"
         "note 136 847 14 13\nnote 163 602 14 13\nsilent 190\n",
         0},
        // Foreground levelTune returns with 10 ticks of B left; the pushes
        // then fill the two places and wait for each note to start.
        {"pushes behind a foreground levelTune",
         {kLevelTune, kPushSound, kPushSound, kPushSound, kPushSound},
         "note 1 3615 14 13\nnote 28 2711 14 13\nnote 55 2008 14 13\nnote 82 1506 14 13\n"
         "note 109 1129 14 13\nnote 136 847 14 13\nnote 163 602 14 13\nreturn 1 167\n"
         "return 2 167\nreturn 3 167\n"
         "note 190 14463 18 18\nreturn 4 190\n"
         "note 226 14463 18 18\nreturn 5 226\n"
         "note 262 14463 18 18\nnote 298 14463 18 18\nsilent 334\n",
         0},
        {"a faulty string ends the run after the queued notes",
         {"MBC", "DL", "E"},
         "return 1 0\nerror 5\nnote 1 1129 255 36\nnote 292 1004 255 36\nsilent 583\n",
         5},
        {"a fault in the first string", {"X"}, "error 5\nsilent 0\n", 5},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::RunResult r = werkzeugMusic(c.strings, dir.path());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Faults in the music are listed on standard output, so standard error stays empty even
        // when the exit code is 5.
        EXPECT_EQ(r.err, "");
    }
}

TEST(WerkzeugMusic, WritesWhatTheSpeakerPlayedAsWav) {
    testsupport::TempDir dir;
    const auto wav = dir / "push.wav";
    const testsupport::RunResult r = werkzeugMusic({"--wav", wav.string(), "MBL64C"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "return 1 0\nnote 1 1129 16 2\nsilent 19\n");
    const std::string bytes = testsupport::readFileBytes(wav);
    // Ticks 0 to 18: tick 19 begins at sample ceil(19 x 2048 x 48000 / 1193180) = 1566.
    ASSERT_EQ(bytes.size(), 44u + 2u * 1566u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // Samples are little-endian. Without the uint8_t casts, a low byte of 0x80 or more could
    // sign-extend and overwrite the high byte.
    auto sample = [&](size_t i) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) | static_cast<uint8_t>(bytes[45 + 2 * i])
                                                                                  << 8);
    };
    // Silent before tick 1 (sample 83), sounding through tick 16, silent from
    // tick 17 (sample 1401) on.
    for (size_t i = 0; i < 83; ++i) ASSERT_EQ(sample(i), 0) << i;
    int loudest = 0;
    // Widening to int first keeps the magnitude of -32768 representable.
    for (size_t i = 83; i < 1401; ++i) loudest = std::max(loudest, std::abs(int{sample(i)}));
    EXPECT_GT(loudest, 8000);
    for (size_t i = 1401; i < 1566; ++i) ASSERT_EQ(sample(i), 0) << i;
}

TEST(WerkzeugMusic, TakesEverythingAfterDoubleDashAsStrings) {
    // A string beginning with '-' is a fault of the music (error 5), which
    // shows that it was played and not taken for an option.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* out;
    };
    // The first faulty string stops the run, so x.wav and the -C behind a second double dash are
    // never played.
    const Case cases[] = {
        {"before every string", {"--", "-C"}, "error 5\nsilent 0\n"},
        {"after a string", {"MB", "--", "MB", "-C"}, "return 1 0\nreturn 2 0\nerror 5\nsilent 0\n"},
        {"an option's name after it", {"MB", "--", "--wav", "x.wav"}, "return 1 0\nerror 5\nsilent 0\n"},
        {"a second double dash", {"MB", "--", "--", "-C"}, "return 1 0\nerror 5\nsilent 0\n"},
        {"after an option and a string", {"--wav", "y.wav", "MB", "--", "-C"}, "return 1 0\nerror 5\nsilent 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case ties the file checks below to this run alone.
        testsupport::TempDir dir;
        const testsupport::RunResult r = werkzeugMusic(c.args, dir.path());
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, 5);
        // Only an option before the double dash writes its file.
        EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));
        // The WAV file is expected although the run ends with error 5.
        EXPECT_EQ(std::filesystem::exists(dir / "y.wav"), c.args.front() == "--wav");
    }
}

TEST(WerkzeugMusic, ReportsAWavFileItCannotWrite) {
    testsupport::TempDir dir;
    // The music itself is valid, so the missing parent directories are what makes this run fail.
    const testsupport::RunResult r = werkzeugMusic({"--wav", (dir / "no/such/dir.wav").string(), "MBC"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

}  // namespace
