#pragma once
// putImage against a pixel-by-pixel model: a block either lands exactly on
// its rectangle with the action's rule, or the call fails with the number
// the bounds give and the screen is left as it was.

#include <cmath>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/display/image_block.h"
#include "media/display/screen.h"
#include "media/service_error.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzzcheck {

namespace putimage {

inline double coordinate(Bytes& in, int extent) {
    const unsigned span = static_cast<unsigned>(extent) + 16;
    const double whole = static_cast<double>(in.u16() % span) - 8;
    switch (in.below(5)) {
        case 0: return whole;
        case 1: return whole + 0.5;                        // ties go to the even side
        case 2: return whole + (in.byte() % 8 - 4) / 8.0;  // near the rounding edge
        case 3: {
            const uint64_t bits = in.u64();
            double raw;
            static_assert(sizeof raw == sizeof bits);
            __builtin_memcpy(&raw, &bits, sizeof raw);
            return raw;  // anything, NaN and infinities included
        }
        default: return static_cast<double>(in.i16());
    }
}

inline int dimension(Bytes& in, int extent) {
    switch (in.below(3)) {
        case 0: return in.byte() % 48 + 1;
        case 1: return in.u16() % (extent + 3) - 1;
        default: return in.i16();
    }
}

inline size_t blockIntegers(int w, int h) {
    const size_t rowBytes = static_cast<size_t>(w - 1) / 8 + 1;
    return (4 + 4 * static_cast<size_t>(h) * rowBytes + 1) / 2;
}

inline uint8_t blockByte(const std::vector<int16_t>& v, size_t at) {
    return static_cast<uint8_t>(static_cast<uint16_t>(v[at / 2]) >> (8 * (at % 2)));
}

inline uint8_t combine(media::PutAction action, uint8_t old, uint8_t blk) {
    switch (action) {
        case media::PutAction::Xor: return old ^ blk;
        case media::PutAction::Or: return old | blk;
        case media::PutAction::And: return old & blk;
        case media::PutAction::Copy: return blk;
        case media::PutAction::CopyInverted: return static_cast<uint8_t>(~blk & 0x0F);
    }
    return old;
}

inline void setPixel(media::Framebuffer& fb, int x, int y, uint8_t colour) {
    const size_t at = static_cast<size_t>(y) * fb.stride + x / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < 4; ++p) {
        if ((colour >> p) & 1)
            fb.planes[p][at] |= bit;
        else
            fb.planes[p][at] &= static_cast<uint8_t>(~bit);
    }
}

// Draws the block into the model at (x, y) pixel by pixel with the action's
// rule, the way the screen should have drawn it.
inline void drawInto(media::Framebuffer& model, int x, int y, const std::vector<int16_t>& block,
                     media::PutAction action) {
    const int w = block[0];
    const int h = block[1];
    const size_t rowBytes = static_cast<size_t>(w - 1) / 8 + 1;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            uint8_t colour = 0;
            for (int p = 0; p < 4; ++p) {
                const size_t at = 4 + (4 * static_cast<size_t>(r) + 3 - p) * rowBytes + c / 8;
                colour |= static_cast<uint8_t>(((blockByte(block, at) >> (7 - c % 8)) & 1) << p);
            }
            setPixel(model, x + c, y + r, combine(action, model.pixel(x + c, y + r), colour));
        }
    }
}

// Takes the rectangle's pixels from the screen into the model, for a call
// whose drawing inside the rectangle is not defined; the model then equals
// the screen exactly when nothing outside the rectangle changed.
inline void copyRectangle(media::Framebuffer& model, const media::Framebuffer& screen, int x, int y, int w, int h) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) setPixel(model, px, py, screen.pixel(px, py));
}

// Random screen content, eight bytes at a time.
inline void fillRandom(media::Framebuffer& fb, uint8_t seed) {
    uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (auto& plane : fb.planes) {
        size_t at = 0;
        for (; at + 8 <= plane.size(); at += 8) {
            uint64_t z = (state += 0x9E3779B97F4A7C15u);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            z ^= z >> 31;
            __builtin_memcpy(plane.data() + at, &z, 8);
        }
        for (; at < plane.size(); ++at) plane[at] = static_cast<uint8_t>(state >> 56);
    }
}

inline bool sameShape(const media::Framebuffer& a, const media::Framebuffer& b) {
    if (a.graphics != b.graphics || a.width != b.width || a.height != b.height || a.stride != b.stride) return false;
    for (int p = 0; p < 4; ++p)
        if (a.planes[p].size() != b.planes[p].size()) return false;
    return a.cells == b.cells;
}

