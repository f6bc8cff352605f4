#pragma once
// A browser's KeyboardEvent.code names a key by its position on the
// keyboard; each name stands for one USB HID usage, the key the shared key
// table (media/input/key_table.h) knows.

#include <cstdint>
#include <string_view>

namespace hosts::web {

// The usage of a KeyboardEvent.code, or 0 for a name the PC keyboard lacks.
uint16_t usageOfCode(std::string_view code);

}  // namespace hosts::web
