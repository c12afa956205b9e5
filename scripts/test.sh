#!/usr/bin/env bash
# Builds Morvelt with its tests and runs every test: the release build (with the Ardour
# session, jalv on a JACK server of its own, and the other LV2 hosts: ffmpeg, GStreamer, lv2apply,
# lv2file, Audacity and MusE), then the in-process tests and the state
# fuzzers under AddressSanitizer and UndefinedBehaviorSanitizer, the in-process tests under
# ThreadSanitizer, the Windows build with its tests under Wine, and the Linux build for 64-bit
# Arm with its tests under qemu-aarch64.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
# Paths inside the checkout reach ccache relative to it, so that another clone (CI's) reuses
# what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The framework's programs that find no DISPLAY look for an X server at :0, which may be anyone's:
# a test that met another program's display there ended with it. No test reaches a display but
# one of its own (scripts/virtual-display.sh).
export DISPLAY=:none

bash "$root/scripts/setup.sh" ardour jalv jackd2 xdotool \
    ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
    lv2file audacity muse python3 linkchecker chromium

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

for sanitizer in address thread; do
    cmake -S "$root" -B "$build-$sanitizer" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMORVELT_SANITIZE="$sanitizer"
    cmake --build "$build-$sanitizer" -j "$jobs"
    ctest --test-dir "$build-$sanitizer" --output-on-failure -j "$jobs"
done

bash "$root/scripts/windows.sh"
bash "$root/scripts/arm64.sh"
