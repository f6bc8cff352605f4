#pragma once
// A level as the part of a web address after "#level=": a version letter,
// then the 112 cells at three bits each, packed from the top bit down and
// written in URL-safe base64 without padding (56 characters). Only the
// codes 0 to 4 fit; a level holding any other code has no link.

#include <optional>
#include <string>
#include <string_view>

#include "game/board.h"

namespace level {

// What the address part says, after "#".
inline constexpr std::string_view kLinkKey = "level=";

enum class LinkFault {
    None,
    Version,    // not a link of this version
    Length,     // too short or too long
    Character,  // a character outside URL-safe base64
    Code,       // a cell code above 4
};

// "level=" and the encoded cells, or nothing when a cell holds a code other
// than 0 to 4.
std::optional<std::string> levelLink(const game::Board& board);

// The board for an address part: "level=..." or the encoded cells alone,
// either with or without a leading "#". Sets `fault` and returns nothing for
// anything that levelLink cannot have written.
std::optional<game::Board> boardFromLink(std::string_view text, LinkFault& fault);

// The fault in a few words, for the tools.
std::string_view linkFaultText(LinkFault fault);

}  // namespace level
