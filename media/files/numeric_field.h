#pragma once
// The value of one field of a numeric text file: the characters between two
// separators, at most 255 bytes.

#include <string_view>

#include "media/files/extended.h"

namespace media {

inline constexpr int kFieldLimit = 255;

// "&H", "&O", "&Q", "&B" or plain "&" radix forms, else a decimal number with
// optional sign, point and exponent. Text that holds no number gives 0.
Extended fieldValue(std::string_view field);

}  // namespace media
