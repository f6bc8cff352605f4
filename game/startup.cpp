// Start-up: the loading message, the ten pictures, the graphics screen and
// the settings, in that order.

#include <cmath>
#include <string_view>

#include "game/game_state.h"

namespace game {

namespace {

media::ImageBlock block(const char* name, size_t capacity) {
    return media::ImageBlock{name, std::vector<int16_t>(capacity, 0)};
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
    loadInStep<6>(g, {&p.mauer, &p.item, &p.boden, &p.weser, &p.kiste, &p.abstp}, 501);
    loadInStep<3>(g, {&p.logx, &p.menu, &p.winner}, 17501);
    loadInStep<1>(g, {&p.bar}, 6001);
}

void readSettings(Game& g) {
    g.files.openInput("levnum", 1);
    g.state.levelCount = g.files.inputSingle(1);
    g.state.soundOn = g.files.inputSingle(1);
    g.files.closeFile(1);
}

// Full-screen pictures get two elements more than their files fill; those
// stay 0.
Pictures::Pictures()
    : mauer(block("mauer", 501)),
      item(block("item", 501)),
      boden(block("boden", 501)),
      weser(block("weser", 501)),
      kiste(block("kiste", 501)),
      abstp(block("abstp", 501)),
      logx(block("logx", 17503)),
      menu(block("menu", 17503)),
      winner(block("winner", 17503)),
      bar(block("bar", 6001)) {}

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
