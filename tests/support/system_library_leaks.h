#pragma once
// The system's D-Bus and GL libraries that SDL loads keep allocations to the
// end and are unloaded before the leak check can name them; what is
// allocated while an object of this type lives is not leak-checked (memory
// errors still are). Hold one for as long as an SDL host lives.

#ifdef QR_LEAK_CHECKED  // the sanitizer build (CMake's QR_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

struct SystemLibraryLeaksIgnored {
#ifdef QR_LEAK_CHECKED
    SystemLibraryLeaksIgnored() { __lsan_disable(); }
    ~SystemLibraryLeaksIgnored() { __lsan_enable(); }
#else
    SystemLibraryLeaksIgnored() {}  // user-provided, so that a guard held for its scope is no unused variable
    ~SystemLibraryLeaksIgnored() = default;
#endif
    SystemLibraryLeaksIgnored(const SystemLibraryLeaksIgnored&) = delete;
    SystemLibraryLeaksIgnored& operator=(const SystemLibraryLeaksIgnored&) = delete;
    SystemLibraryLeaksIgnored(SystemLibraryLeaksIgnored&&) = delete;
    SystemLibraryLeaksIgnored& operator=(SystemLibraryLeaksIgnored&&) = delete;
};

}  // namespace testsupport
