/*
 * Turns UTF-8 text into bytes for the terminal's locale. The codeset is looked up once, at
 * construction, and picks one of three paths: pass through, spell out in ASCII, or convert with
 * iconv. If iconv fails, the whole text is spelt out in ASCII instead, so the caller sees no
 * error.
 */
#include "setup/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <iterator>

namespace setup {
namespace {

struct Spelling {
    std::string_view utf8;
    std::string_view ascii;
};

constexpr Spelling kGermanSpellings[] = {
    {"\xc3\xa4", "ae"}, {"\xc3\xb6", "oe"}, {"\xc3\xbc", "ue"}, {"\xc3\x84", "Ae"},
    {"\xc3\x96", "Oe"}, {"\xc3\x9c", "Ue"}, {"\xc3\x9f", "ss"},
};

// glibc reports the first of these names for the plain C locale.
bool isAsciiCodeset(std::string_view codeset) {
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

// Converts with iconv; empty result with ok = false when a character has no
// form in the target encoding.
std::string convert(const std::string& codeset, std::string_view utf8, bool& ok) {
    ok = false;
    iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};  // NOLINT(performance-no-int-to-ptr): iconv's failure value
    // Room for four bytes per input byte plus 8; the unused tail is cut off below. "Spaß" is 5
    // bytes and gets 28; ISO-8859-1 uses 4, leaving 24, so the result shrinks to 4.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - outLeft);
    ok = true;
    return out;
}

}  // namespace

TextEncoder::TextEncoder() : codeset_(nl_langinfo(CODESET)) {
    if (codeset_ == "UTF-8") {
        kind_ = Kind::Utf8;
    } else if (isAsciiCodeset(codeset_)) {
        kind_ = Kind::Ascii;
    } else {
        kind_ = Kind::Other;
    }
}

std::string TextEncoder::encode(std::string_view utf8) const {
    switch (kind_) {
        case Kind::Utf8: return std::string(utf8);
        case Kind::Ascii: return spellOutInAscii(utf8);
        case Kind::Other: break;
    }
    bool ok = false;
    std::string converted = convert(codeset_, utf8, ok);
    return ok ? converted : spellOutInAscii(utf8);
}

std::string spellOutInAscii(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        bool spelt = false;
        for (const auto& s : kGermanSpellings) {
            // substr() stops at the end of the text, so a letter cut short there just fails to
            // match.
            if (utf8.substr(i, s.utf8.size()) == s.utf8) {
                out += s.ascii;
                i += s.utf8.size();
                spelt = true;
                break;
            }
        }
        if (spelt) continue;
        // One '?' stands for a whole character: the lead byte is skipped here, its continuation
        // bytes (10xxxxxx) below, so the three bytes of "€" give a single '?'.
        out += '?';
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xc0) == 0x80) ++i;
    }
    return out;
}

}  // namespace setup
