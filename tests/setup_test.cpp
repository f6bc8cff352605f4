// The sound setup tool, driven as a user drives it: on a pseudo-terminal,
// with keys typed into it, its screen read back through a terminal model.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/files/numeric_lookup.h"
#include "tests/support/as_nobody.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/setup_screen.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::PtyOptions;
using testsupport::PtySession;
using testsupport::readFileBytes;
using testsupport::TempDir;
using testsupport::TerminalScreen;
using Clock = std::chrono::steady_clock;

constexpr const char* kSetup = QR_SETUP;
constexpr const char* kTitle = "Brinkels Quaderrollen  -  SETUP";
constexpr const char* kPrompt = "Sound-Setup (bitte auswählen):";
constexpr const char* kSoundLine = "PC-Speaker-Sound [1]";
constexpr const char* kSilentLine = "Kein Sound       [0]";
constexpr const char* kSaved = "Die Einstellungen wurden gespeichert.";
constexpr const char* kOldContent = "old settings, longer than the seven bytes written\r\n17\r\n";

std::string settingsFor(char key) { return std::string("22\r\n") + key + "\r\n"; }

// The bytes of the settings file the game would open in dir: the tool keeps
// its own copy of the rule which spelling of a name wins, and it must pick
// the file the game reads.
std::string gameSettings(const fs::path& dir) {
    const int fd = media::openNoCase(dir, "LEVNUM");
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

TerminalScreen screenOf(const std::string& output) {
    TerminalScreen screen;
    screen.feed(output);
    return screen;
}

bool promptShown(const std::string& output) {
    const TerminalScreen screen = screenOf(output);
    return screen.rowText(13) == kSilentLine && screen.cursorRow() == 14 && screen.cursorColumn() == 1;
}

// The notice and the line end after it: they may reach the terminal in two writes.
bool noticeShown(const std::string& output) {
    const TerminalScreen screen = screenOf(output);
    return !screen.rowText(18).empty() && screen.cursorRow() == 19;
}

// Every cell of the row, blank or not, in these colours.
void expectRowColours(const TerminalScreen& screen, int row, int fg, int bg) {
    for (int c = 1; c <= screen.columns(); ++c) {
        const auto& cell = screen.cell(row, c);
        EXPECT_EQ(cell.bg, bg) << "row " << row << " column " << c;
        if (cell.text != " ") {
            EXPECT_EQ(cell.fg, fg) << "row " << row << " column " << c;
        }
    }
}

// The characters of the row (not its blanks) in these colours.
void expectTextColours(const TerminalScreen& screen, int row, int fg, int bg) {
    for (int c = 1; c <= screen.columns(); ++c) {
        const auto& cell = screen.cell(row, c);
        if (cell.text == " ") continue;
        EXPECT_EQ(cell.fg, fg) << "row " << row << " column " << c;
        EXPECT_EQ(cell.bg, bg) << "row " << row << " column " << c;
    }
}

// A directory the unprivileged user may enter.
class SetupDir : public TempDir {
public:
    SetupDir() { fs::permissions(path(), fs::perms(0755)); }
};

PtyOptions setupIn(const fs::path& dir, std::vector<std::string> prefix = {}) {
    PtyOptions options;
    options.argv = std::move(prefix);
    options.argv.push_back(kSetup);
    options.cwd = dir;
    return options;
}

// The command prefix that runs a program as a user whom file permissions
// stop; empty when the tests already run as such a user.
std::optional<std::vector<std::string>> unprivilegedPrefix() {
    static const testsupport::AsNobody nobody({kSetup});
    if (!nobody.problem().empty()) return std::nullopt;
    return nobody.prefix();
}

// Answers the tool's prompt with key and waits for its end; empty, with the
// failure said, when the prompt or the end never came.
std::optional<testsupport::PtyExit> answerPrompt(PtySession& session, const std::string& key) {
    if (!session.readUntil(promptShown)) {
        ADD_FAILURE() << "no prompt: " << session.output();
        return std::nullopt;
    }
    session.type(key);
    std::optional<testsupport::PtyExit> ended = session.waitExit();
    if (!ended) ADD_FAILURE() << "the tool did not end: " << session.output();
    return ended;
}

void expectTerminalRestored(const PtySession& session) {
    EXPECT_TRUE(testsupport::sameTerminalSettings(session.initialSettings(), session.currentSettings()));
}

TEST(SetupTool, DrawsTheChoiceThenSavesConfirmsAndEndsOnAClearedScreen) {
    SetupDir dir;
    dir.write("levnum", kOldContent);
    PtySession session(setupIn(dir.path()));
    ASSERT_TRUE(session.readUntil(promptShown)) << session.output();
    session.readFor(100ms);  // nothing more may come while the tool waits

    const TerminalScreen prompt = screenOf(session.output());
    const std::map<int, std::string> expectedRows = {{2, kTitle}, {10, kPrompt}, {12, kSoundLine}, {13, kSilentLine}};
    for (int row = 1; row <= prompt.rows(); ++row) {
        const auto it = expectedRows.find(row);
        EXPECT_EQ(prompt.rowText(row), it == expectedRows.end() ? "" : it->second) << "row " << row;
        expectRowColours(prompt, row, testsupport::kAnsiLightGrey, testsupport::kAnsiBlue);
    }
    EXPECT_EQ(prompt.cell(12, 18).text, "[");
    EXPECT_EQ(prompt.cell(13, 18).text, "[");
    EXPECT_EQ(prompt.cursorRow(), 14);
    EXPECT_EQ(prompt.cursorColumn(), 1);
    EXPECT_EQ(readFileBytes(dir / "levnum"), kOldContent) << "nothing is written before the choice";

    const auto keyTime = Clock::now();
    session.type("1");
    ASSERT_TRUE(session.readUntil([](const std::string& out) { return screenOf(out).rowText(14) == kSaved; }))
        << session.output();
    EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('1'));
    ASSERT_TRUE(session.readUntil(noticeShown)) << session.output();
    const auto noticeTime = Clock::now();
    EXPECT_GE(noticeTime - keyTime, 300ms) << "the confirmation stays alone for 300 ms";

    const TerminalScreen notice = screenOf(session.output());
    EXPECT_EQ(notice.rowText(13), kSilentLine) << "the key itself is not shown";
    for (int row = 15; row <= 17; ++row) EXPECT_EQ(notice.rowText(row), "") << "row " << row;
    expectRowColours(notice, 18, testsupport::kAnsiLightBlue, testsupport::kAnsiBlue);
    EXPECT_EQ(notice.cursorRow(), 19);

    const auto ended = session.waitExit();
    ASSERT_TRUE(ended);
    EXPECT_GE(Clock::now() - keyTime, 1300ms);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, 0);

    const TerminalScreen last = screenOf(session.output());
    for (int row = 1; row <= last.rows(); ++row) {
        EXPECT_EQ(last.rowText(row), "") << "row " << row;
        expectRowColours(last, row, testsupport::kAnsiLightGrey, testsupport::kAnsiBlack);
    }
    EXPECT_EQ(last.cursorRow(), 1);
    EXPECT_EQ(last.cursorColumn(), 1);
    EXPECT_EQ(last.fg(), testsupport::kAnsiDefault) << "colours are handed back to the terminal";
    EXPECT_EQ(last.bg(), testsupport::kAnsiDefault);
    EXPECT_TRUE(last.unknownSequences().empty()) << last.unknownSequences().front();
    EXPECT_TRUE(last.privateModes().empty()) << "no alternate screen, no mode changes";
    expectTerminalRestored(session);
}

