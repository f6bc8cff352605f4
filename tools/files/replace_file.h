#pragma once
// Writing a data file without writing through a link.

#include <filesystem>
#include <string>
#include <string_view>

namespace tools::files {

// Makes text the whole content of path. A symbolic link at path is replaced
// by a file of its own instead of being written through, so that a link to a
// shipped data file never changes the shipped file. The text goes to a new
// file beside path that then takes path's place, so the game never reads half
// a file. False, with the reason in error, when that fails.
bool writeFileReplacing(const std::filesystem::path& path, std::string_view text, std::string& error);

}  // namespace tools::files
