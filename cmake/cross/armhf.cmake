# Cross build for 32-bit Raspberry Pi OS (Debian armhf): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(EPD_CROSS_TRIPLET arm-linux-gnueabihf)
set(EPD_CROSS_DEBIAN_ARCH armhf)
set(EPD_CROSS_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/Cross.cmake)
