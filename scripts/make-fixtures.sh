#!/usr/bin/env bash
# Regenerates the committed test fixtures with the built tools. Run it only on purpose:
# the fixtures pin the sound and the saved-state format that later builds must keep.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
render="${MORVELT_BUILD_DIR:-$root/build}/tools/morvelt-render"
data="$root/tests/data"

python3 "$root/scripts/make-test-signal.py" "$data/golden-in.wav"

# The golden render: a fixed setting over a fixed signal, written as 32-bit float.
"$render" "$data/golden-in.wav" -o "$data/golden-out.wav" --float \
    --set freq1=650 --set q1=3 --set type1=Fuzz --set drive1=7.5 --set mix1=0.55 \
    --set freq2=4100 --set q2=0.8 --set type2=Germanium --set drive2=22 --set mix2=0.9 \
    --set outputGain=-4.5

# A session saved by this version: every parameter away from its default, bypass on.
"$render" "$data/golden-in.wav" -o "$(mktemp -d)/discarded.wav" --bypass \
    --set freq1=1234 --set q1=4.56 --set type1=Fuzz --set drive1=17.5 --set mix1=0.25 \
    --set freq2=88 --set q2=0.33 --set "type2=Tube Screamer" --set drive2=42 --set mix2=1 \
    --set outputGain=-7.5 --save-state "$data/session-state-1.0.1.bin"

# The processor's own part of that session: everything before the host client's 60-byte trailer.
head -c -60 "$data/session-state-1.0.1.bin" > "$data/state-1.0.1.bin"

# tests/data/lv2-state-1.0.1.ttl is the same setting as a state.ttl that lilv saved (as Ardour and
# jalv save a plug-in in a session) from the LV2 bundle of 1.0.1, whose parameters were not yet
# ports. It stays as that version wrote it and is not made again here.
