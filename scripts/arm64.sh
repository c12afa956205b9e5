#!/usr/bin/env bash
# Builds Morvelt for Linux on 64-bit Arm (aarch64) on Debian 12 for x86-64: cross-compiles the
# bundles, the application, the render tool, the factory presets and the tests with Debian's
# cross toolchain against Debian's arm64 libraries (multiarch), runs the tests under qemu-aarch64,
# and writes build-arm64/packages/morvelt_<version>_arm64.deb and
# morvelt-<version>-linux-aarch64.tar.gz. Installs what it needs first (only what is missing),
# with arm64 added to dpkg's architectures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}-arm64"
jobs="$(nproc)"
# Paths inside the checkout reach ccache relative to it, so that another clone (CI's) reuses
# what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# The arm64 libraries come from the same archive as this machine's; the set-up refreshes apt's
# lists for them whenever something is missing.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
fi
bash "$root/scripts/setup.sh" crossbuild-essential-arm64 \
    libasound2-dev:arm64 libjack-jackd2-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64 libx11-dev:arm64 \
    libxrandr-dev:arm64 libxinerama-dev:arm64 libxcursor-dev:arm64 libxext-dev:arm64 libxcomposite-dev:arm64 \
    libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 liblilv-dev:arm64 \
    libxss1:arm64

missing=()
for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump aarch64-linux-gnu-pkg-config qemu-aarch64; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
[ -e /lib/ld-linux-aarch64.so.1 ] || missing+=(/lib/ld-linux-aarch64.so.1)
if [ ${#missing[@]} -gt 0 ]; then
    echo "arm64.sh: the cross toolchain, the emulator or the arm64 libraries are incomplete; missing: ${missing[*]}" >&2
    echo "(Debian packages crossbuild-essential-arm64, qemu-user and libc6:arm64)" >&2
    exit 1
fi

# The framework's CMake package as Debian installs it; its build tools stay x86-64 programs.
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n 1)")"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64-linux-gnu.cmake" -DJUCE_DIR="$juce_dir"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "Linux arm64 packages:"
ls "$build"/packages/morvelt_*_arm64.deb "$build"/packages/morvelt-*-linux-aarch64.tar.gz
