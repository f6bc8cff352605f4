// Start-up and level start against every file the game reads, each spoiled
// in one way: the run must end with the right error number and leave the
// message on the text screen, or load where nothing is wrong for the game.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tests/support/as_nobody.h"
#include "tests/support/fault_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

enum class Fault { Missing, Empty, OneShort, OutOfRange, Directory, CaseOnly, Unreadable };

const char* faultName(Fault f) {
    switch (f) {
        case Fault::Missing: return "Missing";
        case Fault::Empty: return "Empty";
        case Fault::OneShort: return "OneShort";
        case Fault::OutOfRange: return "OutOfRange";
        case Fault::Directory: return "Directory";
        case Fault::CaseOnly: return "CaseOnly";
        case Fault::Unreadable: return "Unreadable";
    }
    return "?";
}

// The exit code each fault ends the run with; 0 where the file still loads.
int expectedExit(Fault f) {
    switch (f) {
        case Fault::Missing: return 53;
        case Fault::Empty:
        case Fault::OneShort: return 62;
        case Fault::OutOfRange: return 6;
        // Opening a directory or a file the user may not read is refused as
        // an access error.
        case Fault::Directory:
        case Fault::Unreadable: return 75;
        case Fault::CaseOnly: return 0;
    }
    return -1;
}

// A data file as the game reads it: the numbers it holds and the text that
// puts its last number read out of range of the variable it goes into.
struct DataFile {
    std::string name;
    std::vector<long> numbers;
    std::string outOfRange;
};

std::vector<DataFile> dataFiles() {
    std::vector<DataFile> files;
    for (const auto& picture : testsupport::pictureFiles())
        files.push_back({picture.name, testsupport::pictureNumbers(picture), "32767.5"});  // rounds to 32768
    files.push_back({"levnum", {3, 0}, "3.5E38"});                                         // beyond the single range
    files.push_back({"l1", testsupport::corridorLevel(), "-32769"});
    return files;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string text(const std::vector<long>& numbers) { return testsupport::numericText(numbers); }

// Spoils one file of a complete data directory.
void applyFault(const fs::path& dir, const DataFile& file, Fault fault) {
    const fs::path path = dir / file.name;
    switch (fault) {
        case Fault::Missing: fs::remove(path); break;
        case Fault::Empty: testsupport::writeBytes(path, ""); break;
        case Fault::OneShort: {
            std::vector<long> numbers = file.numbers;
            numbers.pop_back();
            testsupport::writeBytes(path, text(numbers));
            break;
        }
        case Fault::OutOfRange: {
            std::vector<long> numbers = file.numbers;
            numbers.pop_back();
            testsupport::writeBytes(path, text(numbers) + file.outOfRange + "\r\n");
            break;
        }
        case Fault::Directory:
            fs::remove(path);
            fs::create_directory(path);
            break;
        case Fault::CaseOnly: fs::rename(path, dir / upper(file.name)); break;
        case Fault::Unreadable: fs::permissions(path, fs::perms::none); break;
    }
}

// Keys that take any run through a new game, back to the menu and out by
// Quit: Enter on New game, Escape in level 1, Up to Quit, Enter.
constexpr uint64_t ms(uint64_t n) { return n * media::kPitHz / 1000; }
struct TimedKey {
    uint64_t atMs;
    media::Keystroke key;
    const char* name;
};
const TimedKey kKeys[] = {
    {3000, {13, 0x1c}, "Enter"},
    {4000, {27, 0x01}, "Escape"},
    {5000, {0, 0x48}, "Up"},
    {5100, {13, 0x1c}, "Enter"},
};

struct Outcome {
    int exitCode;
    std::vector<std::string> lines;  // non-blank lines of the final text screen
};

Outcome runInProcess(const fs::path& dir) {
    hosts::HeadlessHost host;
    host.setTimeLimit(ms(60000));
    for (const TimedKey& k : kKeys) host.typeKey(ms(k.atMs), k.key);
    game::GameEnd end = game::runGame(host, dir);
    return {end.exitCode, game::nonBlankTextLines(end.finalScreen)};
}

std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The game run by werkzeug as the unprivileged user, for faults that root
// would not notice. Nothing, with the reason in whyNot, if the user cannot
// be switched.
std::optional<Outcome> runAsNobody(const fs::path& dir, const fs::path& shots, std::string& whyNot) {
    static const testsupport::AsNobody nobody({QR_WERKZEUG});
    if (!nobody.problem().empty()) {
        whyNot = nobody.problem();
        return std::nullopt;
    }
    std::string script;
    uint64_t now = 0;
    for (const TimedKey& k : kKeys) {
        script += "wait " + std::to_string(k.atMs - now) + "\nkey " + k.name + "\n";
        now = k.atMs;
    }
    testsupport::writeBytes(dir / "keys.txt", script);
    std::vector<std::string> argv = nobody.prefix();
    argv.insert(argv.end(), {QR_WERKZEUG, "run", "--dir", dir.string(), "--script", (dir / "keys.txt").string(),
                             "--shots", shots.string(), "--limit", "60"});
    const testsupport::RunResult r = testsupport::runProgram(argv, dir);
    return Outcome{r.exitCode, nonBlankLines(testsupport::readFileBytes(shots / "final.txt"))};
}

std::string fatalLine(int n) { return "Fataler Fehler ( 89 67  " + std::to_string(n) + "  06) !!!"; }

void expectOutcome(const Outcome& got, int expected) {
    EXPECT_EQ(got.exitCode, expected);
    ASSERT_FALSE(got.lines.empty());
    size_t title = 0;
    if (expected != 0) {
        EXPECT_EQ(got.lines[0], fatalLine(expected));
        title = 1;
    }
    ASSERT_GT(got.lines.size(), title);
    EXPECT_EQ(got.lines[title].rfind("Brinkels QUADERROLLEN", 0), 0u) << got.lines[title];
}

struct FaultCase {
    DataFile file;
    Fault fault;
};

// The log names the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.file.name << ' ' << faultName(c.fault); }

std::string caseName(const testing::TestParamInfo<FaultCase>& info) {
    return info.param.file.name + "_" + faultName(info.param.fault);
}

std::vector<FaultCase> allCases() {
    std::vector<FaultCase> cases;
    for (const DataFile& f : dataFiles())
        for (Fault fault : {Fault::Missing, Fault::Empty, Fault::OneShort, Fault::OutOfRange, Fault::Directory,
                            Fault::CaseOnly, Fault::Unreadable})
            cases.push_back({f, fault});
    return cases;
}

class FileFault : public testing::TestWithParam<FaultCase> {};

TEST_P(FileFault, EndsWithItsErrorOnTheTextScreen) {
    const FaultCase& c = GetParam();
    TempDir dir;
    testsupport::writeGameData(dir.path());
    applyFault(dir.path(), c.file, c.fault);

    if (c.fault != Fault::Unreadable || geteuid() != 0) {
        expectOutcome(runInProcess(dir.path()), expectedExit(c.fault));
        return;
    }
    // Root reads every file; the unprivileged user does not.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path shots = dir / "shots";
    fs::create_directory(shots);
    fs::permissions(shots, fs::perms::all);
    std::string whyNot;
    const std::optional<Outcome> got = runAsNobody(dir.path(), shots, whyNot);
    if (!got) GTEST_SKIP() << whyNot;
    expectOutcome(*got, expectedExit(c.fault));
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FileFault, testing::ValuesIn(allCases()), caseName);

// The same keys on unspoiled data load level 1 and end by Quit, so a case
// that loads is told apart from one that fails.
TEST(FileFaultBaseline, UnspoiledDataRunsToQuit) {
    TempDir dir;
    testsupport::writeGameData(dir.path());
    expectOutcome(runInProcess(dir.path()), 0);
}

}  // namespace

