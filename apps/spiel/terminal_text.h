#pragma once
// The game's text screen goes to the terminal at the end of a run. The text
// is held as UTF-8; the terminal gets it in the encoding of the locale
// (LC_CTYPE), as the sound setup writes its own screen.

#include <string>
#include <string_view>

namespace spiel {

// The character encoding the environment's locale names (LC_ALL, LC_CTYPE,
// LANG), e.g. "UTF-8" or "ANSI_X3.4-1968" for C. The program's own locale
// stays the C locale, so nothing else it does changes with the
// environment. Call it before any other thread runs.
std::string terminalCodeset();

// utf8 in that encoding. Where the encoding has no form for a character
// (plain ASCII above all) German letters are spelt out (ü as ue, ß as ss),
// the same way the setup does it, and anything else becomes '?'.
std::string encodeForTerminal(std::string_view utf8, const std::string& codeset);

}  // namespace spiel
