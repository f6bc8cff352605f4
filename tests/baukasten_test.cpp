// The level editor as a level maker uses it, through werkzeug run: whole
// edits from opening to saving, the verdict after each step, undo and redo,
// play in place against the game itself, refused saves and new levels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/as_nobody.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/werkzeug/run_script.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// A game directory holding the shipped pictures, the first `levels` shipped
// levels and `levnum` as given.
class EditorDir : public TempDir {
public:
    explicit EditorDir(const std::string& levnum, int levels = 22) {
        for (const auto& entry : fs::directory_iterator(QR_DATA_DIR)) {
            const std::string name = entry.path().filename().string();
            const bool level = name.size() > 1 && name[0] == 'l' && std::isdigit(static_cast<unsigned char>(name[1]));
            if (level && std::stoi(name.substr(1)) > levels) continue;
            if (name == "levnum") continue;
            fs::copy_file(entry.path(), path() / name);
        }
        write("levnum", levnum);
    }
};

struct EditorRun {
    RunResult result;
    std::string trace;
};

// The editor headless in dir, the trace without its time stamps.
EditorRun runEditor(const fs::path& dir, const std::string& script, const std::vector<std::string>& prefix = {}) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);
    const fs::path scriptFile = out / "script.txt";
    { std::ofstream(scriptFile, std::ios::binary) << script; }
    std::vector<std::string> argv = prefix;
    const std::vector<std::string> run{
        QR_WERKZEUG,  "run",      "--program",         "baukasten", "--dir",
        dir.string(), "--script", scriptFile.string(), "--trace",   (out / "trace").string(),
        "--limit",    "3600"};
    argv.insert(argv.end(), run.begin(), run.end());
    EditorRun r{runProgram(argv, dir), {}};
    std::istringstream in(readFileBytes(out / "trace"));
    for (std::string line; std::getline(in, line);) r.trace += line.substr(line.find(' ') + 1) + "\n";
    return r;
}

std::vector<std::string> linesStartingWith(const std::string& trace, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The level file of 8 rows of 14 codes, as werkzeug level make writes it.
std::string levelText(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += ' ';
            text += row[i];
        }
        text += "\r\n";
    }
    return text;
}

// Drawn on the new level 3 past a level count of 2: a box and its target
// in row 2, a wall across row 5, a blank cell.
const std::vector<std::string> kDrawn = {
    "22222222222222", "20030400000002", "20000000000002", "20000000000002",
    "20222222000002", "20000000000002", "20000000000012", "22222222222222",
};

const char* const kToNewLevel = "wait 100\nkey PageDown\nwait 100\nkey PageDown\nwait 100\n";

const char* const kDrawByKeys =
    "key Right Right 3 Right Right 4\nwait 100\n"
    "key Down Down Down Left Left Left 2 Right 2 Right 2\nwait 100\n"
    "key Right 2 Right 2 Right 2\nwait 100\n"
    "key Down Down Right Right Right Right Right 1\n"
    "wait 100\n";

// The same by the pointer: tiles chosen in the strip, cells clicked, a
// wall dragged along its row, a wall put and taken away again with the
// right button.
const char* const kDrawByPointer =
    "click 212 423\nclick 185 105\n"
    "click 260 423\nclick 265 105\n"
    "click 164 423\ndrag 145 225 345 225\n"
    "click 425 145\nclick 425 145 right\n"
    "click 116 423\nclick 545 305\n"
    "wait 100\n";

