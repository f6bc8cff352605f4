# 64-bit ARM with Debian's g++-aarch64-linux-gnu; see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QR_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
