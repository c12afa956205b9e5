# Cross-compiling for Linux on 64-bit Arm with Debian's cross toolchain (crossbuild-essential-arm64)
# against the arm64 libraries that multiarch installs beside this machine's own, in
# /usr/lib/aarch64-linux-gnu: the root is this machine's, so nothing else needs a sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-g++)
set(PKG_CONFIG_EXECUTABLE ${CMAKE_LIBRARY_ARCHITECTURE}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The programs the build runs (the LV2 Turtle writer, the factory preset tool) and the tests run
# under Debian's user-mode emulator, which finds the arm64 loader and libraries where multiarch
# puts them.
find_program(MORVELT_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MORVELT_QEMU_AARCH64}")
