/*
 * Fits a 4:3 picture centred into an output of any size and picks whole-number source scales, all
 * in integer arithmetic that rounds down.
 */
#include "media/display/picture_layout.h"

#include <algorithm>
#include <cstdint>

namespace media {

PictureLayout layoutPicture(int outWidth, int outHeight, int srcWidth, int srcHeight) {
    PictureLayout layout;
    if (outWidth <= 0 || outHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return layout;
    // Whichever side is the tighter fit decides; the other gets black bars.
    if (int64_t{outWidth} * 3 <= int64_t{outHeight} * 4) {
        layout.width = outWidth;
        layout.height = outWidth * 3 / 4;
    } else {
        layout.height = outHeight;
        layout.width = outHeight * 4 / 3;
    }
    layout.x = (outWidth - layout.width) / 2;
    layout.y = (outHeight - layout.height) / 2;
    // A 1920 x 1080 output gets a 1440 x 1080 picture at x 240; a 320 x 200 source then scales by
    // 4 and 5, and exact is false because 320 * 4 is 1280.
    layout.scaleX = std::max(1, layout.width / srcWidth);
    layout.scaleY = std::max(1, layout.height / srcHeight);
    layout.exact = layout.width == srcWidth * layout.scaleX && layout.height == srcHeight * layout.scaleY;
    return layout;
}

int defaultWindowScale(int usableWidth, int usableHeight) {
    return std::max(1, std::min(usableWidth / 640, usableHeight / 480));
}

}  // namespace media
