// Code page 437: the glyphs the screen shows as UTF-8, and typed text back
// into the code page.

#include <gtest/gtest.h>

#include <string>

#include "media/display/cp437.h"

namespace {

namespace cp437 = media::cp437;

TEST(Cp437, ScreenBytesShowTheirGlyphs) {
    const struct {
        const char* what;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ASCII", "Ende!", "Ende!"},
        {"byte 0 is blank", std::string("a\0b", 3), "a b"},
        {"smiley", "\x01", "\xE2\x98\xBA"},
        {"arrow right", "\x1A", "\xE2\x86\x92"},
        {"house", "\x7F", "\xE2\x8C\x82"},
        {"umlauts", "\x84\x94\x81\x8E\x99\x9A", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C"},
        {"sharp s", "\xE1", "\xC3\x9F"},
        {"full block", "\xDB", "\xE2\x96\x88"},
        {"double frame corner", "\xC9", "\xE2\x95\x94"},
        {"no-break space", "\xFF", "\xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437::toUtf8(c.bytes), c.utf8) << c.what;
    }
}

TEST(Cp437, TypedTextBecomesCodePage437) {
    const struct {
        const char* utf8;
        std::string cp437;
    } cases[] = {
        {"z", "z"},
        {"\xC3\xA4", "\x84"},                          // ä
        {"\xC3\xB6", "\x94"},                          // ö
        {"\xC3\xBC", "\x81"},                          // ü
        {"\xC3\x9F", "\xE1"},                          // ß
        {"\xC3\x84\xC3\x96\xC3\x9C", "\x8E\x99\x9A"},  // ÄÖÜ
        {"\xC2\xA7", ""},                              // § is only a control's picture
        {"a\xE2\x82\xAC"
         "b",
         "ab"},                      // the euro sign has no code
        {"\xE2\x98\xBA", ""},        // a control's picture is not typed text
        {"\t", "\t"},                // controls keep their value
        {"\xF0\x9F\x98\x80x", "x"},  // beyond the basic plane
        {"\xC3", ""},                // cut short
        {"\xC3z", "z"},              // a lead byte without its continuation
        {"\xC0\xBA", ""},            // overlong
        {"\xED\xA0\x80", ""},        // a surrogate
        {"\xBC", ""},                // a stray continuation byte
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437::fromUtf8(c.utf8), c.cp437) << testing::PrintToString(std::string(c.utf8));
    }
}

// Every printable byte comes back from its own glyph, so the two directions
// use one table; the pictures of the control bytes do not.
TEST(Cp437, PrintableGlyphsTypeBackToTheirByte) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(one)), one) << "byte " << byte;
    }
}

}  // namespace
