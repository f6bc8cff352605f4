#pragma once
// The numbers the tool reports (as message and exit code) when writing the
// settings file fails.

namespace setup {

// The error number a file step that failed with errno `err` is reported as.
int errorNumberFor(int err);

// Reported when the disk takes fewer bytes than were written.
inline constexpr int kShortWrite = 101;

}  // namespace setup