TEST(Baukasten, DrawsANewLevelByKeysAndByPointerAndSavesItInTheLevelFormat) {
    for (const char* drawing : {kDrawByKeys, kDrawByPointer}) {
        SCOPED_TRACE(drawing == kDrawByKeys ? "keys" : "pointer");
        EditorDir dir("2\r\n0\r\n", 2);
        const EditorRun r =
            runEditor(dir.path(), std::string(kToNewLevel) + drawing + "key F2\nwait 100\nkey Escape\n");
        EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
        EXPECT_EQ(readFileBytes(dir / "l3"), levelText(kDrawn));
        EXPECT_EQ(linesStartingWith(r.trace, "saved"), std::vector<std::string>{"saved l3"});
        EXPECT_EQ(linesStartingWith(r.trace, "verdict").back(), "verdict solvable 3 2");
        // Saved, so Escape leaves at once; the level count is the launcher's.
        EXPECT_EQ(linesStartingWith(r.trace, "exit"), std::vector<std::string>{"exit 0"});
        EXPECT_EQ(readFileBytes(dir / "levnum"), "2\r\n0\r\n");
        EXPECT_TRUE(has(r.trace, "Das Spiel endet nach Level 2 (levnum): Level 3 erreicht es nicht.")) << r.trace;
    }
}

TEST(Baukasten, TheVerdictFollowsEveryStep) {
    EditorDir dir("2\r\n0\r\n", 2);
    const std::string script = std::string(kToNewLevel) +
                               "key Right Right 3\nwait 100\n"                         // a box, no target
                               "key Right Right 4\nwait 100\n"                         // three moves, two pushes
                               "key Left Left Left Left Left Down Down 0\nwait 100\n"  // a gap in the wall
                               "key Ctrl+Z\nwait 100\n"
                               "key Right Right Right Right Right Right Right Right Right Right Right Right\n"
                               "wait 100\nkey Down Down Down 3\nwait 100\n"  // a second box, in a corner
                               "key Ctrl+Z\nwait 100\nkey Ctrl+Y\nwait 100\n"
                               "key Escape\nwait 100\nkey J\n";
    const EditorRun r = runEditor(dir.path(), script);
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    // l1 and l2 as the README's table has them, then the new level's steps.
    const std::vector<std::string> expected = {
        "verdict solvable 10 8", "verdict solvable 14 8", "verdict solvable 0 0", "verdict unsolvable",
        "verdict solvable 3 2",  "verdict undecided",     "verdict solvable 3 2", "verdict unsolvable",
        "verdict solvable 3 2",  "verdict unsolvable",
    };
    EXPECT_EQ(linesStartingWith(r.trace, "verdict"), expected);
    EXPECT_TRUE(has(r.trace, "nicht geschlossen"));
    EXPECT_TRUE(has(r.trace, "print \"unl\x94sbar"));
    EXPECT_TRUE(has(r.trace,
                    "print \"l\x94sbar: 3 Z\x81ge, 2 Sch\x81"
                    "be"));
    EXPECT_FALSE(fs::exists(dir / "l3"));  // left without saving
}

