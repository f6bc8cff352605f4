# 64-bit big-endian IBM Z with Debian's g++-s390x-linux-gnu; see debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QR_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
