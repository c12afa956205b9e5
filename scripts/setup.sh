#!/usr/bin/env bash
# Installs what building and testing Morvelt needs on Debian 12. Safe to run again:
# it only asks apt for packages that are missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config patch ccache git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    googletest libgtest-dev libbenchmark-dev
    lv2-dev liblilv-dev sordi lilv-utils
    clang libclang-rt-14-dev qemu-user
    fonts-dejavu-core xvfb xauth x11-utils imagemagick time
    lintian libxss1 desktop-file-utils file
    pandoc vorbis-tools
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    source "$(dirname "$0")/apt.sh"
    apt_update
    apt_install "${missing[@]}"
fi