TEST(Baukasten, UndoAndRedoGoBackToTheExactBoards) {
    // Edits by keys and a drag (one step), all undone and saved; then a
    // second run makes the same edits, undoes and redoes them, and saves.
    const std::string edits = "wait 100\nkey Right 3 Down 4 Down 2\nclick 164 423\ndrag 105 305 385 305\nwait 100\n";
    EditorDir undone("22\r\n0\r\n");
    const std::string original = readFileBytes(undone / "l1");
    const EditorRun a =
        runEditor(undone.path(), edits + "key Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Z\nwait 100\nkey F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(a.result.exitCode, 0) << a.result.err;
    EXPECT_EQ(readFileBytes(undone / "l1"), original);
    // Back at the board as opened: nothing asks before leaving.
    EXPECT_FALSE(has(a.trace, "verwerfen"));

    EditorDir edited("22\r\n0\r\n");
    runEditor(edited.path(), edits + "key F2\nwait 100\nkey Escape\n");
    const std::string afterEdits = readFileBytes(edited / "l1");
    ASSERT_NE(afterEdits, original);

    EditorDir redone("22\r\n0\r\n");
    const EditorRun c =
        runEditor(redone.path(), edits +
                                     "key Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Y Ctrl+Y Ctrl+Y Ctrl+Y\nwait 100\n"
                                     "key F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(c.result.exitCode, 0) << c.result.err;
    EXPECT_EQ(readFileBytes(redone / "l1"), afterEdits);

    // One undo takes the whole drag back, and only it.
    EditorDir dragged("22\r\n0\r\n");
    runEditor(dragged.path(), edits + "key Ctrl+Z F2\nwait 100\nkey Escape\nwait 100\nkey J\n");
    EditorDir keysOnly("22\r\n0\r\n");
    runEditor(keysOnly.path(), "wait 100\nkey Right 3 Down 4 Down 2\nwait 100\nkey F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(readFileBytes(dragged / "l1"), readFileBytes(keysOnly / "l1"));
}

// The lines from the level tune to the level end's clearing of the screen:
// everything the play loop drew, played and read.
std::string playedLevel(const std::string& trace) {
    const size_t from = trace.find("play \"T120L64MSO2E.A.>D.G.>C.F.B.\"");
    if (from == std::string::npos) return {};
    const size_t to = trace.find("clearScreen\n", from);
    return trace.substr(from, to == std::string::npos ? std::string::npos : to + 12 - from);
}

TEST(Baukasten, PlayInPlaceIsTheGamePlayingTheSavedLevel) {
    // l1 drawn on (a wall behind its target, which keeps its solution),
    // proven, saved and played in place with sound on; then the game plays
    // the saved file with the same keys.
    EditorDir dir("22\r\n1\r\n");
    std::string moves;
    for (const char* key : {"Right", "Down", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right"})
        moves += std::string("key ") + key + "\nwait 300\n";
    const EditorRun e = runEditor(dir.path(),
                                  "wait 100\nkey Right Right Right Right Right Right Right Right Right Right Right\n"
                                  "wait 100\nkey Down 2\nwait 100\nkey F2\nwait 100\nkey F9\n"
                                  "wait 4000\n" +
                                      moves + "wait 3000\nkey Escape\n");
    EXPECT_EQ(e.result.exitCode, 0) << e.result.err;
    EXPECT_EQ(linesStartingWith(e.trace, "verdict").back(), "verdict solvable 10 8");
    const std::string editorPlay = playedLevel(e.trace);
    ASSERT_FALSE(editorPlay.empty()) << e.trace;
    EXPECT_TRUE(has(editorPlay, "play \"T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD\""));  // the box fixed
    // Back in the editor, with the board as it was.
    const std::string after = e.trace.substr(e.trace.find(editorPlay) + editorPlay.size());
    EXPECT_TRUE(has(after, "print \"Baukasten - Level 1 ")) << after;
    EXPECT_TRUE(has(after, "Level geschafft."));

    const fs::path script = dir / "out" / "spiel.txt";
    std::ofstream(script, std::ios::binary) << "wait 6000\nkey Enter\nwait 4000\n" + moves + "wait 3000\n";
    const RunResult spiel = runProgram({QR_WERKZEUG, "run", "--dir", dir.path().string(), "--script", script.string(),
                                        "--trace", (dir / "out" / "spiel.trace").string(), "--limit", "60"},
                                       dir.path());
    std::string spielTrace;
    std::istringstream in(readFileBytes(dir / "out" / "spiel.trace"));
    for (std::string line; std::getline(in, line);) spielTrace += line.substr(line.find(' ') + 1) + "\n";
    EXPECT_EQ(playedLevel(spielTrace), editorPlay);
    EXPECT_TRUE(has(editorPlay, "putImage mauer 525 125 Copy"));  // the wall drawn in the editor
}

TEST(Baukasten, EscapeInPlayComesBackToTheBoardAsItWas) {
    EditorDir dir("22\r\n0\r\n");
    const EditorRun r = runEditor(dir.path(),
                                  "wait 100\nkey Right 3\nwait 100\nkey F9\nwait 500\nkey Down Escape\nwait 500\n"
                                  "key F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.trace, "Spiel verlassen."));
    // The box put before playing is saved where it was put; play moved nothing.
    const std::string saved = readFileBytes(dir / "l1");
    EXPECT_EQ(saved.substr(0, saved.find("\r\n", saved.find("\r\n") + 2) + 2).substr(saved.find("\r\n") + 2),
              "2 0 3 0 0 0 0 0 0 0 0 0 0 2\r\n")
        << saved;
}

// From F8 to the screen cleared for the editor once the solution is over.
std::string shownSolution(const std::string& trace) {
    const size_t from = trace.find("key 0,66");
    const size_t level = trace.find("putImage bar", from);
    if (from == std::string::npos || level == std::string::npos) return {};
    return trace.substr(from, trace.find("clearScreen", level) - from);
}

TEST(Baukasten, ShowsTheShortestSolutionAndAnyKeyStopsIt) {
    EditorDir dir("22\r\n0\r\n");
    const EditorRun all = runEditor(dir.path(), "wait 100\nkey F8\nwait 4000\nkey Escape\n");
    EXPECT_EQ(all.result.exitCode, 0) << all.result.err;
    // l1's ten moves: the player's picture drawn at the start and once a
    // move, the last one fixing the box, up to the editor's own picture.
    const std::string shown = shownSolution(all.trace);
    EXPECT_EQ(linesStartingWith(shown, "putImage weser").size(), 1u + 10u) << shown;
    EXPECT_TRUE(has(shown, "putImage mauer"));

    const EditorRun stopped = runEditor(dir.path(), "wait 100\nkey F8\nwait 500\nkey Space\nwait 500\nkey Escape\n");
    const std::string part = shownSolution(stopped.trace);
    EXPECT_LT(linesStartingWith(part, "putImage weser").size(), 1u + 10u);
    EXPECT_TRUE(has(stopped.trace, "sung abgebrochen."));
    EXPECT_EQ(stopped.result.exitCode, 0);
}

TEST(Baukasten, ASaveRefusedLosesNothing) {
    EditorDir dir("22\r\n0\r\n");
    const std::string original = readFileBytes(dir / "l1");
    // Root writes anywhere, so there the editor runs as nobody (from a copy
    // that nobody may reach), who may read the directory but not write it.
    const testsupport::AsNobody nobody({QR_WERKZEUG});
    if (!nobody.problem().empty()) GTEST_SKIP() << nobody.problem();
    // The run's script and trace go in a folder of their own, made while the
    // directory still takes new files.
    fs::create_directories(dir / "out");
    if (geteuid() == 0)
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    else
        fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    const EditorRun r = runEditor(dir.path(),
                                  "wait 100\nkey Right 3\nwait 100\nkey F2\nwait 100\nkey Escape\nwait 100\nkey N\n"
                                  "wait 100\nkey Escape\nwait 100\nkey J\n",
                                  nobody.prefix());
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.result.err, "baukasten: cannot save l1: cannot create a file in")) << r.result.err;
    EXPECT_TRUE(has(r.result.err, "Permission denied")) << r.result.err;
    EXPECT_TRUE(has(r.trace, "print \"l1 nicht gespeichert: cannot create a file in")) << r.trace;
    EXPECT_TRUE(linesStartingWith(r.trace, "saved").empty());
    EXPECT_EQ(readFileBytes(dir / "l1"), original);
    // The changes stay: leaving asks, N keeps the board, J lets it go.
    EXPECT_EQ(linesStartingWith(r.trace, "print \"Ge\x84nderungen an l1 verwerfen? J/N").size(), 2u) << r.trace;
}

TEST(Baukasten, KeysThatLeaveAnUnsavedBoardAskFirst) {
    const struct {
        const char* key;
        const char* after;  // the title once J has let the board go
    } cases[] = {
        {"PageUp", "print \"Baukasten - Level 1 "},
        {"PageDown", "print \"Baukasten - Level 3 "},
        {"Escape", "exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EditorDir dir("22\r\n0\r\n");
        // On level 2, a box put; the key asks, N stays, the key again and J go.
        std::string script = "wait 100\nkey PageDown\nwait 100\nkey Right 3\nwait 100\n";
        script += std::string("key ") + c.key + "\nwait 100\nkey N\nwait 100\n";
        script += std::string("key ") + c.key + "\nwait 100\nkey J\nwait 100\nkey Escape\n";
        const EditorRun r = runEditor(dir.path(), script);
        EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
        const size_t asked = r.trace.find("print \"Ge\x84nderungen an l2 verwerfen? J/N");
        ASSERT_NE(asked, std::string::npos) << r.trace;
        const size_t askedAgain = r.trace.find("print \"Ge\x84nderungen an l2 verwerfen? J/N", asked + 1);
        ASSERT_NE(askedAgain, std::string::npos) << r.trace;
        // Nothing left level 2 between the first question and the second.
        const std::string between = r.trace.substr(asked, askedAgain - asked);
        EXPECT_FALSE(has(between, "print \"Baukasten - Level 1 ") || has(between, "print \"Baukasten - Level 3 ") ||
                     has(between, "exit"))
            << between;
        EXPECT_TRUE(has(r.trace.substr(askedAgain), c.after)) << r.trace.substr(askedAgain);
        EXPECT_EQ(readFileBytes(dir / "l2"), readFileBytes(fs::path(QR_DATA_DIR) / "l2"));
    }
}

TEST(Baukasten, ASaveNeverWritesThroughALink) {
    // The per-user directory links the shipped levels; saving one puts the
    // maker's own file in the link's place.
    EditorDir dir("22\r\n0\r\n");
    TempDir shipped;
    fs::rename(dir / "l1", shipped / "l1");
    const std::string original = readFileBytes(shipped / "l1");
    fs::create_symlink(shipped / "l1", dir / "l1");
    const EditorRun r = runEditor(dir.path(), "wait 100\nkey Right 3\nwait 100\nkey F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_EQ(readFileBytes(shipped / "l1"), original);
    EXPECT_FALSE(fs::is_symlink(dir / "l1"));
    EXPECT_NE(readFileBytes(dir / "l1"), original);
    EXPECT_EQ(linesStartingWith(r.trace, "saved"), std::vector<std::string>{"saved l1"});
}

TEST(Baukasten, LevelsPastTheLastOneAndTheLevelCount) {
    // levnum names 2; l3 exists already (saved by an earlier session), so
    // the editor offers it and l4 as the new one, and no further.
    EditorDir dir("2\r\n0\r\n", 3);
    const EditorRun r = runEditor(dir.path(),
                                  "wait 100\nkey PageDown\nwait 100\nkey PageDown\nwait 100\nkey PageDown\nwait 100\n"
                                  "key PageDown\nwait 100\n"
                                  "key Right 3 Right 4\nwait 100\nkey F2\nwait 100\nkey PageDown\nwait 100\n"
                                  "key PageUp PageUp PageUp PageUp PageUp PageUp\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.trace, "print \"Baukasten - Level 3 "));
    EXPECT_TRUE(has(r.trace, "print \"Baukasten - Level 4 (neu)"));
    EXPECT_TRUE(has(r.trace, "Level 3 erreicht es nicht."));
    EXPECT_TRUE(has(r.trace, "Level 4 erreicht es nicht."));
    EXPECT_EQ(linesStartingWith(r.trace, "saved"), std::vector<std::string>{"saved l4"});
    // Once saved, l5 is the new one.
    EXPECT_TRUE(has(r.trace, "print \"Baukasten - Level 5 (neu)"));
    EXPECT_FALSE(has(r.trace, "Level 6"));
    EXPECT_EQ(readFileBytes(dir / "levnum"), "2\r\n0\r\n");
    EXPECT_EQ(readFileBytes(dir / "l4"),
              levelText({"22222222222222", "20340000000002", "20000000000002", "20000000000002", "20000000000002",
                         "20000000000002", "20000000000002", "22222222222222"}));
}

TEST(Baukasten, CodesWithoutATileAreKeptUnlessPaintedOver) {
    EditorDir dir("22\r\n0\r\n");
    dir.write("l1", levelText({"22222222222222", "20340000000072", "20000000000092", "20000000000002", "20000000000002",
                               "20000000000002", "20000000000002", "22222222222222"}));
    const EditorRun r =
        runEditor(dir.path(), "wait 100\nkey Down 2\nclick 525 145\nwait 100\nkey F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.trace, "putImage fremd 525 85")) << r.trace;  // shown marked
    EXPECT_EQ(readFileBytes(dir / "l1"),
              levelText({"22222222222222", "20340000000072", "22000000000022", "20000000000002", "20000000000002",
                         "20000000000002", "20000000000002", "22222222222222"}));
}

TEST(Baukasten, AnUnreadableLevelOpensAsANewBoardAndSavesOverIt) {
    EditorDir dir("22\r\n0\r\n");
    dir.write("l1", "2 2 2\r\n");  // 3 of 112 numbers: the game's error 62
    const EditorRun r = runEditor(dir.path(), "wait 100\nkey F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.trace, "print \"l1 ist nicht lesbar (Fehler 62): ein neues Feld.")) << r.trace;
    EXPECT_EQ(readFileBytes(dir / "l1"),
              levelText({"22222222222222", "20000000000002", "20000000000002", "20000000000002", "20000000000002",
                         "20000000000002", "20000000000002", "22222222222222"}));
}

TEST(Baukasten, TheStartTakesOnlyWhatThePlayerStandsOn) {
    EditorDir dir("22\r\n0\r\n");
    const EditorRun r = runEditor(dir.path(),
                                  "wait 100\nkey 2 3 4\nclick 105 105\nwait 100\nkey 1\nwait 100\n"
                                  "key F2\nwait 100\nkey Escape\n");
    EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(has(r.trace, "Der Start nimmt nur Boden (0) oder Leer (1)."));
    const std::string saved = readFileBytes(dir / "l1");
    EXPECT_EQ(saved.substr(saved.find("\r\n") + 2, 4), "2 1 ") << saved;
}

TEST(RunScriptPointer, ClicksDragsAndControlKeys) {
    using Kind = media::PointerEvent::Kind;
    using media::PointerButton;
    const auto script = werkzeug::parseScript("click 10 20\nclick 5 6 right\ndrag 1 2 300 400\n");
    ASSERT_EQ(script.size(), 3u);
    const std::vector<media::PointerEvent> click = {
        {Kind::Move, 10, 20, PointerButton::Neither},
        {Kind::Press, 10, 20, PointerButton::Left},
        {Kind::Release, 10, 20, PointerButton::Left},
    };
    EXPECT_EQ(script[0].pointer, click);
    EXPECT_EQ(script[1].pointer[1].button, PointerButton::Right);
    const std::vector<media::PointerEvent> drag = {
        {Kind::Move, 1, 2, PointerButton::Neither},
        {Kind::Press, 1, 2, PointerButton::Left},
        {Kind::Move, 300, 400, PointerButton::Neither},
        {Kind::Release, 300, 400, PointerButton::Left},
    };
    EXPECT_EQ(script[2].pointer, drag);
    for (const char* bad : {"click 1\n", "click 1 2 middle\n", "drag 1 2 3\n", "click x 2\n"}) {
        EXPECT_THROW(werkzeug::parseScript(bad), werkzeug::ScriptError) << bad;
    }
    struct Case {
        const char* name;
        uint8_t character;
        uint8_t scan;
    } keys[] = {{"Ctrl+Z", 26, 0x2C}, {"Ctrl+y", 25, 0x15},  {"Ctrl+A", 1, 0x1E},
                {"PageUp", 0, 0x49},  {"PageDown", 0, 0x51}, {"F9", 0, 0x43}};
    for (const Case& c : keys) {
        SCOPED_TRACE(c.name);
        const auto key = werkzeug::keyByName(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->stroke.character, c.character);
        EXPECT_EQ(key->stroke.scan, c.scan);
    }
    EXPECT_FALSE(werkzeug::keyByName("Ctrl+1"));
    EXPECT_FALSE(werkzeug::keyByName("Ctrl+"));
}

}  // namespace
}  // namespace testsupport
