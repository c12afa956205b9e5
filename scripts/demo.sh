#!/usr/bin/env bash
# Builds the Morvelt VST3 bundle and the command-line host, then renders the built-in demo
# phrase through the bundle, as a DAW would, and lists what a host sees of the plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target Morvelt_VST3 morvelt-render

mkdir -p "$build/demo"
cd "$build/demo"
"$build/tools/morvelt-render" --list
"$build/tools/morvelt-render" -o morvelt-demo.wav
echo "Bundle: $(find "$build" -maxdepth 4 -name Morvelt.vst3 -type d | head -n 1)"
