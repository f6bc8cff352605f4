# Shared part of the cross toolchains: Debian's cross compiler for
# QR_CROSS_TRIPLE, the target's C library from its cross packages under
# /usr/<triple>, and the target's other libraries from Debian packages
# unpacked into QR_CROSS_SYSROOT (scripts/cross-test.sh fills it). Programs
# built here run through qemu-user, which this machine does not register
# for foreign executables, so CMake and the tests start them through
# CMAKE_CROSSCOMPILING_EMULATOR.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QR_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QR_CROSS_TRIPLE})

if(NOT QR_CROSS_SYSROOT AND DEFINED ENV{QR_CROSS_SYSROOT})
  set(QR_CROSS_SYSROOT $ENV{QR_CROSS_SYSROOT})
endif()
if(NOT QR_CROSS_SYSROOT)
  message(FATAL_ERROR "QR_CROSS_SYSROOT: the unpacked target libraries (scripts/cross-test.sh sets it)")
endif()
set(QR_CROSS_SYSROOT ${QR_CROSS_SYSROOT} CACHE PATH "Target libraries unpacked from Debian packages")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QR_CROSS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${QR_CROSS_TRIPLE} ${QR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(_qr_libs ${QR_CROSS_SYSROOT}/usr/lib/${QR_CROSS_TRIPLE})
set(_qr_base_libs ${QR_CROSS_SYSROOT}/lib/${QR_CROSS_TRIPLE})
# Multiarch headers (such as SDL's configuration) live under the triple.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${QR_CROSS_SYSROOT}/usr/include/${QR_CROSS_TRIPLE}")
# The linker looks for the libraries' own dependencies here.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${_qr_libs} -Wl,-rpath-link,${_qr_base_libs} -Wl,-rpath-link,${_qr_libs}/pulseaudio")
# The target's own locale data: the build machine's is compiled for its byte
# order, and a big-endian C library cannot read it.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${QR_CROSS_TRIPLE}
    -E LD_LIBRARY_PATH=${_qr_libs}:${_qr_base_libs}:${_qr_libs}/pulseaudio
    -E LOCPATH=${QR_CROSS_SYSROOT}/usr/lib/locale)
