#include "setup/error_numbers.h"

#include <cerrno>
#include <iterator>

namespace setup {
namespace {

struct ErrnoMapping {
    int err;
    int number;
};

// The host's errno values, sorted onto the DOS error codes a user of the
// tool knows, plus 101 for a disk that takes fewer bytes than written.
// Anything not listed counts as a general failure.
//
//   errno                                   number  meaning
//   EINVAL, EOPNOTSUPP                          1   invalid function
//   ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG        3   path not found
//   EMFILE, ENFILE                              4   too many open files
//   EACCES, EPERM, EROFS, EISDIR                5   access denied
//   EBADF                                       6   invalid handle
//   ENOMEM                                      8   insufficient memory
//   ENODEV, ENXIO                              15   invalid drive
//   EIO                                        29   write fault
//   (anything else)                            31   general failure
//   EBUSY, ETXTBSY                             32   sharing violation
//   EAGAIN                                     33   lock violation
//   ENOSPC, EDQUOT, EFBIG                     101   short write (disk full)
constexpr ErrnoMapping kErrnoTable[] = {
    {EINVAL, 1},
    {EOPNOTSUPP, 1},
    {ENOENT, 3},
    {ENOTDIR, 3},
    {ELOOP, 3},
    {ENAMETOOLONG, 3},
    {EMFILE, 4},
    {ENFILE, 4},
    {EACCES, 5},
    {EPERM, 5},
    {EROFS, 5},
    {EISDIR, 5},
    {EBADF, 6},
    {ENOMEM, 8},
    {ENODEV, 15},
    {ENXIO, 15},
    {EIO, 29},
    {EBUSY, 32},
    {ETXTBSY, 32},
    {EAGAIN, 33},
    {ENOSPC, kShortWrite},
    {EDQUOT, kShortWrite},
    {EFBIG, kShortWrite},
};

constexpr int kGeneralFailure = 31;

}  // namespace

int errorNumberFor(int err) {
    for (const auto& entry : kErrnoTable) {
        if (entry.err == err) return entry.number;
    }
    return kGeneralFailure;
}

}  // namespace setup
