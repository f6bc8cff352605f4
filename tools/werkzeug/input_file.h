#pragma once
// What werkzeug reads is a regular file of a size the input can have. A
// device, a pipe whose writer never writes or a runaway file then gives a
// message at once instead of a hang or all the memory there is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace werkzeug {

// The game's largest data file, a full-screen picture, is well under a
// megabyte as text, and a PNG of the screen's size at most a few.
inline constexpr std::uintmax_t kLargestDataFile = std::uintmax_t{16} << 20;

// Why path cannot be read as an input of at most limit bytes ("not a
// regular file", "larger than 16 MiB", or why it cannot be opened), or
// nothing when it can.
std::optional<std::string> inputFileProblem(const std::filesystem::path& path, std::uintmax_t limit);

// The same for the data file name in dir, found as the game finds it, with
// kLargestDataFile as the limit. Nothing as well when the file cannot be
// opened: the game's own reading then reports that with its error number.
std::optional<std::string> dataFileProblem(const std::filesystem::path& dir, std::string_view name);

// The whole of path when it is a regular file of at most limit bytes;
// otherwise nothing, with the reason in error.
std::optional<std::string> readInputFile(const std::filesystem::path& path, std::uintmax_t limit, std::string& error);

// "4 KiB", "16 MiB", or a number of bytes, for messages.
std::string sizeText(std::uintmax_t bytes);

}  // namespace werkzeug
