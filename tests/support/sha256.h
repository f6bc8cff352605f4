#pragma once
// SHA-256 of a byte string, as lower-case hex (the form sha256sum prints), so
// large outputs such as a whole game's sound can be compared with a short
// committed digest.

#include <string>
#include <string_view>

namespace testsupport {

std::string sha256Hex(std::string_view bytes);

}  // namespace testsupport
