#!/usr/bin/env bash
# Builds a release and makes the Linux packages into build/packages: the Debian package
# morvelt_<version>_amd64.deb and the portable tarball morvelt-<version>-linux-x86_64.tar.gz.
# Then checks the Debian package with lintian, Debian's package checker.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target Morvelt_VST3 Morvelt_LV2 morvelt-render morvelt_package_files morvelt_manual
(cd "$build" && cpack --config CPackConfig.cmake)

lintian --fail-on error,warning "$build"/packages/morvelt_*_amd64.deb
ls -l "$build"/packages/*.deb "$build"/packages/*.tar.gz
