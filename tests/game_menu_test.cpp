// The title screen and the main menu, driven through whole games.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

namespace testsupport {
namespace {

// The menu is up from 1977.3 ms when the game is silent.
constexpr const char* kAtMenu = "wait 2100\n";

// What printNumber wrote after each locate to the given position.
std::vector<std::string> printsAt(const std::vector<TraceLine>& lines, const std::string& locate) {
    std::vector<std::string> out;
    // A locate on the very last line has no successor and is left out, which keeps i + 1 in range.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].op == locate) out.push_back(lines[i + 1].op);
    }
    return out;
}

// The cursor is drawn at x 150 and at the y of its item, so this samples a point 5 pixels inside
// it in both directions.
uint8_t cursorColourAt(const media::Framebuffer& fb, int y) { return pixelAt(fb, 155, y + 5); }

// The items lie at y 60 (New game), 90 (Continue) and 125 (Quit). From New game, Up wraps to 125
// and Down wraps back to 60, and a second Down reaches 90. The five other keys leave it there, and
// two more Downs pass 125 and wrap to 60.
TEST(GameMenu, CursorWrapsAroundAndIgnoresOtherKeys) {
    GameDir dir;
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) +
                                                    "key Up\nwait 10\nshot quit\n"
                                                    "key Down\nwait 10\nshot newgame\n"
                                                    "key Down\nwait 10\nshot continue\n"
                                                    "key Escape Left Right a Space\nwait 10\nshot still\n"
                                                    "key Down Down\nwait 10\nshot wrapped\n"
                                                    "key Up Enter\n");
    EXPECT_EQ(run.exitCode, 0);
    // The cursor is drawn with Xor, so a marked item shows the menu colour combined with the
    // cursor colour, not the cursor colour itself.
    const uint8_t on = colour::kMenu ^ colour::kCursor;
    struct Case {
        const char* shot;
        int cursorY;  // the one item that shows the cursor
    } cases[] = {{"quit", 125}, {"newgame", 60}, {"continue", 90}, {"still", 90}, {"wrapped", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Checked first because at() would throw for a shot that was never taken and end the whole
        // test, without a plain failure for this case.
        ASSERT_TRUE(run.shots.count(c.shot));
        const media::Framebuffer& fb = run.shots.at(c.shot);
        for (int y : {60, 90, 125}) {
            // All three items are looked at each time, so a cursor left behind on an old item
            // fails as well as one missing from the new item.
            EXPECT_EQ(cursorColourAt(fb, y), y == c.cursorY ? on : colour::kMenu) << "item at y " << y;
        }
    }
    // Up from New game ended on Quit, and Enter there quit without a level.
    const auto lines = parseTrace(run.trace);
    EXPECT_TRUE(opsStartingWith(lines, "putImage boden").empty());
    EXPECT_EQ(lines.back().op, "exit 0");
}

// Drawing the same image twice with Xor restores the pixels below it, so the first line of each
// move is the erase at the old place. One draw on entering the menu and two for each of the four
// moves make 9 lines, and Enter on Quit adds none.
TEST(GameMenu, EachCursorMoveErasesTheOldCursorFirst) {
    GameDir dir;
    // Down three times wraps back to New game; Up from there wraps to Quit.
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) + "key Down Down Down Up\nwait 10\nkey Enter\n");
    const std::vector<std::string> expected = {
        "putImage item 150 60 Xor", "putImage item 150 60 Xor",  "putImage item 150 90 Xor",
        "putImage item 150 90 Xor", "putImage item 150 125 Xor", "putImage item 150 125 Xor",
        "putImage item 150 60 Xor", "putImage item 150 60 Xor",  "putImage item 150 125 Xor",
    };
    EXPECT_EQ(opsStartingWith(parseTrace(run.trace), "putImage item"), expected);
    EXPECT_EQ(run.exitCode, 0);
}

TEST(GameMenu, ContinueIsInertAfterTheTitle) {
    GameDir dir;
    // The second Down, Enter also proves that the cursor stayed on Continue: one step down from
    // there is Quit, which gives the exit code 0.
    const GameRun run =
        runScripted(dir.path(), std::string(kAtMenu) + "key Down Enter\nwait 10\nshot after\nkey Down Enter\n");
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    EXPECT_EQ(opsStartingWith(lines, "setScreen 12").size(), 1u) << "only the start-up screen switch";
    EXPECT_EQ(cursorColourAt(run.shots.at("after"), 90), colour::kMenu ^ colour::kCursor);
}

