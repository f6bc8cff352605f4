#pragma once
// Where the 4:3 picture goes in a window (or the web page's box) of any
// size, and how it is scaled: one rule for the desktop and the browser.

namespace media {

// Where the picture goes in an output of the given size (in pixels), and the
// whole-number scale a source of srcWidth x srcHeight is first enlarged by,
// with nearest-neighbour, before it is smoothed to the last fraction. When
// the picture is a whole multiple of the source the second step is exact.
struct PictureLayout {
    int x = 0, y = 0, width = 0, height = 0;
    int scaleX = 1, scaleY = 1;
    bool exact = false;  // the picture is exactly the enlarged source
};
PictureLayout layoutPicture(int outWidth, int outHeight, int srcWidth, int srcHeight);

// The largest whole multiple of 640 x 480 that fits the usable area, at least 1.
int defaultWindowScale(int usableWidth, int usableHeight);

}  // namespace media
