#!/usr/bin/env bash
# Builds the libraries that the framework needs for the Windows build and that Debian ships for
# MinGW only as source: static MinGW-w64 libjpeg-turbo and libpng (the image loaders) and
# libFLAC (the tools' FLAC reader), from Debian's own source packages, into PREFIX: from the
# newest version of each that the archive serves. A finished prefix is kept and reused as long as
# those are the versions it was built from.
#
#   build-mingw-deps.sh PREFIX
set -euo pipefail
prefix="$(realpath -m "${1:?usage: build-mingw-deps.sh PREFIX}")"
work="$prefix.work"
host=x86_64-w64-mingw32
toolchain="$(cd "$(dirname "$0")/.." && pwd)/cmake/toolchain-mingw-w64-x86_64.cmake"
packages=(libjpeg-turbo libpng1.6 flac)

fetch_source="$(dirname "$0")/fetch-debian-source.sh"
source "$(dirname "$0")/apt.sh"

listed_versions() {
    apt-cache showsrc "$1" 2> /dev/null | sed -n 's/^Version: //p'
}

# apt-get source needs a source entry for the archive the machine installs from.
ensure_source_entries() {
    if [ -n "$(listed_versions "${packages[0]}")" ]; then
        return
    fi
    local binaries=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$binaries" ]; then
        echo "No source entry for Debian's archive, and no $binaries to derive one from:" >&2
        echo "add a deb-src line for your mirror, then run this again." >&2
        exit 1
    fi
    echo "Adding source entries beside $binaries"
    sed 's/^Types: deb$/Types: deb-src/' "$binaries" > /etc/apt/sources.list.d/morvelt-deb-src.sources
    apt_update
}

# The version a finished prefix was built from, per package ("PACKAGE VERSION" lines).
built_version() {
    [ -f "$prefix/built-from" ] && sed -n "s/^$1 //p" "$prefix/built-from"
}

# A finished prefix is kept while the archive lists nothing newer than what it was built from.
nothing_newer_listed() {
    [ -f "$prefix/built-from" ] || return 1
    local package built version
    for package in "${packages[@]}"; do
        built="$(built_version "$package")"
        [ -n "$built" ] || return 1
        while read -r version; do
            [ -z "$version" ] || dpkg --compare-versions "$version" le "$built" || return 1
        done < <(listed_versions "$package")
    done
}

ensure_source_entries
if nothing_newer_listed; then
    exit 0
fi

# Newer versions are listed: fetch what the archive serves, which may still be what was built.
rm -rf "$work"
fetched=""
for package in "${packages[@]}"; do
    version="$(bash "$fetch_source" "$package" "$work/$package")"
    fetched+="$package $version"$'\n'
done
fetched="${fetched%$'\n'}"
if [ -f "$prefix/built-from" ] && [ "$(cat "$prefix/built-from")" = "$fetched" ]; then
    echo "The MinGW-w64 libraries in $prefix are built from the newest sources the archive serves"
    rm -rf "$work"
    exit 0
fi

echo "Building static MinGW-w64 libraries into $prefix from Debian's sources:"
echo "$fetched" | sed 's/^/    /'
rm -rf "$prefix"
mkdir -p "$prefix"

configure_and_install() {
    local source="$1"
    shift
    if ! {
        cmake -S "$source" -B "$source/build-mingw" -G "Unix Makefiles" \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" &&
            cmake --build "$source/build-mingw" -j "$(nproc)" &&
            cmake --install "$source/build-mingw"
    } > "$source.log" 2>&1; then
        tail -n 30 "$source.log" >&2
        echo "Building $(basename "$source") for MinGW-w64 failed (whole log: $source.log)" >&2
        exit 1
    fi
}

unpacked() {
    find "$work/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

jpeg="$(unpacked libjpeg-turbo)"
configure_and_install "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# The framework reads the library with JPEG_INTERNALS, which needs the internal header, and
# names the library's boolean type inside its own namespace: the type must be declared even
# when Windows' rpcndr.h declared one already.
cp "$jpeg/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* always: the framework names this type in its own namespace */|' \
    "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* always' "$prefix/include/jconfig.h" ||
    { echo "libjpeg-turbo's jconfig.h no longer has the rpcndr.h guard this script expects" >&2; exit 1; }

png="$(unpacked libpng1.6)"
configure_and_install "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="/usr/$host/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$host/include"

flac="$(unpacked flac)"
configure_and_install "$flac" -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

printf '%s' "$fetched" > "$prefix/built-from"
rm -rf "$work"
