#pragma once
// The program-wide state of one run and the services it draws on, shared by
// the phase files. Everything starts at 0 or empty.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/board.h"
#include "game/game.h"
#include "media/display/image_block.h"
#include "media/display/screen.h"
#include "media/files/numeric_file.h"
#include "media/host.h"
#include "media/input/keyboard.h"
#include "media/sound/music.h"

namespace game {

enum class MenuItem { NewGame, Continue, Quit };

// The ten pictures, each read from the file of its name.
struct Pictures {
    media::ImageBlock mauer;   // wall tile, also a box fixed on a target
    media::ImageBlock item;    // the menu cursor
    media::ImageBlock boden;   // floor tile
    media::ImageBlock weser;   // the player figure
    media::ImageBlock kiste;   // box tile
    media::ImageBlock abstp;   // target tile
    media::ImageBlock logx;    // the title picture
    media::ImageBlock menu;    // the main menu with its three items
    media::ImageBlock winner;  // the victory picture
    media::ImageBlock bar;     // the status bar under the board
    Pictures();
};

// Single-precision reals where the game counts, compared for exact equality.
// They are floats because the game computes in the number type its files are
// read as: "levnum" is read as single-precision numbers and its two values are
// kept and compared exactly as read. A sound flag of 1.00000001 is 1 as a
// float and turns the sound on; 1.4 is not 1 and leaves it off, where an
// integer would have rounded it to 1. Integers here would change the game.
struct GameState {
    float level = 0;
    float levelCount = 0;
    float soundOn = 0;
    float continuesUsed = 0;
    float boxTotal = 0;
    float boxesPlaced = 0;
    float playerCol = 0;
    float playerRow = 0;
    Board board;
    std::array<int16_t, 113> levelValues{};  // element 0 unused
    std::string keyText;                     // the play loop's last poll
    std::string menuKeyText;                 // the menu's last poll
    Pictures pictures;
    int errorNumber = 0;  // the error being reported, while fatalError runs
    int exitCode = 0;
};

// The services one run uses, and its state.
struct Game {
    Game(media::Host& h, const std::filesystem::path& dir);

    media::Host& host;
    media::NumericFiles files;
    media::Screen screen;
    media::Keyboard keyboard;
    media::MusicPlayer music;
    GameState state;

    bool soundOn() const { return playsSound(state.soundOn); }
};

// The steps of the one chain of phases. Each phase function does its part
// and names the next; none calls back into the phase that entered it.
enum class Phase { StartUp, Title, Menu, NextLevel, OpenLevel, Play, Victory, Fatal, Exit, Done };

Phase startUp(Game& g);
Phase showTitle(Game& g);
Phase runMenu(Game& g);
Phase nextLevel(Game& g);
Phase openLevel(Game& g);
// openLevel for codes held in memory instead of the level file.
Phase openLevelFrom(Game& g, const LevelCodes& codes);
Phase playRoundAndCheck(Game& g);
void playRound(Game& g);
void tryMove(Game& g, int dx, int dy);
Phase levelEndCheck(Game& g);
Phase showVictory(Game& g);
Phase fatalError(Game& g);
Phase exitGame(Game& g);

// Start-up's two reads, for a program that runs a level of the game without
// the title and the menu (the level editor): the ten pictures, then the
// settings from levnum.
void loadPictures(Game& g);
void readSettings(Game& g);

// One level on the game's own play loop, from `codes` rather than its file,
// on the 640 x 480 screen, which must be blank; `state.level` is the number
// the status bar shows. Where the loop would leave the level it hands
// control back instead: after Escape, or once every box is placed and the
// level end has paused and cleared the screen.
enum class LevelExit { Escaped, Completed };
LevelExit playLevelInPlace(Game& g, const LevelCodes& codes);

// The four tunes of the game.
inline constexpr const char* kLevelTune = "T120L64MSO2E.A.>D.G.>C.F.B.";
inline constexpr const char* kPushSound = "MBO0L32E";
inline constexpr const char* kFixSound = "T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD";
inline constexpr const char* kJingle = "MBT160O1L8CDEDCDL4ECC";

// The pixel of a board cell's top-left corner.
inline float cellX(float column) { return 40 * column + 5; }
inline float cellY(float row) { return 40 * row + 5; }

}  // namespace game