TEST(SetupTool, WritesTheSevenBytesOfTheChoice) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;  // files in the directory at start
        char key;
        std::map<std::string, std::string> after;  // their content at the end
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"0 without a settings file", {}, '0', {{"levnum", settingsFor('0')}}, {}},
        {"0 over a short file", {{"levnum", "1"}}, '0', {{"levnum", settingsFor('0')}}, {}},
        {"1 over an empty file", {{"levnum", ""}}, '1', {{"levnum", settingsFor('1')}}, {}},
        // The game finds its files without regard to case.
        {"upper-case name", {{"LEVNUM", kOldContent}}, '0', {{"LEVNUM", settingsFor('0')}}, {"levnum"}},
        {"exact name wins",
         {{"LEVNUM", kOldContent}, {"levnum", kOldContent}},
         '1',
         {{"LEVNUM", kOldContent}, {"levnum", settingsFor('1')}},
         {}},
        {"first spelling in byte order wins",
         {{"Levnum", kOldContent}, {"LEVNUM", kOldContent}},
         '1',
         {{"Levnum", kOldContent}, {"LEVNUM", settingsFor('1')}},
         {"levnum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDir dir;
        for (const auto& [name, bytes] : c.before) dir.write(name, bytes);
        PtySession session(setupIn(dir.path()));
        const auto ended = answerPrompt(session, std::string(1, c.key));
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->code, 0);
        for (const auto& [name, bytes] : c.after) EXPECT_EQ(readFileBytes(dir / name), bytes) << name;
        for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name;
        EXPECT_EQ(gameSettings(dir.path()), settingsFor(c.key));
    }
}

