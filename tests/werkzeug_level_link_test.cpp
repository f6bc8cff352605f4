// werkzeug level link and level make --from-link: a level file and its link
// carry the same level both ways, and what no link can hold is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFileBytes;
using testsupport::runProgram;
using testsupport::TempDir;

// Runs the tool with `cwd` as its working directory, so bare file names in `args` mean files
// there.
testsupport::RunResult werkzeug(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> argv{QR_WERKZEUG};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, cwd);
}

// A level file of 112 codes, one board row a line, as level make writes it.
std::string levelText(const std::vector<int>& codes) {
    std::string text;
    for (size_t k = 0; k < codes.size(); ++k) {
        text += std::to_string(codes[k]);
        // A board row has 14 columns, so cells 13, 27 and so on end a line and the others are
        // followed by a space. The comparisons are byte for byte, so the separators count as much
        // as the numbers.
        text += (k % 14 == 13) ? "\r\n" : " ";
    }
    return text;
}

// Returns the link without the newline that ends the tool's output. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string linkOf(const fs::path& file, const fs::path& cwd) {
    const auto run = werkzeug({"level", "link", file.string()}, cwd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.back(), '\n');
    return run.out.substr(0, run.out.size() - 1);
}

TEST(WerkzeugLevelLink, EveryShippedLevelComesBackByteForByte) {
    TempDir dir;
    for (int n = 1; n <= 22; ++n) {
        const fs::path shipped = fs::path(QR_DATA_DIR) / ("l" + std::to_string(n));
        const std::string link = linkOf(shipped, dir.path());
        // "#level=" has 7 characters and the format letter "a" is one more. The 112 cells at 3
        // bits each make 336 bits, which is 56 characters of 6 bits, two cells to a character with
        // no padding.
        ASSERT_EQ(link.size(), 7U + 1U + 56U) << link;
        EXPECT_EQ(link.substr(0, 8), "#level=a");
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 8),
                  std::string::npos)
            << link;
        const auto make = werkzeug({"level", "make", "--from-link", link, "back"}, dir.path());
        ASSERT_EQ(make.exitCode, 0) << make.err;
        EXPECT_EQ(readFileBytes(dir / "back"), readFileBytes(shipped)) << "l" << n;
    }
}

// Every code in every position of a three-bit group, and the link's format
// pinned by one level: links already handed out must keep their meaning.
TEST(WerkzeugLevelLink, EveryCodeAtEveryCellRoundTripsAndTheFormatStays) {
    TempDir dir;
    for (int shift = 0; shift < 5; ++shift) {
        std::vector<int> codes(112);
        // Over the five shifts each cell takes all five codes: cell 0 gets 0, 1, 2, 3, 4 and cell
        // 1 gets 1, 2, 3, 4, 0. Both halves of every character are thus tried with every code.
        for (int k = 0; k < 112; ++k) codes[k] = (k + shift) % 5;
        dir.write("l1", levelText(codes));
        const std::string link = linkOf(dir / "l1", dir.path());
        // "#level=a...", "level=a..." and "a..." alike.
        for (const std::string& given : std::vector<std::string>{link, link.substr(1), link.substr(7)}) {
            const auto make = werkzeug({"level", "make", "--from-link", given, "back"}, dir.path());
            ASSERT_EQ(make.exitCode, 0) << given << ": " << make.err;
            EXPECT_EQ(readFileBytes(dir / "back"), levelText(codes)) << given;
        }
    }
    // A round trip alone would still pass if writing and reading changed together, so one link is
    // fixed as text. Its first S is 18, in bits 010 010, which is two cells of code 2; a J is 9,
    // or 001 001, two cells of code 1.
    EXPECT_EQ(linkOf(fs::path(QR_DATA_DIR) / "l5", dir.path()),
              "#level=aSSSRJJJQAERJJJQCARJJJSaARJJJKAARJJJKSSRJJJJJJJJJJJJJJJJJ");
}

TEST(WerkzeugLevelLink, RefusesFilesALinkCannotHold) {
    struct Case {
        const char* what;
        std::vector<int> codes;  // empty: the file is not written
        const char* message;
        int exitCode;
    };
    std::vector<int> withFive(112, 2);
    // Index 20 is 14 + 6, which the message counts from 1 as column 7 of row 2. Index 111 below is
    // the last cell, column 14 of row 8.
    withFive[20] = 5;
    std::vector<int> withMinusOne(112, 0);
    withMinusOne[111] = -1;
    std::vector<int> tooShort(111, 2);
    const std::vector<Case> cases = {
        {"code 5", withFive, "code 5 at column 7, row 2; a link holds only the codes 0 to 4", 1},
        {"code -1", withMinusOne, "code -1 at column 14, row 8; a link holds only the codes 0 to 4", 1},
        {"111 numbers", tooShort, "error 62", 62},
        {"missing", {}, "error 53", 53},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.codes.empty()) dir.write("l1", levelText(c.codes));
        const auto run = werkzeug({"level", "link", "l1"}, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        // Nothing may reach standard output on failure, so whoever captures it never gets part of
        // a link.
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
}

TEST(WerkzeugLevelLink, RefusesLinksNoLevelFileGaveAndWritesNothing) {
    TempDir dir;
    const std::string good = linkOf(fs::path(QR_DATA_DIR) / "l5", dir.path()).substr(8);  // the 56 characters
    struct Case {
        std::string text;
        const char* message;
    };
    // The bad character and cell code rows replace characters without changing the length of 56,
    // so the length check cannot be what refuses them. "%41" takes the place of three characters
    // and must not be decoded to "A". In the last two rows "_" is 63, or 111 111, and "F" is 5, or
    // 000 101.
    const std::vector<Case> cases = {
        {"", "not a level link"},
        {"#level=", "not a level link"},
        {"#level=b" + good, "not a level link"},
        {"#spiel=a" + good, "not a level link"},
        {"#level=a" + good.substr(1), "wrong length"},
        {"#level=a" + good + "A", "wrong length"},
        {"#level=a" + good.substr(0, 55) + "=", "bad character"},
        {"#level=a+" + good.substr(1), "bad character"},
        {"#level=a" + good.substr(0, 20) + "%41" + good.substr(23), "bad character"},
        // 111 in the first three bits: code 7.
        {"#level=a_" + good.substr(1), "cell code out of range"},
        // 101 in the last three bits: code 5.
        {"#level=a" + good.substr(0, 55) + "F", "cell code out of range"},
    };
    for (const auto& c : cases) {
        const auto run = werkzeug({"level", "make", "--from-link", c.text, "out"}, dir.path());
        EXPECT_EQ(run.exitCode, 1) << c.text;
        // The whole error output is compared, so each link must give exactly one message and no
        // further text.
        EXPECT_EQ(run.err, std::string("--from-link: ") + c.message + "\n") << c.text;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.text;
    }
}

}  // namespace
