#include "media/files/numeric_errno.h"

#include <cerrno>

#include "media/service_error.h"

namespace media {
namespace {

struct ErrnoMapping {
    int err;
    int number;
};

// The one table from host failures to error numbers. Each row follows the
// meaning of the failure as the old system would have reported it: a missing
// file, a missing path, no more handles, access denied (which that system also
// gave for a directory opened as a file), sharing and lock conflicts, no
// memory, a missing or unready device, bad media, and a device I/O error.
// Anything not listed is an internal error (51).
// clang-format off: one mapping a line, laid out by hand.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kFileNotFound},        {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},  {ELOOP, kPathNotFound},
    {EMFILE, kTooManyFiles},        {ENFILE, kTooManyFiles},
    {EACCES, kPathFileAccessError}, {EPERM, kPathFileAccessError},
    {EISDIR, kPathFileAccessError}, {EROFS, kPermissionDenied},   // write-protected
    {ETXTBSY, kPermissionDenied},                                 // sharing violation
    {EBUSY, kPermissionDenied},     {EAGAIN, kPermissionDenied},  // mandatory lock held by another
    {ENOLCK, kPermissionDenied},    {EDEADLK, kPermissionDenied},
    {ENOMEM, kOutOfMemory},         {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable},   {ENOMEDIUM, kDiskNotReady},
    {EMEDIUMTYPE, kDiskMediaError}, {EIO, kDeviceIoError},
    {ESTALE, kDeviceIoError},  // a network file system lost the file
    {EBADF, kInternalError},   // invalid handle
    {EINVAL, kInternalError},       {EFAULT, kInternalError},
    {EOVERFLOW, kInternalError},    {EFBIG, kInternalError},
};
// clang-format on

}  // namespace

int errorNumberForErrno(int err) {
    for (const auto& row : kErrnoTable)
        if (row.err == err) return row.number;
    return kInternalError;
}

}  // namespace media
