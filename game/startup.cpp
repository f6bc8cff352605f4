// Start-up: the loading message, the ten pictures, the graphics screen and
// the settings, in that order.

#include <cmath>
#include <string_view>

#include "game/game_state.h"

namespace game {

namespace {

// How many numbers each kind of picture file gives, and how many elements its
// block holds: a full-screen block has two more than its file fills, which
// stay 0.
struct PictureSize {
    size_t read;
    size_t capacity;
};
constexpr PictureSize kTile{501, 501};
constexpr PictureSize kFullScreen{17501, 17503};
constexpr PictureSize kStatusBar{6001, 6001};

media::ImageBlock block(const char* name, PictureSize size) {
    return media::ImageBlock{name, std::vector<int16_t>(size.capacity, 0)};
}

void printCentred(Game& g, std::string_view text) {
    // nearbyint under the default rounding mode sends halves to the even side.
    const double column = std::nearbyint(40.0 - static_cast<double>(text.size()) / 2.0);
    g.screen.locate(12, static_cast<int>(column));
    g.screen.printText(text);
    g.screen.endLine();
}

// Reads `count` numbers from each file in step, one from each per round, so
// that the files are open side by side as the loader always kept them.
template <size_t N>
void loadInStep(Game& g, const std::array<media::ImageBlock*, N>& blocks, size_t count) {
    for (size_t f = 0; f < N; ++f) g.files.openInput(blocks[f]->name, static_cast<media::FileNumber>(f + 1));
    for (size_t i = 0; i < count; ++i) {
        for (size_t f = 0; f < N; ++f) {
            blocks[f]->values[i] = g.files.inputInteger16(static_cast<media::FileNumber>(f + 1));
        }
    }
    for (size_t f = 0; f < N; ++f) g.files.closeFile(static_cast<media::FileNumber>(f + 1));
}

}  // namespace

void loadPictures(Game& g) {
    Pictures& p = g.state.pictures;
    loadInStep<6>(g, {&p.mauer, &p.item, &p.boden, &p.weser, &p.kiste, &p.abstp}, kTile.read);
    loadInStep<3>(g, {&p.logx, &p.menu, &p.winner}, kFullScreen.read);
    loadInStep<1>(g, {&p.bar}, kStatusBar.read);
}

namespace {

Settings readSettingsFrom(media::NumericFiles& files) {
    Settings settings;
    files.openInput("levnum", 1);
    settings.levelCount = files.inputSingle(1);
    settings.soundOn = files.inputSingle(1);
    files.closeFile(1);
    return settings;
}

}  // namespace

void readSettings(Game& g) {
    const Settings settings = readSettingsFrom(g.files);
    g.state.levelCount = settings.levelCount;
    g.state.soundOn = settings.soundOn;
}

Settings readSettings(const std::filesystem::path& dir) {
    media::NumericFiles files(dir);
    return readSettingsFrom(files);
}

Pictures::Pictures()
    : mauer(block("mauer", kTile)),
      item(block("item", kTile)),
      boden(block("boden", kTile)),
      weser(block("weser", kTile)),
      kiste(block("kiste", kTile)),
      abstp(block("abstp", kTile)),
      logx(block("logx", kFullScreen)),
      menu(block("menu", kFullScreen)),
      winner(block("winner", kFullScreen)),
      bar(block("bar", kStatusBar)) {}

Game::Game(media::Host& h, const std::filesystem::path& dir)
    : host(h), files(dir, &h), screen(h), keyboard(h), music(h) {}

Phase startUp(Game& g) {
    g.screen.clearScreen();
    printCentred(g, "Loading...");
    loadPictures(g);
    g.screen.setScreen(12);
    readSettings(g);
    return Phase::Title;
}

}  // namespace game
