# Cross-building for 64-bit ARM Linux (aarch64) on a Debian amd64 machine
# with Debian's cross compiler and the :arm64 development packages beside
# the amd64 ones (multiarch; scripts/deps.sh arm64 installs them).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
# scripts/arm64.sh configures, builds and tests such a tree. Its programs
# (tests, and gtest_discover_tests at build time) run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian multiarch: the arm64 libraries are in /usr/lib/aarch64-linux-gnu,
# their CMake packages below it, their headers in /usr/include (shared with
# amd64) and /usr/include/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Never an x86-64 library or package by mistake: libraries, headers and
# packages from the cross root and the multiarch folders only; programs
# (pkg-config, ninja, the code generators) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake /usr/include/x86_64-linux-gnu)
# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs run under plain qemu-aarch64, which finds the loader at
# /lib/ld-linux-aarch64.so.1 (libc6:arm64). Not "-L /usr/aarch64-linux-gnu":
# that takes the cross package's loader, while the host's ld.so.cache sends
# it to libc6:arm64's C library, a build of another version, and the two
# together hang the first pthread_create. DUET_EMULATOR tells a test that an
# emulator runs it, for what only real processors can show (the memory
# order of threads).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(DUET_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR env DUET_EMULATOR=qemu-aarch64 ${DUET_QEMU_AARCH64})
endif()