TEST(GameMenu, EscapeThenContinueRestartsFromTheFileUntilNoneAreLeft) {
    GameDir dir;
    // Each round: Escape in level 1, then Continue. The last Continue is inert
    // and Down, Enter then quits.
    std::string script = std::string(kAtMenu) + "key Enter\nwait 500\n";
    for (int round = 0; round < 3; ++round) script += "key Escape\nwait 100\nkey Down Enter\nwait 500\n";
    script += "key Down Enter\n";
    const GameRun run = runScripted(dir.path(), script);
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    // A new game shows 2 continues, and each Continue takes one off before the level is drawn. The
    // third Escape finds 0 left, so the Continue after it starts nothing and there are three
    // prints, not four.
    EXPECT_EQ(printsAt(lines, "locate 26 41"),
              (std::vector<std::string>{"print \" 2 \"", "print \" 1 \"", "print \" 0 \""}));
    EXPECT_EQ(printsAt(lines, "locate 26 18"),
              (std::vector<std::string>{"print \" 1 \"", "print \" 1 \"", "print \" 1 \""}));
    // Every start reads the level anew: three full boards drawn.
    EXPECT_EQ(opsStartingWith(lines, "putImage kiste").size(), 3u);
    // Back on the menu the cursor always starts on New game.
    // (the first entry goes straight to New game, the other three move it once).
    EXPECT_EQ(opsStartingWith(lines, "putImage item 150 60").size(), 1u + 3u * 2u);
}

TEST(GameMenu, ContinueRestoresBoxesPushedBeforeEscape) {
    GameDir dir("3\r\n0\r\n", 0);
    // The target is in column 13, far from the box in column 3, so two pushes cannot finish the
    // level before Escape.
    writeLevel(dir.path(), 1,
               {"22222222222222", "20300000000042", "20000000000002", "20000000000002", "20000000000002",
                "20000000000002", "20000000000002", "22222222222222"});
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) +
                                                    "key Enter\nwait 500\nkey Right Right\nwait 100\n"
                                                    "key Escape\nwait 100\nkey Down Enter\nwait 500\nshot restarted\n"
                                                    "key Escape\nwait 100\nkey Up Enter\n");
    EXPECT_EQ(run.exitCode, 0);
    // The two Rights had moved the player to column 4 and the box to column 5. Both must be back
    // in columns 2 and 3, with plain floor where they stood.
    const media::Framebuffer& fb = run.shots.at("restarted");
    EXPECT_EQ(cellColour(fb, 3, 2), colour::kBox);
    EXPECT_EQ(cellColour(fb, 4, 2), colour::kFloor);
    EXPECT_EQ(cellColour(fb, 5, 2), colour::kFloor);
    EXPECT_EQ(cellColour(fb, 2, 2), colour::kPlayer);
}

TEST(GameMenu, NewGameAfterEscapeStartsAtLevelOneWithTwoContinues) {
    GameDir dir("5\r\n0\r\n", 5);
    // Right solves level 1, and the 2000 ms let its closing pause run out so that level 2 is up
    // when Escape comes. After that the script picks Continue, then New game, and finally Quit by
    // way of Up.
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) +
                                                    "key Enter\nwait 500\nkey Right\nwait 2000\n"
                                                    "key Escape\nwait 100\nkey Down Enter\nwait 500\n"
                                                    "key Escape\nwait 100\nkey Enter\nwait 500\n"
                                                    "key Escape\nwait 100\nkey Up Enter\n");
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    // Read the two lists together, one entry for each level start: new game 1 with 2 continues,
    // level 2 with 2, Continue to level 2 with 1, and new game 1 with 2 again. Passing a level
    // costs no continue.
    EXPECT_EQ(printsAt(lines, "locate 26 18"),
              (std::vector<std::string>{"print \" 1 \"", "print \" 2 \"", "print \" 2 \"", "print \" 1 \""}));
    EXPECT_EQ(printsAt(lines, "locate 26 41"),
              (std::vector<std::string>{"print \" 2 \"", "print \" 2 \"", "print \" 1 \"", "print \" 2 \""}));
}

// Only the first waiting key is lost; the rest reach the menu. In "Down Enter" the Down is
// dropped, so Enter starts a new game. Had both arrived, Enter would have met the inert Continue
// and drawn no level.
TEST(GameMenu, TheTitleThrowsAwayOneWaitingKey) {
    struct Case {
        const char* keys;  // typed while the title picture shows
        bool newGame;
    } cases[] = {{"Enter", false}, {"Enter Enter", true}, {"Down Enter", true}, {"Up", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        GameDir dir;
        const GameRun run =
            runScripted(dir.path(), std::string("wait 500\nkey ") + c.keys + "\nwait 3000\nkey Escape\n", 10);
        const auto lines = parseTrace(run.trace);
        // Box tiles belong to a level's board and not to the menu, so a single one shows that a
        // game was started.
        const bool levelDrawn = !opsStartingWith(lines, "putImage kiste").empty();
        EXPECT_EQ(levelDrawn, c.newGame);
        // No case picks Quit: the last Escape is ignored on the menu or leads from the level back
        // to it. The run therefore reports 124 and not the 0 of a normal exit.
        EXPECT_EQ(run.exitCode, 124);
    }
}

}  // namespace
}  // namespace testsupport
