// The page asks the module where the picture goes in its box, so that the
// browser and the desktop place and scale it by one rule. The page calls
// this between the game's own steps (while it waits, or after it ended); it
// touches nothing of the game.

#include <emscripten/emscripten.h>

#include <array>

#include "media/display/picture_layout.h"

// The layout for a box of outWidth x outHeight device pixels and a picture
// of srcWidth x srcHeight: x, y, width, height, scaleX, scaleY and exact
// (0 or 1), as seven ints the page reads from the module's memory at once.
extern "C" EMSCRIPTEN_KEEPALIVE const int* qr_picture_layout(int outWidth, int outHeight, int srcWidth, int srcHeight) {
    static std::array<int, 7> fields{};
    const media::PictureLayout l = media::layoutPicture(outWidth, outHeight, srcWidth, srcHeight);
    fields = {l.x, l.y, l.width, l.height, l.scaleX, l.scaleY, l.exact ? 1 : 0};
    return fields.data();
}