TEST(SetupTool, IgnoresEveryOtherKeyAndWholeEscapeSequences) {
    SetupDir dir;
    PtySession session(setupIn(dir.path()));
    ASSERT_TRUE(session.readUntil(promptShown)) << session.output();
    session.readFor(50ms);
    const std::string promptOutput = session.output();

    const char* ignored[] = {
        "a",
        "Z",
        " ",
        "\r",
        "\t",
        "2",
        "3",
        "4",
        "5",
        "6",
        "7",
        "8",
        "9",
        "\x1b",  // Escape alone
        "\x1bOP",
        "\x1b[11~",
        "\x1b[[A",  // F1: xterm, vt220, Linux console
        "\x1b[A",
        "\x1b[B",
        "\x1b[C",
        "\x1b[D",
        "\x1b[1;5A",
        "\x1b[20~",
        "\x1b[21~",
        "\x1b[10;1R",  // F9, F10, digits inside a sequence
        "\x1b"         // NOLINT(bugprone-suspicious-missing-comma): the digit apart from the hex escape
        "1",
        "\x1b"
        "0",
        "\x1b\x1b[A",  // Alt+1, Alt+0, Alt+Up
        "\x1a",
        "\x1c",
        "\x13",
        "\x04",      // Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+D
        "\xc3\xa4",  // a non-ASCII letter
    };
    for (const char* key : ignored) {
        session.type(key);
        session.readFor(60ms);  // each key on its own, as a user types them
    }
    EXPECT_TRUE(session.running());
    EXPECT_EQ(session.output(), promptOutput) << "no output for an ignored key";
    EXPECT_FALSE(fs::exists(dir / "levnum"));

    session.type("0");
    const auto ended = session.waitExit();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, 0);
    EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('0'));
}

// The whole line: the program writes the text and its line end apart, and a
// Ctrl+C typed between the two is acted on at the line end, before the wait.
bool savedShown(const std::string& output) {
    const TerminalScreen screen = screenOf(output);
    return screen.rowText(14) == kSaved && screen.cursorRow() == 15;
}

// The break request is acted on at the next key read or output: the waits
// after the confirmation and after the notice run out first.
TEST(SetupTool, CtrlCEndsWithCodeOfBreakWithoutClearing) {
    // What the program shows once the wait that Ctrl+C is meant for is over.
    using AfterTheWait = std::function<bool(const std::string& output, const testsupport::PtyExit& end)>;
    const AfterTheWait notWaiting;
    const AfterTheWait noticeCame = [](const std::string& out, const testsupport::PtyExit&) {
        return noticeShown(out);
    };
    const AfterTheWait endedUnbroken = [](const std::string&, const testsupport::PtyExit& end) {
        return end.exited && end.code == 0;
    };
    struct Case {
        const char* name;
        const char* keysBefore;                               // typed before Ctrl+C
        std::function<bool(const std::string&)> shownBefore;  // waited for before Ctrl+C
        const char* withBreak;                                // typed together with Ctrl+C
        int markRow;
        std::string levnumAfter;
        // At least this long from typing keysBefore to the end: the waits
        // that key starts, whenever Ctrl+C comes within them.
        std::chrono::milliseconds waits;
        const AfterTheWait& waitOver;
    };
    const Case cases[] = {
        {"at the prompt", "", promptShown, "\x03", 14, kOldContent, 0ms, notWaiting},
        {"at the prompt, keys after it dropped", "", promptShown,
         "\x03"
         "1",
         14, kOldContent, 0ms, notWaiting},
        {"while the confirmation shows", "1", savedShown, "\x03", 15, settingsFor('1'), 300ms, noticeCame},
        {"while the notice shows", "1", noticeShown, "\x03", 19, settingsFor('1'), 1300ms, endedUnbroken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A busy machine may let the test see a screen so late that the
        // program has finished that wait before Ctrl+C comes: the program's
        // output tells, and only then is the case tried again.
        for (int attempt = 1;; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            SetupDir dir;
            dir.write("levnum", kOldContent);
            PtySession session(setupIn(dir.path()));
            ASSERT_TRUE(session.readUntil(promptShown)) << session.output();
            const auto typedAt = Clock::now();
            session.type(c.keysBefore);
            ASSERT_TRUE(session.readUntil(c.shownBefore)) << session.output();
            session.type(c.withBreak);
            const auto ended = session.waitExit();
            ASSERT_TRUE(ended);
            if (c.waitOver && c.waitOver(session.output(), *ended)) {
                ASSERT_LT(attempt, 5) << "Ctrl+C came after the wait in every attempt";
                continue;
            }
            EXPECT_GE(Clock::now() - typedAt, c.waits) << "the wait is not cut short";
            EXPECT_TRUE(ended->exited);
            EXPECT_EQ(ended->code, 255);

            const TerminalScreen screen = screenOf(session.output());
            EXPECT_EQ(screen.rowText(c.markRow), "^C");
            const int colourOfMark = c.markRow == 19 ? testsupport::kAnsiLightBlue : testsupport::kAnsiLightGrey;
            EXPECT_EQ(screen.cell(c.markRow, 1).fg, colourOfMark);
            EXPECT_EQ(screen.cell(c.markRow, 1).bg, testsupport::kAnsiBlue);
            EXPECT_EQ(screen.cursorRow(), c.markRow + 1);
            EXPECT_EQ(screen.rowText(2), kTitle) << "the screen is not cleared";
            if (c.markRow < 18) {
                EXPECT_EQ(screen.rowText(18), "") << "no notice after the break";
            }
            EXPECT_EQ(readFileBytes(dir / "levnum"), c.levnumAfter);
            expectTerminalRestored(session);
            break;
        }
    }
}

struct FailureCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> prefix;  // run the tool through this
    int code;
    const char* levnumAfter;  // nullptr: no regular file "levnum" at the end
    // Where the test finds "levnum" afterwards (a copy when it lived in a
    // mount only the tool saw).
    const char* resultFile = "levnum";
};

