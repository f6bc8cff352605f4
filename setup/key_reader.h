#pragma once
// Reads the sound choice from standard input, one key at a time.

#include <optional>

#include "setup/terminal.h"

namespace setup {

// Waits until a key gives '1' or '0' and returns it. Every other key is
// ignored, and so is a key that sends an escape sequence (cursor and
// function keys, Alt combinations), whatever digits the sequence holds.
// Returns nothing at the end of the input. Throws BreakRequest.
std::optional<char> readChoice(const TerminalSession& terminal);

}  // namespace setup
