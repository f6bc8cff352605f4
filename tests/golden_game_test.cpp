// The whole shipped game against committed golden output: the trace, the text
// screens, the pixels of every shot and the sound. scripts/record-goldens.sh
// records them, from the top of the tree, with
//   werkzeug run --dir data --script tests/golden/whole_game.script
//     --trace trace --shots shots --wav game.wav --limit 1200 > stdout
// and any change to what the game draws, prints or plays shows up here, as
// the first line where a text differs. The sound is compared by its SHA-256
// (27 MB of WAV stay out of the repository).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/first_difference.h"
#include "tests/support/process.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_dir.h"
#include "tools/export/png_io.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(QR_SOURCE_DIR) / "tests" / "golden";

std::set<std::string> fileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(testsupport::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(testsupport::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(testsupport::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// The report a golden failure gives: the first line that differs, with the
// lines around it, wherever in the text it lies.
TEST(FirstDifference, NamesTheFirstDifferingLineWithItsNeighbours) {
    struct Case {
        const char* name;
        std::string got;
        std::string want;
        std::string report;
    };
    const Case cases[] = {
        {"equal", "a\nb\n", "a\nb\n", ""},
        {"in the middle", "1\n2\n3\n4\nX\n6\n7\n8\n9\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "t: first difference at line 5 (got 9 lines, want 9)\n"
         "  both 2: 2\n  both 3: 3\n  both 4: 4\n"
         "  want 5: 5\n  want 6: 6\n  want 7: 7\n"
         "  got  5: X\n  got  6: 6\n  got  7: 7\n"},
        {"first line", "x\n", "y\n", "t: first difference at line 1 (got 1 lines, want 1)\n  want 1: y\n  got  1: x\n"},
        {"got stops early", "a\n", "a\nb\n",
         "t: first difference at line 2 (got 1 lines, want 2)\n  both 1: a\n  want 2: b\n  got  (ends here)\n"},
        {"only the last newline", "a\nb", "a\nb\n",
         "t: first difference at line 2 (got 2 lines, want 2)\n  both 1: a\n  want 2: b\n"
         "  got  2: b (no newline at the end)\n"},
        {"carriage return shown", "a\r\n", "a\n",
         "t: first difference at line 1 (got 1 lines, want 1)\n  want 1: a\n  got  1: a\\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testsupport::firstDifference("t", c.got, c.want), c.report);
    }
}

TEST(GoldenGame, WholeGameMatchesTheRecordedTraceScreensAndSound) {
    testsupport::TempDir dir;
    const auto result = testsupport::runProgram(
        {QR_WERKZEUG, "run", "--dir", QR_DATA_DIR, "--script", (kGolden / "whole_game.script").string(), "--trace",
         (dir / "trace").string(), "--shots", (dir / "shots").string(), "--wav", (dir / "game.wav").string(), "--limit",
         "1200"},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto expectSame = [](const std::string& what, const std::string& got, const std::string& want) {
        const std::string difference = testsupport::firstDifference(what, got, want);
        EXPECT_TRUE(difference.empty()) << difference;
    };
    expectSame("stdout", result.out, testsupport::readFileBytes(kGolden / "stdout"));
    expectSame("trace", testsupport::readFileBytes(dir / "trace"), testsupport::readFileBytes(kGolden / "trace"));

    const fs::path goldenShots = kGolden / "shots";
    ASSERT_EQ(fileNames(dir / "shots"), fileNames(goldenShots));
    for (const std::string& name : fileNames(goldenShots)) {
        SCOPED_TRACE(name);
        if (fs::path(name).extension() == ".png") {
            const media::RgbImage got = tools::exporting::readPng(dir / "shots" / name);
            const media::RgbImage want = tools::exporting::readPng(goldenShots / name);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_TRUE(got.pixels == want.pixels) << "pixels differ";
        } else {
            expectSame(name, testsupport::readFileBytes(dir / "shots" / name),
                       testsupport::readFileBytes(goldenShots / name));
        }
    }

    std::string digest = testsupport::readFileBytes(kGolden / "game.wav.sha256");
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
    EXPECT_EQ(testsupport::sha256Hex(testsupport::readFileBytes(dir / "game.wav")), digest);
}

}  // namespace