// A file that changes between its opening and its reading. What was read
// ahead at the opening is still read; beyond it, reading follows the file as
// it now is: a cut file ends in error 62, a grown one is read on.
class FileChangesUnderneath : public testing::Test {
protected:
    std::vector<long> level = testsupport::levelCodes("# $ . _ 9 ## $\n#.#.#.#.#.#.#.\n");
    TempDir dir;

    // Reads up to 112 numbers; the error number, or 0 when all were read.
    int readLevel(media::NumericFiles& files, std::vector<long>& read) {
        try {
            while (read.size() < 112) read.push_back(media::toInteger16(files.inputNumber(1)));
        } catch (const media::ServiceError& e) {
            return e.number;
        }
        return 0;
    }
};

TEST_F(FileChangesUnderneath, CutAfterOpeningEndsInInputPastEnd) {
    // Blanks after each number make the file longer than any read-ahead.
    std::string padded;
    for (long n : level) padded += std::to_string(n) + std::string(600, ' ') + "\r\n";
    const fs::path path = dir / "l1";
    testsupport::writeBytes(path, padded);
    media::NumericFiles files(dir.path());
    files.openInput("l1", 1);
    fs::resize_file(path, 0);
    std::vector<long> read;
    EXPECT_EQ(readLevel(files, read), 62);
    ASSERT_LT(read.size(), 112u);
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], level[i]) << "number " << i;
    files.closeFile(1);
}

TEST_F(FileChangesUnderneath, GrownAfterOpeningIsReadToTheEnd) {
    const fs::path path = dir / "l1";
    const std::string full = text(level);
    testsupport::writeBytes(path, full.substr(0, full.size() / 2));
    media::NumericFiles files(dir.path());
    files.openInput("l1", 1);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << full.substr(full.size() / 2);
    }
    std::vector<long> read;
    EXPECT_EQ(readLevel(files, read), 0);
    EXPECT_EQ(read, level);
    files.closeFile(1);
}

// The level file replaced by a shorter one while the level is played: the
// continue reads it afresh and ends with 62; the message stands on the screen.
TEST(FileChangesDuringPlay, LevelCutBeforeContinueEndsInInputPastEnd) {
    TempDir dir;
    testsupport::writeGameData(dir.path(), {.levelCount = 3, .soundOn = 0, .levels = {testsupport::roomLevel()}});
    hosts::HeadlessHost host;
    host.setTimeLimit(ms(60000));
    host.typeKey(ms(3000), {13, 0x1c});  // New game
    host.at(ms(3500), [&] { testsupport::writeBytes(dir / "l1", text({2, 2, 2})); });
    host.typeKey(ms(4000), {27, 0x01});  // back to the menu
    host.typeKey(ms(4100), {0, 0x50});   // Continue
    host.typeKey(ms(4200), {13, 0x1c});
    const game::GameEnd end = game::runGame(host, dir.path());
    expectOutcome({end.exitCode, game::nonBlankTextLines(end.finalScreen)}, 62);
}
