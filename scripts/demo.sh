#!/usr/bin/env bash
# Builds the Morvelt bundles (VST3, and LV2 on Linux) and the command-line host, then renders
# the built-in demo phrase through the VST3 bundle, as a DAW would, lists what a host sees of the
# plug-in, and says where the bundles are.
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
for name in Morvelt.vst3 Morvelt.lv2; do
    bundle="$(find "$build" -maxdepth 4 -name "$name" -type d | head -n 1)"
    if [ -n "$bundle" ]; then
        echo "Bundle: $bundle"
    fi
done
