#!/usr/bin/env bash
# Regenerates the README's pictures with the project's own tools: the editor in a real
# window (through the VST3 host layer, on a virtual X display; on Windows too, under Wine, when
# scripts/windows.sh has built it), the drive curves, the spectrum of the demo phrase
# before and after Morvelt, its spectrum through each factory preset, the first screen of the
# built manual in a browser, and Morvelt in Ardour and Audacity (scripts/make-host-pictures.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"
docs="$root/docs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$build/tools/morvelt-render" -o demo.wav > /dev/null)
"$build/tools/morvelt-pictures" "$work" "$work/demo-dry.wav" "$work/demo.wav"
cp "$work/curves.png" "$work/spectrum.png" "$docs/"

# Every factory preset on the demo phrase, in the order the render tool lists them.
renders=()
while IFS= read -r name; do
    (cd "$work" && "$build/tools/morvelt-render" --preset "$name" -o "preset-$name.wav" > /dev/null)
    renders+=("$name=$work/preset-$name.wav")
done < <("$build/tools/morvelt-render" --list-presets | sed 's/  .*//')
"$build/tools/morvelt-pictures" --presets "$docs/presets.png" "$work/demo-dry.wav" "${renders[@]}"

MORVELT_SCREENSHOT_DIR="$docs" "$root/scripts/virtual-display.sh" \
    "$build/tests/morvelt_window_tests" > /dev/null
windows="$build-windows"
if [ -f "$windows/tests/morvelt_window_tests.exe" ]; then
    MORVELT_SCREENSHOT_DIR="$work" "$root/scripts/virtual-display.sh" \
        "$root/scripts/wine-run.sh" "$windows/wine-prefix" "$windows/tests/morvelt_window_tests.exe" > /dev/null
    "$root/scripts/wine-run.sh" --end "$windows/wine-prefix"
    cp "$work/editor.png" "$docs/editor-windows.png"
fi
# The manual's first screen as a browser shows it.
bash "$root/tests/manual/ManualInBrowser.sh" "$build/manual" "$docs/manual.png" > /dev/null
# Morvelt in Ardour and in Audacity, for the manual.
"$root/scripts/make-host-pictures.sh"
echo "Pictures written to $docs"
