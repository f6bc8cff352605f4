# Release builds get the hardening that distributions build with: checked
# string and memory functions, stack protector, position-independent
# executables, read-only relocations bound at start-up, and control-flow
# protection where the compiler has it for the target. A builder who passes
# flags of their own (CXXFLAGS, LDFLAGS, or CMAKE_CXX_FLAGS and the linker
# flags on the command line), as dpkg-buildflags does, gets theirs alone.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(QR_HARDENING "Harden Release builds when the builder passes no flags of their own" ON)
if(QR_HARDENING AND "${CMAKE_CXX_FLAGS}" STREQUAL "" AND "${CMAKE_EXE_LINKER_FLAGS}" STREQUAL ""
   AND NOT QR_SANITIZE AND NOT QR_SANITIZE_THREAD)
  set(_qr_release "$<CONFIG:Release>")
  # -U first: some compilers define _FORTIFY_SOURCE themselves, and a second
  # definition would be a warning.
  add_compile_options("$<${_qr_release}:-U_FORTIFY_SOURCE>" "$<${_qr_release}:-D_FORTIFY_SOURCE=2>"
    "$<${_qr_release}:-fstack-protector-strong>")
  check_cxx_compiler_flag(-fcf-protection QR_HAVE_CF_PROTECTION)
  if(QR_HAVE_CF_PROTECTION)
    add_compile_options("$<${_qr_release}:-fcf-protection>")
  endif()
  check_pie_supported(OUTPUT_VARIABLE _qr_pie_output LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
  add_link_options("$<${_qr_release}:LINKER:-z,relro,-z,now>")
endif()
