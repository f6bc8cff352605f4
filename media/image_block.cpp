#include "media/image_block.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "media/host/host.h"
#include "media/screen.h"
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

// The combining rules, applied to one screen byte under a mask of the pixels
// the block covers. Each plane is combined on its own, which gives the rule
// on the 4-bit colour indices.
struct XorRule {
    static uint8_t apply(uint8_t old, uint8_t bits, uint8_t mask) { return old ^ (bits & mask); }
};
struct OrRule {
    static uint8_t apply(uint8_t old, uint8_t bits, uint8_t mask) { return old | (bits & mask); }
};
struct AndRule {
    static uint8_t apply(uint8_t old, uint8_t bits, uint8_t mask) {
        return old & static_cast<uint8_t>(bits | ~mask);
    }
};
struct CopyRule {
    static uint8_t apply(uint8_t old, uint8_t bits, uint8_t mask) {
        return static_cast<uint8_t>((old & ~mask) | (bits & mask));
    }
};
struct CopyInvertedRule {
    static uint8_t apply(uint8_t old, uint8_t bits, uint8_t mask) {
        return static_cast<uint8_t>((old & ~mask) | (~bits & mask));
    }
};

// Where one plane row of the block lands in a screen row.
struct RowSpan {
    int firstByte;   // screen byte of pixel x
    int byteCount;   // screen bytes touched
    int shift;       // x mod 8
    int sourceBytes; // B
    uint8_t firstMask;
    uint8_t lastMask;
};

RowSpan rowSpan(int x, int width) {
    RowSpan span;
    const int last = x + width - 1;
    span.firstByte = x / 8;
    span.byteCount = last / 8 - x / 8 + 1;
    span.shift = x % 8;
    span.sourceBytes = (width - 1) / 8 + 1;
    span.firstMask = static_cast<uint8_t>(0xFF >> span.shift);
    span.lastMask = static_cast<uint8_t>(0xFF << (7 - last % 8));
    if (span.byteCount == 1) span.firstMask &= span.lastMask;
    return span;
}

// Screen byte j of the span takes the low bits of source byte j - 1 and the
// high bits of source byte j; bytes outside the source count as 0.
inline uint8_t shiftedByte(const uint8_t* src, int j, const RowSpan& span) {
    const unsigned before = j > 0 ? src[j - 1] : 0u;
    const unsigned at = j < span.sourceBytes ? src[j] : 0u;
    return static_cast<uint8_t>((before << (8 - span.shift)) | (at >> span.shift));
}

template <typename Rule>
void combineRow(uint8_t* dst, const uint8_t* src, const RowSpan& span) {
    dst += span.firstByte;
    const int n = span.byteCount;
    dst[0] = Rule::apply(dst[0], shiftedByte(src, 0, span), span.firstMask);
    if (n == 1) return;
    // The inner bytes are covered whole; their source bytes all exist, since
    // only the last screen byte can lie past the end of the source row.
    if (span.shift == 0) {
        if constexpr (std::is_same_v<Rule, CopyRule>) {
            std::memcpy(dst + 1, src + 1, static_cast<size_t>(n - 2));
        } else {
            for (int j = 1; j < n - 1; ++j) dst[j] = Rule::apply(dst[j], src[j], 0xFF);
        }
    } else {
        const int left = 8 - span.shift;
        for (int j = 1; j < n - 1; ++j) {
            const auto bits = static_cast<uint8_t>((src[j - 1] << left) | (src[j] >> span.shift));
            dst[j] = Rule::apply(dst[j], bits, 0xFF);
        }
    }
    dst[n - 1] = Rule::apply(dst[n - 1], shiftedByte(src, n - 1, span), span.lastMask);
}

template <typename Rule>
void drawBlock(Framebuffer& fb, int y, int height, const uint8_t* pixels, const RowSpan& span) {
    const size_t stride = static_cast<size_t>(fb.stride);
    for (int r = 0; r < height; ++r) {
        const size_t row = static_cast<size_t>(y + r) * stride;
        for (int p = 3; p >= 0; --p) {
            combineRow<Rule>(fb.planes[p].data() + row, pixels, span);
            pixels += span.sourceBytes;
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
    // little-endian machine holds them already.
    static_assert(std::endian::native == std::endian::little, "image blocks are read as little-endian bytes");
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(block.values.data()) + 4;
    switch (action) {
        case PutAction::Xor: drawBlock<XorRule>(fb, top, height, pixels, span); break;
        case PutAction::Or: drawBlock<OrRule>(fb, top, height, pixels, span); break;
        case PutAction::And: drawBlock<AndRule>(fb, top, height, pixels, span); break;
        case PutAction::Copy: drawBlock<CopyRule>(fb, top, height, pixels, span); break;
        case PutAction::CopyInverted: drawBlock<CopyInvertedRule>(fb, top, height, pixels, span); break;
        default: throw ServiceError(kIllegalFunctionCall);
    }
    screen.changed();
}

}  // namespace media
