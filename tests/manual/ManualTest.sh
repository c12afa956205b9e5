#!/usr/bin/env bash
# Checks a manual as its reader meets it, built or installed by a package: every link, picture
# and sound resolves (linkchecker, anchors included); every picture decodes; every sound example
# decodes, is as long as the demo phrase, is not silent, and the processed ones differ from the
# dry one; every parameter, curve and factory preset has its section.
#   ManualTest.sh MANUAL-FOLDER MORVELT-RENDER-COMMAND...
set -euo pipefail
manual="$1"
shift
render=("$@")
page="$manual/index.html"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$page" ] || fail "no manual at $page"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# linkchecker, started as root, runs as nobody: it reads a copy that user can read. A link to a
# missing anchor is one of its warnings, which fail the test as its errors do.
cp -r "$manual" "$work/manual"
chmod -R a+rX "$work/manual"
cat > "$work/linkcheckerrc" <<'CONFIG'
[AnchorCheck]
CONFIG
linkchecker --config "$work/linkcheckerrc" --no-status "$work/manual/index.html" \
    > "$work/links.txt" 2>&1 || { cat "$work/links.txt"; fail "broken links in the manual"; }

# Every image and sound the page names is checked above; each must also decode.
for picture in "$manual"/images/*.png; do
    identify -regard-warnings "$picture" > /dev/null || fail "$picture does not decode"
done

seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
dry="$manual/sounds/dry.ogg"
[ -f "$dry" ] || fail "no dry example"
dry_length="$(seconds "$dry")"
python3 -c "import sys; sys.exit(not 3.0 <= float(sys.argv[1]) <= 10.0)" "$dry_length" ||
    fail "the dry example lasts $dry_length s, not a few seconds"
ffmpeg -nostdin -y -v error -i "$dry" -f s16le -ac 2 -ar 48000 "$work/dry.raw"

compare() {
    python3 - "$work/dry.raw" "$1" <<'PYTHON'
import array, math, sys
def samples(path):
    values = array.array("h")
    with open(path, "rb") as f:
        values.frombytes(f.read())
    return values
dry, wet = samples(sys.argv[1]), samples(sys.argv[2])
rms = lambda values: math.sqrt(sum(v * v for v in values) / max(len(values), 1))
difference = array.array("h", (max(-32768, min(32767, a - b)) for a, b in zip(dry, wet)))
wet_level, difference_level = rms(wet) / 32768, rms(difference) / 32768
if wet_level < 10 ** (-40 / 20):
    sys.exit(f"silent: RMS {20 * math.log10(max(wet_level, 1e-9)):.1f} dBFS")
# Two Vorbis files of one phrase differ by about -50 dBFS of coding noise alone; the gentlest
# preset, "Mix Bus Glue", differs from the dry phrase by about -42 dBFS.
if difference_level < 10 ** (-46 / 20):
    sys.exit(f"no different from the dry phrase: difference {20 * math.log10(max(difference_level, 1e-9)):.1f} dBFS")
PYTHON
}

anchors=(freq1 q1 type1 drive1 mix1 freq2 q2 type2 drive2 mix2 outputGain
    curve-solid-state curve-germanium curve-tube curve-fuzz curve-tube-screamer)
presets=0
while IFS= read -r name; do
    slug="$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9]\{1,\}/-/g')"
    anchors+=("preset-$slug")
    sound="$manual/sounds/$slug.ogg"
    [ -f "$sound" ] || fail "no example for the preset $name"
    grep -q "src=\"sounds/$slug.ogg\"" "$page" || fail "no player for the preset $name"
    length="$(seconds "$sound")"
    python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 0.05)" "$length" "$dry_length" ||
        fail "the example of $name lasts $length s, the dry phrase $dry_length s"
    ffmpeg -nostdin -y -v error -i "$sound" -f s16le -ac 2 -ar 48000 "$work/wet.raw"
    compare "$work/wet.raw" || fail "the example of $name"
    presets=$((presets + 1))
done < <("${render[@]}" --list-presets | sed 's/  .*//')
[ "$presets" -gt 0 ] || fail "morvelt-render listed no presets"

for anchor in "${anchors[@]}"; do
    grep -q "id=\"$anchor\"" "$page" || fail "no section with the anchor #$anchor"
done
echo "The manual at $manual: links, ${#anchors[@]} sections, pictures and $presets examples checked"
