#!/usr/bin/env bash
# Builds Morvelt for Windows x64 on Debian 12: cross-compiles the plug-in, the host layer, the
# render tool and the tests with MinGW-w64, runs the tests under Wine (through the built bundle,
# and the editor in a real window on a virtual display), and writes
# build-windows/Morvelt-<version>-windows-x64.zip with the bundle, the licence and how to
# install it, the manual (made by the Windows build's own tools under Wine) and the installer
# build-windows/Morvelt-<version>-windows-x64-setup.msi (made by the build, with Debian's wixl,
# and tested under Wine too). Installs what it needs first (only what is missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}-windows"
jobs="$(nproc)"
# Paths inside the checkout reach ccache relative to it, so that another clone (CI's) reuses
# what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
triplet=x86_64-w64-mingw32

# Wine's preloader is only suggested by Debian, but without it Wine reserves the addresses Windows
# programs need only after the system has mapped its own libraries, and now and then one of them
# already sits there: the program then fails to start ("failed to map the shared user data",
# "ShellExecuteEx failed: Internal error").
bash "$root/scripts/setup.sh" gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools \
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine64 wine64-preloader fonts-wine dpkg-dev \
    msitools wixl ffmpeg python3 linkchecker chromium

missing=()
for tool in "$triplet-gcc-posix" "$triplet-g++-posix" "$triplet-objdump"; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
[ -x /usr/lib/wine/wine64 ] || command -v wine64 > /dev/null || missing+=(wine64)
[ -x /usr/lib/wine/wine64-preloader ] || missing+=(wine64-preloader)
if [ ${#missing[@]} -gt 0 ]; then
    echo "windows.sh: the cross toolchain or Wine is incomplete; missing: ${missing[*]}" >&2
    echo "(Debian packages g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64, wine64 and wine64-preloader)" >&2
    exit 1
fi

bash "$root/scripts/build-mingw-deps.sh" "$build/mingw-deps"

# The framework's CMake package as Debian installs it; its build tool stays a Linux program.
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n 1)")"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" \
    -DJUCE_DIR="$juce_dir" -DMORVELT_MINGW_DEPS="$build/mingw-deps"
# The build runs a Windows program too, under Wine: the tool that writes the VST3 factory presets
# from the built plug-in. The plug-in opens a message window, so it needs a display as the tests do.
"$root/scripts/virtual-display.sh" bash -c '
    cmake --build "$1" -j "$2"
    status=$?
    "$3" --end "$1/wine-prefix"
    exit $status' windows-build "$build" "$jobs" "$root/scripts/wine-run.sh"

# A fresh Wine prefix for every run, inside the build tree; one virtual display for all tests.
rm -rf "$build/wine-prefix"
"$root/scripts/virtual-display.sh" bash -c '
    ctest --test-dir "$1" --output-on-failure -j "$2"
    status=$?
    for prefix in "$1/wine-prefix" "$1/wine-prefix-installer"; do
        "$3" --end "$prefix"
    done
    exit $status' windows-tests "$build" "$jobs" "$root/scripts/wine-run.sh"

(cd "$build" && cpack -G ZIP > /dev/null)
echo "Windows package: $(ls "$build"/Morvelt-*-windows-x64.zip)"
echo "Windows installer: $(ls "$build"/Morvelt-*-windows-x64-setup.msi)"
