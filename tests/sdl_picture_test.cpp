// What the desktop host sends to the window: the changed part of the
// framebuffer as RGB, and its sharp scaling to the window's size on the CPU.

#include <gtest/gtest.h>

#include <string>

#include "hosts/sdl/frame_converter.h"
#include "hosts/sdl/sharp_scaler.h"
#include "media/display/palette.h"
#include "media/display/picture_layout.h"
#include "media/display/render.h"

namespace {

using hosts::PixelRect;

media::Framebuffer graphics(int width, int height) {
    media::Framebuffer fb;
    fb.graphics = true;
    fb.width = width;
    fb.height = height;
    fb.stride = width / 8;
    for (auto& plane : fb.planes) plane.assign(static_cast<size_t>(fb.stride) * height, 0);
    return fb;
}

void setPixel(media::Framebuffer& fb, int x, int y, uint8_t colour) {
    const size_t at = static_cast<size_t>(y) * fb.stride + x / 8;
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < 4; ++p) {
        fb.planes[p][at] = static_cast<uint8_t>((fb.planes[p][at] & ~bit) | ((colour >> p) & 1 ? bit : 0));
    }
    ++fb.version;
}

std::string text(const PixelRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

TEST(FrameConverter, ReportsTheChangedSpanAndKeepsThePictureEqualToAFullRender) {
    hosts::FrameConverter converter;
    media::Framebuffer fb = graphics(320, 200);
    EXPECT_EQ(text(converter.update(fb)), "0,0 320x200");  // the first picture is all new
    EXPECT_EQ(text(converter.update(fb)), "0,0 0x0");      // nothing changed

    setPixel(fb, 17, 5, 14);
    setPixel(fb, 100, 9, 4);
    // Whole bytes of eight pixels, from the first changed row to the last.
    EXPECT_EQ(text(converter.update(fb)), "16,5 88x5");
    EXPECT_EQ(converter.picture().pixels, media::renderFramebuffer(fb).pixels);

    setPixel(fb, 319, 199, 9);
    EXPECT_EQ(text(converter.update(fb)), "312,199 8x1");
    EXPECT_EQ(converter.picture().pixels, media::renderFramebuffer(fb).pixels);

    // Another mode is all new; so is anything after a reset.
    media::Framebuffer wide = graphics(640, 480);
    EXPECT_EQ(text(converter.update(wide)), "0,0 640x480");
    converter.reset();
    EXPECT_EQ(text(converter.update(wide)), "0,0 640x480");
}

TEST(FrameConverter, TextScreensChangeByCell) {
    hosts::FrameConverter converter;
    media::Framebuffer fb;
    fb.cells.assign(size_t{80} * 25, 0x0720);
    EXPECT_EQ(text(converter.update(fb)), "0,0 640x400");
    fb.cells[2 * 80 + 3] = 0x0741;  // an 'A' in row 2, column 3
    const PixelRect r = converter.update(fb);
    EXPECT_GE(r.x, 3 * 8);
    EXPECT_LE(r.x + r.width, 4 * 8);
    EXPECT_GE(r.y, 2 * 16);
    EXPECT_LE(r.y + r.height, 3 * 16);
    EXPECT_FALSE(r.empty());
    EXPECT_EQ(converter.picture().pixels, media::renderFramebuffer(fb).pixels);
}

// A source with a different colour in every pixel, so that any pixel taken
// from the wrong place shows.
media::RgbImage checkered(int width, int height) {
    media::RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(static_cast<uint32_t>((x * 7) % 256 << 16 | (y * 13) % 256 << 8 | (x + y) % 256));
        }
    }
    return image;
}

std::vector<uint32_t> scaleAll(const hosts::SharpScaler& scaler, const media::RgbImage& source,
                               const media::PictureLayout& layout) {
    std::vector<uint32_t> out(static_cast<size_t>(layout.width) * layout.height);
    scaler.scale(source, {0, 0, layout.width, layout.height}, out.data(), layout.width);
    return out;
}

TEST(SharpScaler, WholeMultiplesAreBlocksAndFractionsBlendOnlyAtBlockEdges) {
    const struct {
        int outW, outH, srcW, srcH;
    } cases[] = {
        {1280, 960, 640, 480},  // exact 2x
        {1280, 960, 320, 200},  // 4x, then 4.8x tall
        {1280, 960, 640, 400},  // the text screen: 2x, then 2.4x tall
        {1000, 750, 320, 200},  // 3x, then fractions both ways
        {320, 240, 640, 480},   // smaller than the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH) + " from " + std::to_string(c.srcW) + "x" +
                     std::to_string(c.srcH));
        const media::PictureLayout layout = media::layoutPicture(c.outW, c.outH, c.srcW, c.srcH);
        const media::RgbImage source = checkered(c.srcW, c.srcH);
        hosts::SharpScaler scaler;
        scaler.configure(c.srcW, c.srcH, layout);
        const std::vector<uint32_t> out = scaleAll(scaler, source, layout);
        if (c.outW < c.srcW) continue;  // shrinking: only that it stays in bounds
        size_t wrongCentres = 0, blended = 0;
        for (int y = 0; y < c.srcH; ++y) {
            for (int x = 0; x < c.srcW; ++x) {
                // The centre of each source pixel's area shows it unblended.
                const int ox = static_cast<int>((x + 0.5) * layout.width / c.srcW);
                const int oy = static_cast<int>((y + 0.5) * layout.height / c.srcH);
                if (out[static_cast<size_t>(oy) * layout.width + ox] != source.pixels[y * c.srcW + x]) ++wrongCentres;
            }
        }
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const int sx = x * c.srcW / layout.width, sy = y * c.srcH / layout.height;
                if (out[static_cast<size_t>(y) * layout.width + x] != source.pixels[sy * c.srcW + sx]) ++blended;
            }
        }
        EXPECT_EQ(wrongCentres, 0u);
        if (layout.exact) {
            EXPECT_EQ(blended, 0u);
        } else {
            // One blended line at most per block edge in each direction.
            const size_t edges =
                static_cast<size_t>(c.srcW) * layout.height + static_cast<size_t>(c.srcH) * layout.width;
            EXPECT_GT(blended, 0u);
            EXPECT_LE(blended, edges);
        }
    }
}

TEST(SharpScaler, ScalingTheAffectedAreaAloneGivesTheSamePixels) {
    const media::PictureLayout layout = media::layoutPicture(1000, 750, 320, 200);
    media::RgbImage source = checkered(320, 200);
    hosts::SharpScaler scaler;
    scaler.configure(320, 200, layout);
    std::vector<uint32_t> shown = scaleAll(scaler, source, layout);

    const PixelRect changed{40, 30, 16, 3};
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        for (int x = changed.x; x < changed.x + changed.width; ++x) source.pixels[y * 320 + x] ^= 0xFFFFFF;
    }
    const PixelRect area = scaler.affected(changed);
    ASSERT_FALSE(area.empty());
    scaler.scale(source, area, shown.data() + static_cast<size_t>(area.y) * layout.width + area.x, layout.width);
    EXPECT_EQ(shown, scaleAll(scaler, source, layout)) << "area " << text(area);
    // The area reaches one blended pixel beyond the enlarged blocks at most.
    EXPECT_GE(area.x, 40 * layout.width / 320 - 1);
    EXPECT_LE(area.x + area.width, 56 * layout.width / 320 + 2);
}

}  // namespace
