#pragma once
// How failures the host's file system reports (errno values) become the error
// numbers the game shows.

namespace media {

// The error number for a host errno value; 51 for one with no closer number.
int errorNumberForErrno(int err);

}  // namespace media
