#include "apps/spiel/terminal_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <optional>

namespace spiel {
namespace {

// Each umlaut and ß in UTF-8, and how German writes it without them.
constexpr std::string_view kSpelledOut[][2] = {
    {"\xc3\xa4", "ae"}, {"\xc3\xb6", "oe"}, {"\xc3\xbc", "ue"}, {"\xc3\x84", "Ae"},
    {"\xc3\x96", "Oe"}, {"\xc3\x9c", "Ue"}, {"\xc3\x9f", "ss"},
};

bool isUtf8(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

std::string spellOut(std::string_view utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            out += utf8[at++];
            continue;
        }
        bool spelt = false;
        for (const auto& [letter, ascii] : kSpelledOut) {
            if (utf8.compare(at, letter.size(), letter) == 0) {
                out += ascii;
                at += letter.size();
                spelt = true;
                break;
            }
        }
        if (spelt) continue;
        // One '?' for the whole character: its lead byte and what follows.
        out += '?';
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xc0) == 0x80) ++at;
    }
    return out;
}

// The text converted by iconv, or nothing when the encoding is unknown to
// it or lacks a character of the text.
std::optional<std::string> convert(std::string_view utf8, const std::string& codeset) {
    iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's failure value
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // No encoding iconv knows takes more than four bytes for a character.
    std::string out(utf8.size() * 4 + 16, '\0');
    std::string in(utf8);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (converted == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string terminalCodeset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    std::string codeset = "ANSI_X3.4-1968";
    if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

std::string encodeForTerminal(std::string_view utf8, const std::string& codeset) {
    if (isUtf8(codeset)) return std::string(utf8);
    if (std::optional<std::string> converted = convert(utf8, codeset)) return *converted;
    return spellOut(utf8);
}

}  // namespace spiel
