// werkzeug level make and picture make write a file of their own where a
// link stood: the shipped file the link led to stays as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/export/png_io.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFileBytes;
using testsupport::TempDir;

// Differs from what either command produces, so finding it tells whether a file was left alone or
// rewritten.
const std::string kShipped = "shipped content\r\n";

// `name` becomes part of the test's name, so gtest allows only letters, digits and underscores in
// it. The output must be an argument of its own spelled "out", since one test swaps it for another
// path.
struct MakeCase {
    const char* name;
    std::vector<std::string> args;  // werkzeug's arguments, writing the file "out"
};

// Gives each test a fresh directory holding the inputs for both commands and a stand-alone file in
// "shipped" for links to lead to. The tests put their own "out" in place, or none, before running
// the command.
class WerkzeugMake : public ::testing::TestWithParam<MakeCase> {
protected:
    void SetUp() override {
        // A level drawn as text and a one-pixel picture, as inputs.
        dir_.write("drawing.txt", "##############\n#@ $ .       #\n##############\n");
        tools::exporting::writePng(dir_ / "pixel.png", media::RgbImage{1, 1, {0x0000AA}});
        fs::create_directory(dir_ / "shipped");
        dir_.write("shipped/out", kShipped);
    }

    testsupport::RunResult make() {
        std::vector<std::string> argv{QR_WERKZEUG};
        argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
        return testsupport::runProgram(argv, dir_.path());
    }

    TempDir dir_;
};

TEST_P(WerkzeugMake, ReplacesALinkInsteadOfWritingThroughIt) {
    fs::create_symlink(dir_ / "shipped" / "out", dir_ / "out");
    // The child process inherits the umask. Fixing it at 022 makes the usual mode 0666 come out as
    // 0644 on any machine, and it is put back before an ASSERT can leave the test.
    const mode_t mask = ::umask(022);
    const auto run = make();
    ::umask(mask);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFileBytes(dir_ / "shipped" / "out"), kShipped);
    // symlink_status looks at "out" itself. Following the link would report a regular file even if
    // the link were still there.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out")));
    EXPECT_NE(readFileBytes(dir_ / "out"), kShipped);
    EXPECT_NE(readFileBytes(dir_ / "out"), "");
    // The game and other users read the file, as one written with open().
    EXPECT_EQ(fs::status(dir_ / "out").permissions(), fs::perms(0644));
}

TEST_P(WerkzeugMake, ReplacesALinkThatLeadsNowhere) {
    fs::create_symlink(dir_ / "gone", dir_ / "out");
    const auto run = make();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Opening "out" for writing through the link would have created this file.
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out")));
}

TEST_P(WerkzeugMake, KeepsTheModeOfARegularFileAndLeavesNoTemporaryFile) {
    dir_.write("out", "old\r\n");
    // 0640 is not the 0644 that a new file gets under the common umask, so the old file's mode
    // must have been carried over.
    fs::permissions(dir_ / "out", fs::perms(0640));
    const auto run = make();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(readFileBytes(dir_ / "out"), "old\r\n");
    EXPECT_EQ(fs::status(dir_ / "out").permissions(), fs::perms(0640));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // A temporary file left behind would appear as an extra name. The names are sorted because
    // directory order is unspecified, and an input added in SetUp must be added here too.
    EXPECT_EQ(names, (std::vector<std::string>{"drawing.txt", "out", "pixel.png", "shipped"}));
}

// The new content is not the program the set-ID bits were given to.
TEST_P(WerkzeugMake, KeepsOnlyThePermissionBitsOfTheFileItReplaces) {
    struct Case {
        mode_t before, after;
    };
    // Only the lower nine bits stay: 06755 loses set-user-ID and set-group-ID, and 01664 loses the
    // sticky bit.
    const Case cases[] = {{06755, 0755}, {04644, 0644}, {02640, 0640}, {01664, 0664}};
    for (const Case& c : cases) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(c.before));
        SCOPED_TRACE(octal);
        dir_.write("out", "old\r\n");
        // Set after the write, because writing to a file can clear its set-ID bits.
        ASSERT_EQ(::chmod((dir_ / "out").c_str(), c.before), 0);
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / "out").c_str(), &st), 0);
        // chmod can succeed and still drop set-group-ID, for instance when the file's group is not
        // one of the caller's. The check after the run would then prove nothing.
        ASSERT_EQ(st.st_mode & 07777, c.before) << "the file system keeps the bits";
        const auto run = make();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(::stat((dir_ / "out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_NE(readFileBytes(dir_ / "out"), "old\r\n");
    }
}

TEST_P(WerkzeugMake, FailsWithTheReasonWhereTheDirectoryIsMissing) {
    std::vector<std::string> argv{QR_WERKZEUG};
    // Only the output moves to a directory that does not exist; the inputs stay valid, so the
    // failure can come from nothing else.
    for (const std::string& arg : GetParam().args) argv.push_back(arg == "out" ? "missing/out" : arg);
    const auto run = testsupport::runProgram(argv, dir_.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing/out: cannot create a file in missing: No such file or directory"),
              std::string::npos)
        << run.err;
}

// Runs every test above once for each command; another command that writes a file is covered by
// adding a row.
INSTANTIATE_TEST_SUITE_P(Commands, WerkzeugMake,
                         ::testing::Values(MakeCase{"LevelMake", {"level", "make", "drawing.txt", "out"}},
                                           MakeCase{"PictureMake", {"picture", "make", "pixel.png", "out"}}),
                         [](const ::testing::TestParamInfo<MakeCase>& info) { return info.param.name; });

}  // namespace
