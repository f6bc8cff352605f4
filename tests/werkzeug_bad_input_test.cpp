// werkzeug under bad input and failing output: what a command reads is a
// regular file of a size its kind can have, and what it writes either
// arrives whole or is reported. Every case is judged by the exit code and
// the message; the guard of timeout only turns a hang into a failure.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/export/png_io.h"

namespace {

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kDrawing = "##############\n#@ $ .       #\n##############\n";

RunResult guarded(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"timeout", "-s", "KILL", "60", QR_WERKZEUG};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, dir);
}

// The command's arguments with IN standing for the file it reads.
std::vector<std::string> reading(std::vector<std::string> args, const std::string& in) {
    for (std::string& arg : args) {
        if (arg == "IN") arg = in;
    }
    return args;
}

// Every command that reads a file named on its command line; those that
// write leave "out" or "out.png" behind only on success.
const std::vector<std::vector<std::string>> kReaders = {
    {"level", "make", "IN", "out"},
    {"level", "check", "IN"},
    {"level", "show", "IN"},
    {"level", "solve", "IN"},
    {"picture", "make", "IN", "out"},
    {"picture", "show", "IN", "out.png"},
    {"numbers", "IN"},
};

// A pipe without a writer, one whose writer never writes, and a device:
// none has the bytes of a file at hand, so none is read. The device is
// named through a link in the test's directory: qemu-user looks up an
// absolute name in the target's root first, where /dev has no entries.
TEST(WerkzeugBadInput, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "lonely").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "silent").c_str(), 0644), 0);
    // Held open for writing here and never written to.
    const int writer = ::open((dir / "silent").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    fs::create_symlink("/dev/null", dir / "device");
    for (const std::string in : {"lonely", "silent", "device"}) {
        for (const auto& command : kReaders) {
            const auto args = reading(command, in);
            SCOPED_TRACE(args[0] + " " + args[1] + " " + in);
            const RunResult r = guarded(dir.path(), args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE((r.out + r.err).find(in + ": not a regular file"), std::string::npos) << r.out << r.err;
            EXPECT_FALSE(fs::exists(dir / "out"));
            EXPECT_FALSE(fs::exists(dir / "out.png"));
        }
    }
    ::close(writer);
}

// A file of `size` bytes that starts with `text`; the rest is a hole.
void writeSized(const TempDir& dir, const std::string& name, const std::string& text, std::uintmax_t size) {
    dir.write(name, text);
    fs::resize_file(dir / name, size);
}

void writeOnePixelPng(const TempDir& dir, const std::string& name) {
    tools::exporting::writePng(dir / name, media::RgbImage{1, 1, {0x0000AA}});
}

std::string pictureHeader(int width, int height) {
    return std::to_string(width) + "\r\n" + std::to_string(height) + "\r\n";
}

TEST(WerkzeugBadInput, RefusesInputsLargerThanTheirKindCanBe) {
    constexpr std::uintmax_t kMiB = 1 << 20;
    struct Case {
        const char* title;
        std::function<void(const TempDir&)> prepare;  // writes "in"
        std::vector<std::string> args;
        int exitCode;
        std::string message;  // in the output or the errors; "" for none
    };
    const std::string wall = "2 2 2 2 2 2 2 2 2 2 2 2 2 2\r\n";
    const std::string blank = "1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\n";
    std::string levelText = wall + "2 0 0 3 0 4 0 0 0 0 0 0 0 2\r\n" + wall;
    for (int row = 4; row <= 8; ++row) levelText += blank;
    const Case cases[] = {
        {"a drawing of 4 KiB with blank lines",
         [&](const TempDir& d) { d.write("in", kDrawing + std::string(4096 - kDrawing.size(), '\n')); },
         {"level", "make", "in", "out"},
         0,
         ""},
        {"a drawing one byte longer",
         [&](const TempDir& d) { d.write("in", kDrawing + std::string(4097 - kDrawing.size(), '\n')); },
         {"level", "make", "in", "out"},
         1,
         "in: larger than 4 KiB"},
        {"a level of 16 MiB, read as far as its 112 numbers",
         [&](const TempDir& d) { writeSized(d, "in", levelText, 16 * kMiB); },
         {"level", "check", "in"},
         0,
         "in: ok, 1 boxes, 1 targets, shortest 3 moves"},
        {"a level one byte longer",
         [&](const TempDir& d) { writeSized(d, "in", levelText, 16 * kMiB + 1); },
         {"level", "check", "in"},
         1,
         "in: larger than 16 MiB"},
        {"numbers of a file over 16 MiB",
         [&](const TempDir& d) { writeSized(d, "in", "1\r\n", 16 * kMiB + 1); },
         {"numbers", "in"},
         1,
         "in: larger than 16 MiB"},
        {"a PNG of 16 MiB, the image first",
         [&](const TempDir& d) {
             writeOnePixelPng(d, "in");
             fs::resize_file(d / "in", 16 * kMiB);
         },
         {"picture", "make", "in", "out"},
         0,
         ""},
        {"a PNG one byte longer",
         [&](const TempDir& d) {
             writeOnePixelPng(d, "in");
             fs::resize_file(d / "in", 16 * kMiB + 1);
         },
         {"picture", "make", "in", "out"},
         1,
         "in: larger than 16 MiB"},
        {"a picture of the screen's size, its data missing",
         [&](const TempDir& d) { d.write("in", pictureHeader(640, 480)); },
         {"picture", "show", "in", "out.png"},
         62,
         "error 62"},
        {"a picture header of 8192 x 8192",
         [&](const TempDir& d) { d.write("in", pictureHeader(8192, 8192)); },
         {"picture", "show", "in", "out.png"},
         1,
         "in: 8192 x 8192 pixels is larger than 640 x 480"},
        {"a picture one pixel wider than the screen",
         [&](const TempDir& d) { d.write("in", pictureHeader(641, 1)); },
         {"picture", "show", "in", "out.png"},
         1,
         "in: 641 x 1 pixels is larger than 640 x 480"},
        {"a picture one pixel higher than the screen",
         [&](const TempDir& d) { d.write("in", pictureHeader(1, 481)); },
         {"picture", "show", "in", "out.png"},
         1,
         "in: 1 x 481 pixels is larger than 640 x 480"},
        {"--count of a whole screen's block",
         [](const TempDir& d) { writeOnePixelPng(d, "in"); },
         {"picture", "make", "in", "out", "--count", "76802"},
         0,
         ""},
        {"--count one more",
         [](const TempDir& d) { writeOnePixelPng(d, "in"); },
         {"picture", "make", "in", "out", "--count", "76803"},
         1,
         "--count 76803 is more than 76802"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        c.prepare(dir);
        const RunResult r = guarded(dir.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (!c.message.empty()) {
            EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
        }
        // The commands that write name their output fourth, and write it
        // only when they succeed.
        if (c.args.size() >= 4) {
            EXPECT_EQ(fs::exists(dir / c.args[3]), c.exitCode == 0) << c.args[3];
        }
    }
}

// A full disk: every file a command writes, and its standard output, either
// takes all the bytes or the command fails and says which file.
TEST(WerkzeugBadInput, ReportsAWriteThatDoesNotArrive) {
    testsupport::GameDir dir;
    dir.write("drawing.txt", kDrawing);
    struct Case {
        std::vector<std::string> args;
        bool toStandardOutput;  // else the file /dev/full is named in args
        std::string message;
    };
    const std::string runWrote = "werkzeug run: cannot write /dev/full";
    const std::string outputWrote = "werkzeug: cannot write standard output: No space left on device";
    const Case cases[] = {
        {{"run", "--limit", "1", "--trace", "/dev/full"}, false, runWrote},
        {{"run", "--limit", "1", "--sound", "/dev/full"}, false, runWrote},
        {{"run", "--limit", "1", "--wav", "/dev/full"}, false, runWrote},
        {{"picture", "show", "mauer", "/dev/full"}, false, "/dev/full: "},
        {{"level", "show", "l1"}, true, outputWrote},
        {{"level", "check", "l1"}, true, outputWrote},
        {{"numbers", "levnum"}, true, outputWrote},
    };
    for (const Case& c : cases) {
        std::string title;
        for (const std::string& arg : c.args) title += arg + " ";
        SCOPED_TRACE(title);
        std::vector<std::string> argv{"timeout", "-s", "KILL", "60"};
        if (c.toStandardOutput) argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" > /dev/full"});
        argv.push_back(QR_WERKZEUG);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = runProgram(argv, dir.path());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
