#pragma once
// The one failure every media service raises, and the numbers it carries.
// The game's error handler shows the number; the host's own reason rides
// along for the one diagnostic line the desktop program writes.

#include <exception>

namespace media {

enum ErrorNumber : int {
    kIllegalFunctionCall = 5,  // argument outside what an operation accepts
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kInternalError = 51,
    kBadFileNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kDeviceIoError = 57,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

struct ServiceError : std::exception {
    int number;
    int systemError = 0;  // the host's errno behind it, 0 when the host reported nothing
    explicit ServiceError(int n) : number(n) {}
    ServiceError(int n, int err) : number(n), systemError(err) {}
    const char* what() const noexcept override { return "media service error"; }
};

// Thrown when a Ctrl+Break request is honoured (at the next key taken or text
// written). It unwinds to the program's end, which lets the music fall silent
// and exits with 255; nothing more is shown.
struct BreakExit {};

}  // namespace media
