#pragma once
// Random level files and random keys through the game's own level start and
// play loop, side by side with the level tools replaying the same keys: the level
// either loads as its numbers say or fails with 62 or 6; every pass leaves
// the board, the player and the count of placed boxes as the rules say and
// the changed cells drawn; error 9 comes exactly where a test would reach
// past the board's edge, and nowhere else.

#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "hosts/headless/headless_host.h"
#include "media/service_error.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fault_fixture.h"
#include "tools/level/level_file.h"
#include "tools/level/moves.h"

namespace fuzzcheck {

namespace levels {

inline const std::filesystem::path& scratchDir() {
    static const ScratchDir dir("qr-fuzz-level-");
    return dir.path();
}

// A tile code: mostly the five known ones, now and then any other value.
inline long tileCode(Bytes& in) {
    const uint8_t b = in.byte();
    if (b < 200) return b % 5;
    if (b < 250) return static_cast<long>(b % 12) - 3;
    return in.i16();
}

struct LevelFile {
    std::string text;
    size_t count;     // numbers written
    bool outOfRange;  // a number among the first 112 that no 16-bit integer holds
    std::vector<long> codes;
};

// 112 codes (sometimes fewer or more, sometimes one too large) joined by
// the separators numeric text allows.
inline LevelFile levelFile(Bytes& in) {
    LevelFile f{};
    const uint8_t shape = in.byte();
    f.count = shape < 230 ? 112 : (shape < 243 ? 100 + in.below(12) : 112 + in.below(10));
    const int wide = shape % 7 == 0 ? static_cast<int>(in.below(static_cast<unsigned>(f.count))) : -1;
    static const char* const separators[] = {"\r\n", " ", ",", "  ", " ,", "\r\n  "};
    for (size_t k = 0; k < f.count; ++k) {
        long code = tileCode(in);
        std::string number = std::to_string(code);
        if (static_cast<int>(k) == wide) {
            number = in.byte() % 2 ? "32768" : "-32768.6";
            if (k < 112) f.outOfRange = true;
        }
        if (k < 112) f.codes.push_back(code);
        f.text += number + separators[in.below(6)];
    }
    return f;
}

// Keys as the keyboard gives them: arrows most of all, then Escape, then
// keys that the play loop ignores.
inline media::Keystroke key(Bytes& in) {
    const uint8_t b = in.byte();
    if (b < 200) {
        static const media::Keystroke arrows[] = {{0, 0x4b}, {0, 0x4d}, {0, 0x48}, {0, 0x50}};
        return arrows[b % 4];
    }
    if (b < 206) return {27, 0x01};
    static const media::Keystroke others[] = {{13, 0x1c}, {' ', 0x39}, {'a', 0x1e}, {0, 0x3b}, {0, 0x47}, {'8', 0x09}};
    return others[b % 6];
}

inline std::optional<level::Direction> direction(const std::string& keyText) {
    if (keyText == media::keys::kLeft) return level::Direction::Left;
    if (keyText == media::keys::kRight) return level::Direction::Right;
    if (keyText == media::keys::kUp) return level::Direction::Up;
    if (keyText == media::keys::kDown) return level::Direction::Down;
    return std::nullopt;
}

// Every picture as a small solid block of its colour: a cell shows which
// tile was drawn on it all the same, and the game, which draws the whole
// board at every level start, draws a fraction of the pixels. How blocks
// of every size are drawn is the image target's part.
inline constexpr int kPictureSide = 8;

inline void loadPictures(game::Pictures& p) {
    for (const testsupport::PictureFile& picture : testsupport::pictureFiles()) {
        media::ImageBlock* block = nullptr;
        for (media::ImageBlock* b :
             {&p.mauer, &p.item, &p.boden, &p.weser, &p.kiste, &p.abstp, &p.logx, &p.menu, &p.winner, &p.bar})
            if (b->name == picture.name) block = b;
        static std::map<std::string, std::vector<int16_t>> made;
        auto [it, fresh] = made.try_emplace(picture.name);
        if (fresh) it->second = testsupport::solidPicture(kPictureSide, kPictureSide, picture.colour);
        const std::vector<int16_t>& v = it->second;
        std::copy(v.begin(), v.end(), block->values.begin());
    }
}

inline int colourOf(const std::string& name) {
    for (const testsupport::PictureFile& picture : testsupport::pictureFiles())
        if (picture.name == name) return picture.colour;
    return -1;
}

// The colour in the middle of the picture drawn on a board cell.
inline int cellColour(const media::Framebuffer& fb, int col, int row) {
    return fb.pixel(static_cast<int>(game::cellX(static_cast<float>(col))) + kPictureSide / 2,
                    static_cast<int>(game::cellY(static_cast<float>(row))) + kPictureSide / 2);
}

// Over the whole board, column 0 and row 0 included.
inline int boxesOn(const game::Board& b) {
    int n = 0;
    for (int16_t c : b.cells()) n += c == game::code(game::TileCode::Box);
    return n;
}

// The whole board in one comparison; the cells are looked at one by one
// only to name the first that differs.
template <typename When>
inline void requireSameBoard(const game::Board& got, const game::Board& want, When&& when) {
    if (got.cells() == want.cells()) return;
    for (int row = 0; row < game::Board::kRows; ++row)
        for (int col = 0; col < game::Board::kColumns; ++col)
            require(got.at(col, row) == want.at(col, row), [&] {
                return when() + ": cell (" + std::to_string(col) + ", " + std::to_string(row) + ") holds " +
                       std::to_string(got.at(col, row)) + ", the rules say " + std::to_string(want.at(col, row));
            });
}

}  // namespace levels

// Returns the error number the run ended with, 0 if none.
inline int checkLevel(const uint8_t* data, size_t size) {
    using namespace levels;
    Bytes in(data, size);
    const uint8_t flags = in.byte();
    const LevelFile file = levelFile(in);
    const std::filesystem::path& dir = scratchDir();
    {
        std::ofstream out(dir / "l1", std::ios::binary | std::ios::trunc);
        out << file.text;
    }

    hosts::HeadlessHost host;
    host.setTimeLimit(3600 * media::kPitHz);
    game::Game g(host, dir);
    loadPictures(g.state.pictures);
    g.state.soundOn = flags % 4 == 0 ? 1.0f : 0.0f;
    g.state.levelCount = 5;
    g.state.level = 1;
    g.state.continuesUsed = static_cast<float>(flags % 3);
    g.screen.setScreen(12);

    // The level start.
    game::Phase phase = game::Phase::Done;
    int error = 0;
    try {
        phase = game::openLevel(g);
    } catch (const media::ServiceError& e) {
        error = e.number;
    }
    // Numbers are stored as they are read: a bad one before the end fails first.
    const int expected = file.outOfRange ? 6 : (file.count < 112 ? 62 : 0);
    require(error == expected,
            [&] { return "the level start gave " + std::to_string(error) + ", expected " + std::to_string(expected); });
    if (error != 0) return error;
    require(phase == game::Phase::Play, "the level start did not lead to play");

    level::Play rules;
    for (int k = 0; k < 112; ++k) rules.board.at(k % 14 + 1, k / 14 + 1) = static_cast<int16_t>(file.codes[k]);
    requireSameBoard(g.state.board, rules.board, [] { return std::string("after the level start"); });
    require(g.state.boxTotal == static_cast<float>(boxesOn(rules.board)), "boxTotal is not the number of Box cells");
    require(g.state.boxesPlaced == 0 && g.state.playerCol == 2 && g.state.playerRow == 2, "level counters not reset");
    const media::Framebuffer& fb = g.screen.framebuffer();
    require(cellColour(fb, 2, 2) == colourOf("weser"), "the player is not drawn at its start");

    // The play loop, one key a pass.
    for (int pass = 0; pass < 400 && phase == game::Phase::Play && !in.empty(); ++pass) {
        host.typeKey(host.now(), key(in));
        const level::Play before = rules;
        std::optional<game::MoveOutcome> outcome;
        bool pastEdge = false;
        error = 0;
        try {
            phase = game::playRoundAndCheck(g);
        } catch (const media::ServiceError& e) {
            error = e.number;
        }
        const std::optional<level::Direction> dir = direction(g.state.keyText);
        if (dir) {
            try {
                outcome = level::playMove(rules, *dir);
            } catch (const media::ServiceError& e) {
                require(e.number == media::kSubscriptOutOfRange, "the replay raised an error other than 9");
                pastEdge = true;
            }
        }
        auto when = [&] {
            return "pass " + std::to_string(pass) + " (" + std::to_string(before.player.column) + ", " +
                   std::to_string(before.player.row) + ") " + (dir ? std::string(1, level::letterOf(*dir)) : "-") +
                   " outcome " + (outcome ? std::to_string(static_cast<int>(*outcome)) : "-");
        };
        if (pastEdge) {
            require(error == 9,
                    [&] { return when() + ": a test past the edge gave " + std::to_string(error) + ", not 9"; });
            return error;
        }
        require(error == 0, [&] { return when() + ": error " + std::to_string(error); });
        requireSameBoard(g.state.board, rules.board, when);
        require(g.state.playerCol == static_cast<float>(rules.player.column) &&
                    g.state.playerRow == static_cast<float>(rules.player.row),
                [&] { return when() + ": the player is not where the rules put it"; });
        require(g.state.boxesPlaced == static_cast<float>(rules.boxesPlaced),
                [&] { return when() + ": boxesPlaced differs"; });
        require(boxesOn(rules.board) + rules.boxesPlaced == boxesOn(before.board) + before.boxesPlaced, [&] {
            return when() + ": boxes appeared or vanished: " + std::to_string(boxesOn(before.board)) + "+" +
                   std::to_string(before.boxesPlaced) + " before, " + std::to_string(boxesOn(rules.board)) + "+" +
                   std::to_string(rules.boxesPlaced) + " after";
        });
        // A completed level clears the screen before the next one; only a pass
        // that goes on in the level shows its drawing.
        if (phase == game::Phase::Play && outcome && *outcome != game::MoveOutcome::Blocked) {
            const game::Cell at = rules.player;
            const game::Cell beyond = at + level::stepOf(*dir);
            require(cellColour(fb, at.column, at.row) == colourOf("weser"),
                    [&] { return when() + ": the player is not drawn"; });
            require(cellColour(fb, before.player.column, before.player.row) == colourOf("boden"),
                    [&] { return when() + ": the old cell is not floor"; });
            if (*outcome == game::MoveOutcome::Push)
                require(cellColour(fb, beyond.column, beyond.row) == colourOf("kiste"),
                        [&] { return when() + ": the box is not drawn"; });
            if (*outcome == game::MoveOutcome::Fix)
                require(cellColour(fb, beyond.column, beyond.row) == colourOf("mauer"),
                        [&] { return when() + ": the fixed box is not a wall"; });
        }
        // Where the pass leads.
        const bool escape = g.state.keyText == media::keys::kEscape;
        const bool complete = g.state.boxesPlaced == g.state.boxTotal;
        const game::Phase next = escape ? game::Phase::Menu : (complete ? game::Phase::NextLevel : game::Phase::Play);
        require(phase == next, [&] { return when() + ": the level end test chose the wrong way on"; });
    }
    return 0;
}

}  // namespace fuzzcheck
