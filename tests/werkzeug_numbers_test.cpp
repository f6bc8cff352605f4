// werkzeug numbers: lists a data file's numbers as the game reads them, then
// the error that stopped the reading, and exits with it (0 for the end).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/as_nobody.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// Runs the numbers command on small files written to a temporary directory and checks the listing
// and exit code. The tests cover conversion to each number type, files that cannot be opened or
// read, and the command line itself. Reading always ends in an error line; error 62, the end of
// the file, counts as success and gives exit code 0.
RunResult werkzeug(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QR_WERKZEUG};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, dir.path());
}

TEST(WerkzeugNumbers, ListsValuesThenTheStoppingError) {
    struct Case {
        const char* title;
        std::string bytes;
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    // A lone comma separates two empty fields, hence two zeros. A bare line feed does not end a
    // number, so 12 and 34 join to 1234, and \x1a ends the file before 99. That literal is split
    // because the hex escape would otherwise swallow the digits 99. 1E5000 becomes inf as
    // extended, where a single raises error 6.
    const Case cases[] = {
        {"int16 is the default; ties go to even",
         "1\r\n2.5\r\n3.5\r\n&HFFFF\r\n,\r\n",
         {},
         "1\n2\n4\n-1\n0\n0\nerror 62\n",
         0},
        {"int16 asked for",
         "-2.5 12\n34\x1a"
         "99",
         {"--as", "int16"},
         "-2\n1234\nerror 62\n",
         0},
        {"single, shown as the screen shows it",
         "22\r\n-3\r\n.5\r\n1E7\r\n",
         {"--as", "single"},
         " 22\n-3\n .5\n 1E+7\nerror 62\n",
         0},
        {"extended, unconverted",
         "0.1\r\n1234567890123456789\r\n-2.5\r\n1E5000\r\n",
         {"--as", "extended"},
         "0.100000000000000000001\n1234567890123456780\n-2.5\ninf\nerror 62\n",
         0},
        {"an empty file", "", {}, "error 62\n", 0},
        {"a value too big for an integer stops the reading", "1\r\n40000\r\n2\r\n", {}, "1\nerror 6\n", 6},
        {"a value too big for a single stops the reading",
         "1E38\r\n1E39\r\n2\r\n",
         {"--as", "single"},
         " 1E+38\nerror 6\n",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        dir.write("Mauer", c.bytes);
        // The file was written as Mauer, so each case also relies on the lookup ignoring case.
        std::vector<std::string> args{"numbers", "mauer"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = werkzeug(dir, args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, "");
    }
}

TEST(WerkzeugNumbers, FilesThatCannotBeOpened) {
    TempDir dir;
    // These files exist, so error 64 below comes from the wildcard characters in their names and
    // not from a missing file.
    dir.write("a*", "1");
    dir.write("b?", "1");
    fs::create_directory(dir / "kiste");
    struct Case {
        const char* name;
        int error;
    };
    // A missing file gives 53 but a missing directory on the way gives 76. KISTE must match kiste
    // despite its case, or it would give 53 as well.
    const Case cases[] = {
        {"missing", 53}, {"KISTE", 75},  // a directory where a file should be
        {"a*", 64},      {"b?", 64},    {"nosuch/levnum", 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = werkzeug(dir, {"numbers", c.name});
        EXPECT_EQ(r.out, "error " + std::to_string(c.error) + "\n");
        EXPECT_EQ(r.exitCode, c.error);
    }
}

TEST(WerkzeugNumbers, UnreadableFile) {
    TempDir dir;
    dir.write("levnum", "22\r\n1\r\n");
    fs::permissions(dir / "levnum", fs::perms::none);
    // Root reads any file, so the tool runs as nobody; the directory must
    // let nobody in.
    const testsupport::AsNobody nobody({QR_WERKZEUG});
    if (!nobody.problem().empty()) GTEST_SKIP() << nobody.problem();
    // This is mode 0755. Without execute permission on the directory, the lookup would fail before
    // the file's own permissions came into play.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The prefix must come first, since it is what starts the tool as the other user.
    std::vector<std::string> argv = nobody.prefix();
    argv.insert(argv.end(), {QR_WERKZEUG, "numbers", "levnum"});
    RunResult r = runProgram(argv, dir.path());
    // The file is found but refuses reading, which gives the same 75 as a directory and not the 53
    // of a missing file.
    EXPECT_EQ(r.out, "error 75\n");
    EXPECT_EQ(r.exitCode, 75);
}

TEST(WerkzeugNumbers, Help) {
    TempDir dir;
    RunResult r = werkzeug(dir, {"numbers", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--as"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << r.out;

    // No file x exists here, so opening it before checking the type would print an error line.
    RunResult bad = werkzeug(dir, {"numbers", "x", "--as", "double"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(bad.out.find("error "), std::string::npos) << "refused before any file is read";
}

}  // namespace
