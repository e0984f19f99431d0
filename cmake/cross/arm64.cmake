# Cross build for 64-bit Raspberry Pi OS (Debian arm64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(EPD_CROSS_TRIPLET aarch64-linux-gnu)
set(EPD_CROSS_DEBIAN_ARCH arm64)
set(EPD_CROSS_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/Cross.cmake)