// The tool stops at the failed step with one message line naming the
// number, keeps the screen, and shows neither confirmation nor notice.
// The old "levnum" stays exactly as it was, and no temporary file is left.
void expectFailure(const FailureCase& c) {
    SCOPED_TRACE(c.name);
    SetupDir dir;
    c.prepare(dir);
    PtySession session(setupIn(dir.path(), c.prefix));
    const auto ended = answerPrompt(session, "1");
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exited);
    EXPECT_EQ(ended->code, c.code);

    const TerminalScreen screen = screenOf(session.output());
    const std::string message = screen.rowText(14);
    EXPECT_NE(message.find("Fehler " + std::to_string(c.code)), std::string::npos) << message;
    EXPECT_EQ(screen.rowText(15), "") << "one line";
    EXPECT_EQ(session.output().find(kSaved), std::string::npos);
    EXPECT_EQ(screen.rowText(18), "") << "no notice";
    EXPECT_EQ(screen.rowText(2), kTitle) << "the screen keeps its contents";
    EXPECT_EQ(screen.cell(14, 1).bg, testsupport::kAnsiBlue);
    expectTerminalRestored(session);

    fs::permissions(dir.path(), fs::perms(0755));
    const auto levnum = fs::symlink_status(dir / c.resultFile);
    if (c.levnumAfter == nullptr) {
        EXPECT_FALSE(fs::is_regular_file(levnum));
    } else {
        EXPECT_TRUE(fs::is_regular_file(levnum));
        EXPECT_EQ(readFileBytes(dir / c.resultFile), c.levnumAfter);
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".levnum"), std::string::npos) << entry.path();
}

TEST(SetupTool, AccessDeniedStopsWithErrorFive) {
    const auto prefix = unprivilegedPrefix();
    if (!prefix) GTEST_SKIP() << "neither setpriv nor runuser is installed: cannot run as an unprivileged user";
    const FailureCase cases[] = {
        {"read-only file",
         [](const TempDir& d) {
             fs::permissions(d.path(), fs::perms(0777));
             fs::permissions(d.write("levnum", kOldContent), fs::perms(0444));
         },
         *prefix, 5, kOldContent},
        // Read-only is the file's attribute, which binds root as well.
        {"read-only file, whoever runs the tests",
         [](const TempDir& d) { fs::permissions(d.write("levnum", kOldContent), fs::perms(0444)); },
         {},
         5,
         kOldContent},
        {"read-only upper-case file, whoever runs the tests",
         [](const TempDir& d) { fs::permissions(d.write("LEVNUM", kOldContent), fs::perms(0400)); },
         {},
         5,
         kOldContent,
         "LEVNUM"},
        {"directory not writable", [](const TempDir& d) { fs::permissions(d.path(), fs::perms(0555)); }, *prefix, 5,
         nullptr},
        // The file may be rewritten in place, but a link is not followed.
        {"directory not writable, levnum a link to a writable file",
         [](const TempDir& d) {
             fs::permissions(d.write("target", kOldContent), fs::perms(0666));
             fs::create_symlink("target", d / "levnum");
             fs::permissions(d.path(), fs::perms(0555));
         },
         *prefix, 5, kOldContent, "target"},
    };
    for (const auto& c : cases) expectFailure(c);
}

