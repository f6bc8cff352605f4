#include "media/display/image_block.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "media/display/screen.h"
#include "media/host.h"
#include "media/service_error.h"

namespace media {
namespace {

// Coordinates are reals rounded to the nearest integer, ties to even, like
// every real-to-integer conversion; beyond 16 bits that is an overflow.
int roundCoordinate(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) throw ServiceError(kOverflow);
    return static_cast<int>(rounded);
}

// The combining rules, applied to a run of screen bits under a mask of the
// pixels the block covers. Each plane is combined on its own, which gives the
// rule on the 4-bit colour indices.
struct XorRule {
    static uint64_t apply(uint64_t old, uint64_t bits, uint64_t mask) { return old ^ (bits & mask); }
};
struct OrRule {
    static uint64_t apply(uint64_t old, uint64_t bits, uint64_t mask) { return old | (bits & mask); }
};
struct AndRule {
    static uint64_t apply(uint64_t old, uint64_t bits, uint64_t mask) { return old & (bits | ~mask); }
};
struct CopyRule {
    static uint64_t apply(uint64_t old, uint64_t bits, uint64_t mask) { return (old & ~mask) | (bits & mask); }
};
struct CopyInvertedRule {
    static uint64_t apply(uint64_t old, uint64_t bits, uint64_t mask) { return (old & ~mask) | (~bits & mask); }
};

// Eight bytes as one number, the first byte on top, so that shifting the
// number right moves pixels to the right across byte boundaries.
// Big-endian order is that number's; a little-endian machine swaps.
inline uint64_t firstByteOnTop(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
}

inline uint64_t loadWord(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return firstByteOnTop(word);
}

inline void storeWord(uint8_t* at, uint64_t word) {
    word = firstByteOnTop(word);
    std::memcpy(at, &word, 8);
}

// Near the end of a buffer a word is read and written a byte at a time;
// count is how many of its bytes lie inside.
inline uint64_t loadPartial(const uint8_t* at, size_t count) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) word |= static_cast<uint64_t>(at[i]) << (56 - 8 * i);
    return word;
}

inline void storePartial(uint8_t* at, uint64_t word, size_t count) {
    for (size_t i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
}

// Where each plane row of the block lands in a screen row: the screen bytes
// from pixel x to pixel x + w - 1, worked on eight bytes at a time.
struct RowSpan {
    size_t firstByte;    // screen byte of pixel x
    size_t sourceBytes;  // B
    int shift;           // x mod 8
    int words;           // 64-bit words covering the screen bytes
    uint64_t firstMask;  // pixels of the first word the block covers
    uint64_t lastMask;   // pixels of the last word the block covers
};

RowSpan rowSpan(int x, int width) {
    RowSpan span{};
    span.firstByte = static_cast<size_t>(x / 8);
    span.sourceBytes = static_cast<size_t>(width - 1) / 8 + 1;
    span.shift = x % 8;
    const int bits = span.shift + width;
    span.words = (bits + 63) / 64;
    const int lastBits = bits - 64 * (span.words - 1);
    span.firstMask = ~uint64_t{0} >> span.shift;
    span.lastMask = lastBits == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> lastBits);
    if (span.words == 1) span.firstMask &= span.lastMask;
    return span;
}

// One plane row. Screen word k takes source bytes 8k - 1 to 8k + 7 shifted
// right by x mod 8; bits that come from past the w-th pixel (padding, the
// next plane row) fall outside the last mask and are never written.
// kSingleWord: the block is at most one word wide on screen (tiles).
// kGuarded: some word of the row lies at the end of its buffer.
// The span comes by value: stores through byte pointers may alias anything
// reached by reference, which would make the compiler reload it every word.
template <typename Rule, bool kSingleWord, bool kGuarded>
inline void combineRow(uint8_t* dst, const uint8_t* dstEnd, const uint8_t* src, const uint8_t* srcEnd,
                       const RowSpan span) {
    dst += span.firstByte;
    auto bitsAt = [&](int k) {
        const uint8_t* s = src + 8 * static_cast<ptrdiff_t>(k);
        const uint64_t word =
            !kGuarded || s + 8 <= srcEnd ? loadWord(s) : loadPartial(s, static_cast<size_t>(srcEnd - s));
        if (span.shift == 0) return word;
        const uint64_t before = k > 0 ? s[-1] : 0;
        return (word >> span.shift) | (before << (64 - span.shift));
    };
    auto put = [&](int k, uint64_t bits, uint64_t mask) {
        uint8_t* d = dst + 8 * static_cast<ptrdiff_t>(k);
        if (!kGuarded || d + 8 <= dstEnd) {
            storeWord(d, Rule::apply(loadWord(d), bits, mask));
        } else {
            const auto count = static_cast<size_t>(dstEnd - d);
            storePartial(d, Rule::apply(loadPartial(d, count), bits, mask), count);
        }
    };
    put(0, bitsAt(0), span.firstMask);  // the first mask holds the last one too when one word is all
    if (kSingleWord || span.words == 1) return;
    const int last = span.words - 1;
    for (int k = 1; k < last; ++k) put(k, bitsAt(k), ~uint64_t{0});
    put(last, bitsAt(last), span.lastMask);
}

