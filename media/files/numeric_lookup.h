#pragma once
// Finding a data file by name without regard to case, on a file system that
// may well be case-sensitive.

#include <filesystem>
#include <string>
#include <string_view>

namespace media {

// ASCII a-z to A-Z; other bytes unchanged.
std::string upperCased(std::string_view text);

// Opens the file that upperName names below dir read-only and returns its
// descriptor. Each part of the name (split at '/') matches a directory entry
// whose upper-cased name equals it; among several, the one first in byte order.
// A directory raises 75; a missing file 53, a missing directory on the way 76;
// other failures their mapped number.
int openNoCase(const std::filesystem::path& dir, std::string_view upperName);

}  // namespace media