// A command prefix that runs the tool in a directory "full" holding a
// 16 KiB memory file system filled to the last byte, with "levnum" in it;
// the content of "levnum" afterwards is copied to "after" outside it.
std::optional<std::vector<std::string>> fullDiskPrefix() {
    const char* unshare = geteuid() == 0 ? "-m" : "-rm";
    if (testsupport::runProgram({"unshare", unshare, "true"}, ".").exitCode != 0) return std::nullopt;
    return std::vector<std::string>{
        "unshare", unshare, "sh", "-c",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one shell command, two lines
        "mount -t tmpfs -o size=16k tmpfs full && cd full && cp ../levnum . && (cat /dev/zero > fill) 2>/dev/null;"
        " \"$0\" \"$@\"; rc=$?; cat levnum > ../after; exit $rc"};
}

TEST(SetupTool, OtherFailedFileStepsStopWithTheirErrorNumber) {
    std::vector<FailureCase> cases = {
        {"name taken by a directory", [](const TempDir& d) { fs::create_directory(d / "levnum"); }, {}, 5, nullptr},
        {"file size limit",
         [](const TempDir& d) { d.write("levnum", kOldContent); },
         {"sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\""},
         101,
         kOldContent},
    };
    const auto fullDisk = fullDiskPrefix();
    if (fullDisk) {
        cases.push_back({"disk full",
                         [](const TempDir& d) {
                             d.write("levnum", kOldContent);
                             fs::create_directory(d / "full");
                         },
                         *fullDisk, 101, kOldContent, "after"});
    }
    for (const auto& c : cases) expectFailure(c);
    // The other cases have run; the skip says which one could not.
    if (!fullDisk) GTEST_SKIP() << "unshare cannot make a mount namespace here: the full-disk case did not run";
}

// A link named "levnum" is replaced by a regular file; what it points to
// is never written or created.
TEST(SetupTool, ReplacesALinkAndLeavesItsTarget) {
    struct Case {
        const char* name = nullptr;
        const char* linkTarget = nullptr;
        std::optional<std::string> targetBefore;  // nothing: the link dangles
    };
    const Case cases[] = {
        {"link to a file", "target", "precious\r\n"},
        {"dangling link", "target", std::nullopt},
        {"link to a device that takes nothing", "/dev/full", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDir dir;
        if (c.targetBefore) dir.write(c.linkTarget, *c.targetBefore);
        fs::create_symlink(c.linkTarget, dir / "levnum");
        PtySession session(setupIn(dir.path()));
        const auto ended = answerPrompt(session, "0");
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->code, 0) << session.output();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "levnum")));
        EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('0'));
        const fs::path target = dir.path() / c.linkTarget;
        if (c.targetBefore) {
            EXPECT_EQ(readFileBytes(target), *c.targetBefore);
        } else if (fs::path(c.linkTarget).is_relative()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "a dangling link's target is not created";
        }
    }
}

TEST(SetupTool, NewFileHasTheModeOfTheUmask) {
    struct Case {
        const char* umask;
        fs::perms mode;
    };
    for (const Case& c : {Case{"022", fs::perms(0644)}, Case{"077", fs::perms(0600)}}) {
        SCOPED_TRACE(c.umask);
        SetupDir dir;
        fs::permissions(dir.write("levnum", kOldContent), fs::perms(0666));
        const auto run = testsupport::runProgram(
            {"sh", "-c", std::string("umask ") + c.umask + " && exec \"$0\" \"$@\"", kSetup}, dir.path(), "1");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(fs::status(dir / "levnum").permissions(), c.mode);
        EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('1'));
    }
}