inline std::string describe(double x, double y, int w, int h, size_t n, int action) {
    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") block " + std::to_string(w) + "x" +
           std::to_string(h) + " of " + std::to_string(n) + " integers, action " + std::to_string(action);
}

}  // namespace putimage

inline void checkPutImage(const uint8_t* data, size_t size) {
    using namespace putimage;
    Bytes in(data, size);
    hosts::HeadlessHost host;
    media::Screen screen(host);
    const int modes[] = {0, 7, 12};
    screen.setScreen(modes[in.below(3)]);
    fillRandom(screen.framebufferForDrawing(), in.byte());
    // What the screen must hold: updated by the rules after every call and
    // compared whole with the screen.
    media::Framebuffer model = screen.framebuffer();
    const int extentX = screen.framebuffer().graphics ? screen.framebuffer().width : 640;
    const int extentY = screen.framebuffer().graphics ? screen.framebuffer().height : 480;

    for (int call = 0; call < 6 && !in.empty(); ++call) {
        const auto action = static_cast<media::PutAction>(in.below(5));
        const double x = coordinate(in, extentX);
        const double y = coordinate(in, extentY);
        const int w = dimension(in, extentX);
        const int h = dimension(in, extentY);
        const size_t needed = w >= 1 && h >= 1 ? blockIntegers(w, h) : 2;
        size_t length;
        switch (in.below(6)) {
            case 0: length = 0; break;
            case 1: length = 1; break;
            case 2:
                length =
                    needed > 2 ? needed - 1 - in.below(static_cast<unsigned>(std::min<size_t>(needed - 2, 4))) : needed;
                break;
            case 3: length = needed + in.below(4); break;
            default: length = needed;
        }
        // Sizes no screen holds need no pixels to be refused.
        if (length > 200'000) length = 2;
        media::ImageBlock block{"fuzz", std::vector<int16_t>(length, 0)};
        if (length >= 1) block.values[0] = static_cast<int16_t>(w);
        if (length >= 2) block.values[1] = static_cast<int16_t>(h);
        for (size_t i = 2; i < length; ++i) block.values[i] = in.empty() ? static_cast<int16_t>(i * 40503u) : in.i16();

        int error = 0;
        try {
            media::putImage(screen, x, y, block, action);
        } catch (const media::ServiceError& e) {
            error = e.number;
        }
        const media::Framebuffer& after = screen.framebuffer();
        // Built only for a failure message.
        auto what = [&] { return describe(x, y, w, h, length, static_cast<int>(action)); };
        require(sameShape(model, after), [&] { return "the screen changed its shape, " + what(); });
        if (error != 0) require(model.planes == after.planes, [&] { return "a failed putImage drew, " + what(); });

        // The expected outcome, step by step as the bounds are tested.
        if (!model.graphics) {
            require(error == 5, [&] { return "text mode must refuse with 5, " + what(); });
            continue;
        }
        const double rx = std::nearbyint(x);
        const double ry = std::nearbyint(y);
        const bool fits16 = rx >= -32768 && rx <= 32767 && ry >= -32768 && ry <= 32767;
        if (!fits16) {
            require(error == 6, [&] {
                return "a coordinate beyond 16 bits must overflow with 6, got " + std::to_string(error) + ", " + what();
            });
            continue;
        }
        const int left = static_cast<int>(rx);
        const int top = static_cast<int>(ry);
        auto inside = [&](int px, int py) { return px >= 0 && px < model.width && py >= 0 && py < model.height; };
        if (!inside(left, top) || length == 0) {
            require(error == 5, [&] { return "expected 5, got " + std::to_string(error) + ", " + what(); });
            continue;
        }
        if (length < 2 || w < 1 || h < 1) {
            // No size to draw: refused, or nothing drawn.
            require(error == 5 || (error == 0 && model.planes == after.planes),
                    [&] { return "a block without a size drew or gave " + std::to_string(error) + ", " + what(); });
            continue;
        }
        if (!inside(left + w - 1, top + h - 1)) {
            require(error == 5,
                    [&] { return "a block past the edge must give 5, got " + std::to_string(error) + ", " + what(); });
            continue;
        }
        if (length < needed) {
            // Too few integers for its size: refused, or drawn within its rectangle only.
            if (error == 0) copyRectangle(model, after, left, top, w, h);
            require(error == 5 || (error == 0 && model.planes == after.planes),
                    [&] { return "a short block gave " + std::to_string(error) + " or drew outside, " + what(); });
            continue;
        }
        require(error == 0, [&] { return "a block that fits gave error " + std::to_string(error) + ", " + what(); });
        drawInto(model, left, top, block.values, action);
        require(model.planes == after.planes, [&] { return "pixels differ from the model, " + what(); });
    }
}

}  // namespace fuzzcheck
