#pragma once
// Screen modes and text output. The screen keeps its own framebuffer for the
// mode in force and tells the host when it changed.
//
// Modes: 0 text (80x25, or 40x25 after mode 7), 7 graphics 320x200 (text grid
// 40x25, 8x8 cells), 12 graphics 640x480 (text grid 80x30, 8x16 cells).

#include <cstdint>
#include <string>
#include <string_view>

#include "media/framebuffer.h"

namespace media {

class Host;

class Screen {
public:
    // The program starts in the system's colour text mode (80x25), which
    // counts as different from the text mode that setScreen(0) selects.
    explicit Screen(Host& host);

    void setScreen(int mode);
    void setWidth(int columns);
    void clearScreen();
    void locate(int row, int column);
    // Text is code page 437 bytes. Both print calls honour a pending break
    // request before they write.
    void printText(std::string_view text);
    void printNumber(float value);
    void endLine();

    int mode() const { return mode_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    const Framebuffer& framebuffer() const { return fb_; }

    // For putImage: the planes to draw into, then changed() once drawn.
    Framebuffer& framebufferForDrawing() { return fb_; }
    void changed();
    Host& host() { return host_; }

private:
    void switchTo(int hardwareMode);
    void write(std::string_view text);
    void drawCharacter(uint8_t code);
    void newLine();
    void scrollUp();

    Host& host_;
    Framebuffer fb_;
    int mode_ = 0;
    int hardwareMode_ = -1;  // -1: the text mode the system left at start-up
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int textAttribute_ = 7;
    int textColour_ = 15;
};

// The display text of a single-precision number: a leading blank or minus,
// at most 7 significant digits, exponent form where needed. Error 6 for
// infinite or undefined values.
std::string numberText(float value);

}  // namespace media