// Where no new file can be made beside it, the writable file is rewritten.
TEST(SetupTool, RewritesInPlaceWhenTheDirectoryIsNotWritable) {
    const auto prefix = unprivilegedPrefix();
    if (!prefix) GTEST_SKIP() << "neither setpriv nor runuser is installed: cannot run as an unprivileged user";
    SetupDir dir;
    fs::permissions(dir.write("levnum", kOldContent), fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    PtySession session(setupIn(dir.path(), *prefix));
    const auto ended = answerPrompt(session, "1");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->code, 0) << session.output();
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('1'));
}

// Starts the tool with its choice waiting on its input, kills it after the
// delay, and returns once it is gone.
void startAndKill(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& input,
                  std::chrono::microseconds delay) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (in < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// When to kill the next run, so that most kills land around the moment
// the tool writes, wherever that is on this machine and under this load:
// later after a kill that came before the write, earlier after one that
// came after it. The step halves when the direction turns and doubles when
// it keeps on, so the moment is found fast and then followed closely.
class KillMoment {
public:
    std::chrono::microseconds delay() const { return delay_; }
    void record(bool tooEarly) {
        if (tooEarly == lastTooEarly_) {
            if (++sameWay_ >= 2) step_ = std::min(step_ * 2, kLongestStep);
        } else {
            step_ = std::max(step_ / 2, kShortestStep);
            sameWay_ = 0;
        }
        lastTooEarly_ = tooEarly;
        delay_ = tooEarly ? std::min(delay_ + step_, kLatest) : std::max(delay_ - step_, kEarliest);
    }

private:
    static constexpr std::chrono::microseconds kShortestStep{10};
    static constexpr std::chrono::microseconds kLongestStep{50'000};
    static constexpr std::chrono::microseconds kEarliest{0};
    static constexpr std::chrono::microseconds kLatest{1'000'000};
    std::chrono::microseconds delay_{2000};
    std::chrono::microseconds step_{500};
    bool lastTooEarly_ = true;
    int sameWay_ = 0;
};

// A kill at any moment of a run leaves the old settings or the new ones,
// whichever way the tool writes. The temporary files killed runs leave in a
// writable directory are gone after the next run that ends.
TEST(SetupTool, KilledAtAnyMomentLeavesTheOldOrTheNewSettings) {
    const auto prefix = unprivilegedPrefix();
    if (!prefix) GTEST_SKIP() << "neither setpriv nor runuser is installed: cannot run as an unprivileged user";
    struct Case {
        const char* name;
        fs::perms dirMode;  // 0555: the file is rewritten in place
        int kills;
    };
    const Case cases[] = {{"rewritten in place", fs::perms(0555), 500}, {"renamed over", fs::perms(0777), 200}};
    const std::string before = settingsFor('0');
    const std::string after = settingsFor('1');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDir dir;
        TempDir inputs;
        const fs::path input = inputs.write("input", "1");
        fs::permissions(inputs.path(), fs::perms(0755));
        const fs::path levnum = dir.write("levnum", before);
        fs::permissions(levnum, fs::perms(0666));
        fs::permissions(dir.path(), c.dirMode);
        std::vector<std::string> argv = *prefix;
        argv.push_back(kSetup);
        argv = testsupport::emulated(argv);
        KillMoment moment;
        int oldSeen = 0;
        int newSeen = 0;
        for (int i = 0; i < c.kills; ++i) {
            fs::permissions(levnum, fs::perms(0666));
            {
                std::ofstream reset(levnum, std::ios::binary | std::ios::trunc);
                reset << before;
            }
            const auto delay = moment.delay();
            startAndKill(argv, dir.path(), input, delay + std::chrono::microseconds(i % 7 * 10));
            const std::string bytes = readFileBytes(levnum);
            ASSERT_TRUE(bytes == before || bytes == after)
                << "kill " << i << " after " << delay.count() << " us left " << testing::PrintToString(bytes);
            const bool tooEarly = bytes == before;
            ++(tooEarly ? oldSeen : newSeen);
            moment.record(tooEarly);
        }
        EXPECT_GT(oldSeen, 0) << "no kill came before the write";
        EXPECT_GT(newSeen, 0) << "no kill came after the write";

        PtySession session(setupIn(dir.path(), *prefix));
        const auto ended = answerPrompt(session, "1");
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->code, 0) << session.output();
        EXPECT_EQ(readFileBytes(levnum), after);
        fs::permissions(dir.path(), fs::perms(0755));
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename(), "levnum") << "left behind";
    }
}

