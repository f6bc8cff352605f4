// The whole shipped game against committed golden output: the trace, the text
// screens, the pixels of every shot and the sound. The goldens were recorded
// once with this command, run from the top of the tree:
//   werkzeug run --dir data --script tests/golden/whole_game.script
//     --trace trace --shots shots --wav game.wav --limit 1200 > stdout
// and any change to what the game draws, prints or plays shows up here. The
// sound is compared by its SHA-256 (27 MB of WAV stay out of the repository).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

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

TEST(GoldenGame, WholeGameMatchesTheRecordedTraceScreensAndSound) {
    testsupport::TempDir dir;
    const auto result = testsupport::runProgram(
        {QR_WERKZEUG, "run", "--dir", QR_DATA_DIR, "--script", (kGolden / "whole_game.script").string(), "--trace",
         (dir / "trace").string(), "--shots", (dir / "shots").string(), "--wav", (dir / "game.wav").string(), "--limit",
         "1200"},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, testsupport::readFileBytes(kGolden / "stdout"));
    EXPECT_EQ(testsupport::readFileBytes(dir / "trace"), testsupport::readFileBytes(kGolden / "trace"));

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
            EXPECT_EQ(testsupport::readFileBytes(dir / "shots" / name), testsupport::readFileBytes(goldenShots / name));
        }
    }

    std::string digest = testsupport::readFileBytes(kGolden / "game.wav.sha256");
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
    EXPECT_EQ(testsupport::sha256Hex(testsupport::readFileBytes(dir / "game.wav")), digest);
}

}  // namespace
