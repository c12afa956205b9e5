#!/usr/bin/env bash
# Regenerates the manual's pictures of Morvelt in real hosts: Ardour with Morvelt's editor open
# (docs/ardour.png) and Audacity with Morvelt's effect dialog (docs/audacity.png). Each host runs
# with a user folder of its own, on a virtual X display big enough for its whole window, and finds
# the build's LV2 bundle through LV2_PATH; nothing is installed for the system or the user.
#
#   MORVELT_BUILD_DIR=build scripts/make-host-pictures.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVELT_BUILD_DIR:-$root/build}"
docs="$root/docs"
pictures="$root/scripts/host-pictures"
lv2="$build/Morvelt_artefacts/Release/LV2"

bash "$root/scripts/setup.sh" ardour audacity xdotool
[ -f "$lv2/Morvelt.lv2/manifest.ttl" ] || {
    echo "make-host-pictures.sh: no LV2 bundle in $lv2: build Morvelt first" >&2
    exit 1
}

work="$(mktemp -d)"
# A failed run keeps its folder: the hosts' logs and user folders tell what went wrong.
keep_on_failure() {
    local status=$?
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "make-host-pictures.sh: the hosts' logs are in $work" >&2
    fi
}
trap keep_on_failure EXIT
mkdir "$work/ardour" "$work/audacity"
(cd "$work" && "$build/tools/morvelt-render" -o demo.wav > /dev/null && mv demo-dry.wav demo-phrase.wav)

# Each host on a display of its own, its run timed.
picture() {
    local host="$1" start=$SECONDS
    shift
    MORVELT_DISPLAY_SIZE=1600x1000 "$root/scripts/virtual-display.sh" \
        "$pictures/$host.sh" "$work/$host" "$lv2" "$@" "$docs/$host.png"
    echo "docs/$host.png: $((SECONDS - start)) s"
}
picture ardour
picture audacity "$work/demo-phrase.wav"