// The screen's planes as plain pointers, taken out of the framebuffer once.
struct Planes {
    uint8_t* plane[4];
    size_t size;
    size_t stride;

    explicit Planes(Framebuffer& fb)
        : plane{fb.planes[0].data(), fb.planes[1].data(), fb.planes[2].data(), fb.planes[3].data()},
          size(fb.planes[0].size()),
          stride(static_cast<size_t>(fb.stride)) {}
};

template <typename Rule, bool kSingleWord, bool kGuarded>
void drawRows(const Planes planes, int y, int height, const uint8_t* pixels, const uint8_t* pixelsEnd,
              const RowSpan span) {
    for (int r = 0; r < height; ++r) {
        const size_t row = static_cast<size_t>(y + r) * planes.stride;
        for (int p = 3; p >= 0; --p) {
            uint8_t* plane = planes.plane[p];
            combineRow<Rule, kSingleWord, kGuarded>(plane + row, plane + planes.size, pixels, pixelsEnd, span);
            pixels += span.sourceBytes;
        }
    }
}

template <typename Rule>
void drawBlock(Framebuffer& fb, int y, int height, const uint8_t* pixels, const uint8_t* pixelsEnd,
               const RowSpan& span) {
    // Whole words are read and written past the block's own bytes, so the
    // last rows of a block, or of the screen, may reach the end of a buffer;
    // only those go the careful way.
    const Planes planes(fb);
    const size_t reach = 8 * static_cast<size_t>(span.words);
    const auto available = static_cast<size_t>(pixelsEnd - pixels);
    auto rowIsSafe = [&](int r) {
        const size_t lastSource = (4 * static_cast<size_t>(r) + 3) * span.sourceBytes;
        const size_t screen = static_cast<size_t>(y + r) * planes.stride + span.firstByte;
        return lastSource + reach <= available && screen + reach <= planes.size;
    };
    int safeRows = height;
    while (safeRows > 0 && !rowIsSafe(safeRows - 1)) --safeRows;

    if (span.words == 1) {
        drawRows<Rule, true, false>(planes, y, safeRows, pixels, pixelsEnd, span);
    } else {
        drawRows<Rule, false, false>(planes, y, safeRows, pixels, pixelsEnd, span);
    }
    const size_t done = 4 * static_cast<size_t>(safeRows) * span.sourceBytes;
    drawRows<Rule, false, true>(planes, y + safeRows, height - safeRows, pixels + done, pixelsEnd, span);
}

// Copy of whole bytes to a byte boundary, rows of at least 8 bytes: each
// plane row is a plain copy, in words, the last one overlapping the one
// before, since a general memcpy pays more for starting than for copying
// rows this short.
void copyAligned(const Planes planes, int y, int height, const uint8_t* pixels, const size_t firstByte,
                 const size_t rowBytes) {
    for (int r = 0; r < height; ++r) {
        const size_t row = static_cast<size_t>(y + r) * planes.stride + firstByte;
        for (int p = 3; p >= 0; --p) {
            uint8_t* dst = planes.plane[p] + row;
            for (size_t i = 0; i + 8 < rowBytes; i += 8) std::memcpy(dst + i, pixels + i, 8);
            std::memcpy(dst + rowBytes - 8, pixels + rowBytes - 8, 8);
            pixels += rowBytes;
        }
    }
}

size_t planeRowBytes(int width) { return static_cast<size_t>(width - 1) / 8 + 1; }

uint8_t blockByte(const std::vector<int16_t>& values, size_t at) {
    return static_cast<uint8_t>(static_cast<uint16_t>(values[at / 2]) >> (8 * (at % 2)));
}

}  // namespace

size_t imageBlockSize(int width, int height) {
    return (4 + 4 * static_cast<size_t>(height) * planeRowBytes(width) + 1) / 2;
}

