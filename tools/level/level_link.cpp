/*
 * Packs a level's cells into a short text for a web address and unpacks such text into a board.
 * Both directions go through one array of bits, filled three at a time from cells and emptied six
 * at a time into characters, or the reverse. The two must agree on cell order, bit order and
 * alphabet, or existing links would decode to other levels.
 */
#include "tools/level/level_link.h"

#include <array>
#include <cstdint>

namespace level {

namespace {

// The version letter: a later encoding would take another one, so that an
// old link is never read by a new rule.
constexpr char kVersion = 'a';
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kBitsPerCell = 3;
constexpr int kCellBits = game::kLevelCells * kBitsPerCell;  // 336, a whole number of six-bit characters
constexpr int kCharacters = kCellBits / 6;
static_assert(kCellBits % 6 == 0);
constexpr int kHighestCode = 4;

int alphabetIndex(char c) {
    const auto at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::optional<std::string> levelLink(const game::Board& board) {
    std::array<bool, kCellBits> bits{};
    for (int k = 0; k < game::kLevelCells; ++k) {
        const int16_t value = board.at(game::levelCell(k));
        // Checked before packing, since only the low three bits are kept: a code of 9 would
        // otherwise be written as 1.
        if (value < 0 || value > kHighestCode) return std::nullopt;
        for (int b = 0; b < kBitsPerCell; ++b)
            bits[k * kBitsPerCell + b] = ((value >> (kBitsPerCell - 1 - b)) & 1) != 0;
    }
    std::string text(kLinkKey);
    text += kVersion;
    for (int c = 0; c < kCharacters; ++c) {
        int index = 0;
        // Two cells share a character, the first in the high bits: codes 2 and 3 give 010 011,
        // index 19, the letter 'T'.
        for (int b = 0; b < 6; ++b) index = index * 2 + (bits[c * 6 + b] ? 1 : 0);
        text += kAlphabet[index];
    }
    return text;
}

std::optional<game::Board> boardFromLink(std::string_view text, LinkFault& fault) {
    // The '#' must go first, as the key is looked for only at the very front; each of the two may
    // be absent.
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.starts_with(kLinkKey)) text.remove_prefix(kLinkKey.size());
    fault = LinkFault::None;
    if (text.empty() || text.front() != kVersion) {
        fault = LinkFault::Version;
        return std::nullopt;
    }
    text.remove_prefix(1);
    // With the length exact, the loop below can index text freely and fills every bit.
    if (text.size() != kCharacters) {
        fault = LinkFault::Length;
        return std::nullopt;
    }
    std::array<bool, kCellBits> bits{};
    for (int c = 0; c < kCharacters; ++c) {
        const int index = alphabetIndex(text[c]);
        if (index < 0) {
            fault = LinkFault::Character;
            return std::nullopt;
        }
        for (int b = 0; b < 6; ++b) bits[c * 6 + b] = ((index >> (5 - b)) & 1) != 0;
    }
    game::LevelCodes codes{};
    for (int k = 0; k < game::kLevelCells; ++k) {
        int value = 0;
        for (int b = 0; b < kBitsPerCell; ++b) value = value * 2 + (bits[k * kBitsPerCell + b] ? 1 : 0);
        // Three bits can hold up to 7, so valid characters may still spell the codes 5 to 7, which
        // levelLink never writes.
        if (value > kHighestCode) {
            fault = LinkFault::Code;
            return std::nullopt;
        }
        codes[k] = static_cast<int16_t>(value);
    }
    return game::boardOf(codes);
}

std::string_view linkFaultText(LinkFault fault) {
    switch (fault) {
        case LinkFault::None: return "ok";
        case LinkFault::Version: return "not a level link";
        case LinkFault::Length: return "wrong length";
        case LinkFault::Character: return "bad character";
        case LinkFault::Code: return "cell code out of range";
    }
    return "not a level link";
}

}  // namespace level
