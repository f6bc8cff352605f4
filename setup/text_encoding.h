#pragma once
// The tool's texts are held as UTF-8; the terminal gets them in the
// encoding of the locale (LC_CTYPE).

#include <string>
#include <string_view>

namespace setup {

class TextEncoder {
public:
    // Takes the encoding of the current C locale: call setlocale first.
    TextEncoder();
    std::string encode(std::string_view utf8) const;

private:
    enum class Kind { Utf8, Ascii, Other };
    Kind kind_;
    std::string codeset_;
};

// German letters spelt out in ASCII (ä as ae, ß as ss); other non-ASCII
// characters become '?'.
std::string spellOutInAscii(std::string_view utf8);

}  // namespace setup