// A temporary file of a process that is gone is removed; one of a run
// still under way, and any name not of the tool's making, stay.
TEST(SetupTool, RemovesOnlyTheTemporaryFilesOfRunsThatAreGone) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    int status = 0;
    waitpid(gone, &status, 0);
    const std::string goneName = ".levnum." + std::to_string(gone);
    const std::string aliveName = ".levnum." + std::to_string(getpid());
    SetupDir dir;
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {goneName + ".0", false},
        {goneName + ".17", false},
        {aliveName + ".0", true},
        {".levnum.notes", true},
        {goneName + ".x", true},
        {goneName, true},
        {".LEVNUM." + std::to_string(gone) + ".0", true},
    };
    for (const auto& f : files) dir.write(f.name, "22\r\n");
    const auto run = testsupport::runProgram({kSetup}, dir.path(), "0");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('0'));
    for (const auto& f : files) EXPECT_EQ(fs::exists(dir / f.name), f.stays) << f.name;
}

TEST(SetupTool, ReadsTheChoiceFromInputThatIsNoTerminal) {
    struct Case {
        const char* name;
        std::string input;
        int code;
        std::string levnumAfter;
    };
    const Case cases[] = {
        {"a 1 after ignored keys",
         "x\x1b[21~\x1b"
         "0"
         "1",
         0, settingsFor('1')},
        {"a plain 0", "0", 0, settingsFor('0')},
        {"end of input before a choice", "ab9\x1b[A", 1, kOldContent},
        {"empty input", "", 1, kOldContent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDir dir;
        dir.write("levnum", kOldContent);
        dir.write("input", c.input);
        PtyOptions options = setupIn(dir.path(), {"sh", "-c", "cat input | exec \"$0\" \"$@\""});
        PtySession session(options);
        const auto ended = session.waitExit();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(ended->exited);
        EXPECT_EQ(ended->code, c.code);
        EXPECT_EQ(readFileBytes(dir / "levnum"), c.levnumAfter);
        const TerminalScreen screen = screenOf(session.output());
        if (c.code == 1) {
            EXPECT_NE(screen.rowText(14).find("Eingabe zu Ende"), std::string::npos) << screen.rowText(14);
            EXPECT_EQ(screen.rowText(2), kTitle);
        } else {
            EXPECT_EQ(screen.rowText(1), "") << "ends on the cleared screen";
        }
    }
}

// With a standard descriptor closed the input counts as ended at once;
// nothing the tool opens itself stands in for the closed descriptor.
TEST(SetupTool, ClosedStandardDescriptorsEndTheInput) {
    struct Case {
        const char* name;
        const char* redirections;
        bool screenShown;
    };
    const Case cases[] = {
        {"input closed", "<&-", true},
        {"input and output closed", "<&- >&-", false},
        {"every standard descriptor closed", "<&- >&- 2>&-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDir dir;
        dir.write("levnum", kOldContent);
        PtySession session(setupIn(dir.path(), {"sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirections}));
        const auto ended = session.waitExit(5s);
        ASSERT_TRUE(ended) << "still running";
        EXPECT_TRUE(ended->exited);
        EXPECT_EQ(ended->code, 1);
        EXPECT_EQ(readFileBytes(dir / "levnum"), kOldContent);
        const TerminalScreen screen = screenOf(session.output());
        if (c.screenShown) {
            EXPECT_NE(screen.rowText(14).find("Eingabe zu Ende"), std::string::npos) << screen.rowText(14);
        } else {
            EXPECT_EQ(session.output(), "") << "nothing reaches a terminal the output was taken from";
        }
    }
}

TEST(SetupTool, WritesUmlautsInTheEncodingOfTheLocale) {
    struct Case {
        const char* locale;
        const char* promptBytes;
    };
    const Case cases[] = {
        {"C.UTF-8", "Sound-Setup (bitte ausw\xc3\xa4hlen):"},
        {"C", "Sound-Setup (bitte auswaehlen):"},  // ASCII: spelt out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SetupDir dir;
        PtyOptions options = setupIn(dir.path(), {"sh", "-c", "exec \"$0\" \"$@\" < /dev/null"});
        options.env.push_back(std::string("LC_ALL=") + c.locale);
        PtySession session(options);
        const auto ended = session.waitExit();
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->code, 1);
        EXPECT_NE(session.output().find(c.promptBytes), std::string::npos) << session.output();
    }
}

TEST(SetupTool, SignalThatEndsItPutsTheTerminalBack) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        SetupDir dir;
        PtySession session(setupIn(dir.path()));
        ASSERT_TRUE(session.readUntil(promptShown)) << session.output();
        EXPECT_FALSE(testsupport::sameTerminalSettings(session.initialSettings(), session.currentSettings()))
            << "the tool reads single keys without echo";
        kill(session.pid(), sig);
        const auto ended = session.waitExit();
        ASSERT_TRUE(ended);
        EXPECT_FALSE(ended->exited);
        EXPECT_EQ(ended->code, sig);
        expectTerminalRestored(session);
        EXPECT_EQ(screenOf(session.output()).bg(), testsupport::kAnsiDefault);
        EXPECT_FALSE(fs::exists(dir / "levnum"));
    }
}

// A private tmux server, gone with the object.
class TmuxServer {
public:
    explicit TmuxServer(const fs::path& cwd) : cwd_(cwd), socket_("qr-setup-test-" + std::to_string(getpid())) {}
    ~TmuxServer() { run({"kill-server"}); }
    // One object ends the server it names.
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;
    TmuxServer(TmuxServer&&) = delete;
    TmuxServer& operator=(TmuxServer&&) = delete;
    testsupport::RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return testsupport::runProgram(args, cwd_);
    }
    // The pane as a terminal model; tmux leaves out blank cells' colours.
    TerminalScreen capture() const {
        std::string lines = run({"capture-pane", "-p", "-e"}).out;
        std::string bytes;
        for (const char ch : lines) bytes += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        TerminalScreen screen(26, 80);  // room for the line end after row 25
        screen.feed(bytes);
        return screen;
    }
    std::string cursor() const { return run({"display-message", "-p", "#{cursor_x},#{cursor_y}"}).out; }

private:
    fs::path cwd_;
    std::string socket_;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(SetupTool, LooksRightInTmux) {
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
    SetupDir dir;
    TempDir tools;  // tmux's shell starts the tool by its path
    const std::string setup = testsupport::startablePath(kSetup, tools.path()).string();
    TmuxServer tmux(dir.path());
    const auto started = tmux.run(
        {"new-session", "-d", "-x", "80", "-y", "25", "-e", "LC_ALL=C.UTF-8", setup + "; echo $? > rc; sleep 60"});
    ASSERT_EQ(started.exitCode, 0) << started.err;
    ASSERT_TRUE(waitFor([&] { return tmux.capture().rowText(13) == kSilentLine; }));

    const TerminalScreen prompt = tmux.capture();
    for (const auto& [row, text] : std::map<int, std::string>{{2, kTitle}, {10, kPrompt}, {12, kSoundLine}}) {
        EXPECT_EQ(prompt.rowText(row), text) << "row " << row;
        expectTextColours(prompt, row, testsupport::kAnsiLightGrey, testsupport::kAnsiBlue);
    }
    EXPECT_EQ(prompt.rowText(1), "");
    EXPECT_EQ(tmux.cursor(), "0,13\n");

    tmux.run({"send-keys", "Left", "F1", "Escape", "a", "1"});
    ASSERT_TRUE(waitFor([&] { return !tmux.capture().rowText(18).empty(); }));
    const TerminalScreen notice = tmux.capture();
    EXPECT_EQ(notice.rowText(14), kSaved);
    expectTextColours(notice, 18, testsupport::kAnsiLightBlue, testsupport::kAnsiBlue);

    ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "rc"); }));
    EXPECT_EQ(readFileBytes(dir / "rc"), "0\n");
    EXPECT_EQ(readFileBytes(dir / "levnum"), settingsFor('1'));
    const TerminalScreen last = tmux.capture();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(last.rowText(row), "") << "row " << row;
    EXPECT_EQ(tmux.cursor(), "0,0\n");
}

// The game reads what the tool wrote: with 0 the start jingle stays silent.
TEST(SetupTool, GameHonoursTheChoice) {
    struct Case {
        const char* input;
        const char* levnumBefore;
        bool jingle;
    };
    const Case cases[] = {
        {"0", "22\r\n1\r\n", false},
        {"1", "22\r\n0\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        testsupport::GameDir dir(c.levnumBefore);
        const auto setupRun = testsupport::runProgram({kSetup}, dir.path(), c.input);
        ASSERT_EQ(setupRun.exitCode, 0) << setupRun.out;
        const auto game = testsupport::runScripted(dir.path(), "wait 3000\n", 4);
        const auto plays = testsupport::opsStartingWith(testsupport::parseTrace(game.trace), "play ");
        EXPECT_EQ(!plays.empty(), c.jingle) << game.trace;
        EXPECT_EQ(!game.tones.empty(), c.jingle);
    }
}

}  // namespace