std::vector<int16_t> encodeImageBlock(int width, int height, const std::vector<uint8_t>& indices) {
    const size_t rowBytes = planeRowBytes(width);
    std::vector<uint8_t> bytes(2 * imageBlockSize(width, height), 0);
    bytes[0] = static_cast<uint8_t>(width);
    bytes[1] = static_cast<uint8_t>(width >> 8);
    bytes[2] = static_cast<uint8_t>(height);
    bytes[3] = static_cast<uint8_t>(height >> 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t colour = indices[static_cast<size_t>(y) * width + x];
            for (int p = 0; p < 4; ++p) {
                if (!((colour >> p) & 1)) continue;
                const size_t at = 4 + (4 * static_cast<size_t>(y) + 3 - p) * rowBytes + x / 8;
                bytes[at] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    std::vector<int16_t> values(bytes.size() / 2);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return values;
}

std::vector<uint8_t> decodeImageBlock(const std::vector<int16_t>& values) {
    if (values.size() < 2) throw ServiceError(kIllegalFunctionCall);
    const int width = values[0];
    const int height = values[1];
    if (width < 1 || height < 1 || values.size() < imageBlockSize(width, height)) {
        throw ServiceError(kIllegalFunctionCall);
    }
    const size_t rowBytes = planeRowBytes(width);
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t colour = 0;
            for (int p = 0; p < 4; ++p) {
                const size_t at = 4 + (4 * static_cast<size_t>(y) + 3 - p) * rowBytes + x / 8;
                colour |= static_cast<uint8_t>(((blockByte(values, at) >> (7 - x % 8)) & 1) << p);
            }
            indices[static_cast<size_t>(y) * width + x] = colour;
        }
    }
    return indices;
}

const char* putActionName(PutAction action) {
    switch (action) {
        case PutAction::Xor: return "Xor";
        case PutAction::Or: return "Or";
        case PutAction::And: return "And";
        case PutAction::Copy: return "Copy";
        case PutAction::CopyInverted: return "CopyInverted";
    }
    return "?";
}

void putImage(Screen& screen, double x, double y, const ImageBlock& block, PutAction action) {
    Framebuffer& fb = screen.framebufferForDrawing();
    if (!fb.graphics) throw ServiceError(kIllegalFunctionCall);
    const int left = roundCoordinate(x);
    const int top = roundCoordinate(y);
    auto inside = [&fb](int px, int py) { return px >= 0 && px < fb.width && py >= 0 && py < fb.height; };
    if (!inside(left, top)) throw ServiceError(kIllegalFunctionCall);
    if (block.values.empty()) throw ServiceError(kIllegalFunctionCall);

    // A block too short for its own size, or of no size, is refused like a
    // block that does not fit: reading past its end would draw whatever
    // memory follows.
    if (block.values.size() < 2) throw ServiceError(kIllegalFunctionCall);
    const int width = block.values[0];
    const int height = block.values[1];
    if (width < 1 || height < 1) throw ServiceError(kIllegalFunctionCall);
    if (!inside(left + width - 1, top + height - 1)) throw ServiceError(kIllegalFunctionCall);
    if (block.values.size() < imageBlockSize(width, height)) throw ServiceError(kIllegalFunctionCall);
    const RowSpan span = rowSpan(left, width);

    if (screen.host().tracing()) {
        screen.host().trace("putImage " + block.name + " " + std::to_string(left) + " " + std::to_string(top) + " " +
                            putActionName(action));
    }

    // The block's bytes are its integers low byte first, which is how a
    // little-endian machine holds them already; others get a copy in that order.
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.values.data());
    std::vector<uint8_t> lowByteFirst;
    if constexpr (std::endian::native != std::endian::little) {
        lowByteFirst.resize(2 * block.values.size());
        for (size_t i = 0; i < lowByteFirst.size(); ++i) lowByteFirst[i] = blockByte(block.values, i);
        bytes = lowByteFirst.data();
    }
    const uint8_t* pixels = bytes + 4;
    const uint8_t* end = bytes + 2 * block.values.size();
    switch (action) {
        case PutAction::Xor: drawBlock<XorRule>(fb, top, height, pixels, end, span); break;
        case PutAction::Or: drawBlock<OrRule>(fb, top, height, pixels, end, span); break;
        case PutAction::And: drawBlock<AndRule>(fb, top, height, pixels, end, span); break;
        case PutAction::Copy:
            if (span.shift == 0 && width % 8 == 0 && span.sourceBytes >= 8) {
                copyAligned(Planes(fb), top, height, pixels, span.firstByte, span.sourceBytes);
            } else {
                drawBlock<CopyRule>(fb, top, height, pixels, end, span);
            }
            break;
        case PutAction::CopyInverted: drawBlock<CopyInvertedRule>(fb, top, height, pixels, end, span); break;
        default: throw ServiceError(kIllegalFunctionCall);
    }
    screen.changed();
}

}  // namespace media
