#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the given Wine prefix; the build's
# tests and test discovery start every program through this.
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# A missing prefix is made first (Wine takes some seconds to set one up). The programs open
# windows, so they need an X display: scripts/windows.sh runs the tests under xvfb-run.
set -euo pipefail
prefix="$1"
shift

wine=""
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        wine="$candidate"
        break
    fi
done
if [ -z "$wine" ]; then
    echo "wine-run.sh: Wine is not installed (Debian package wine64); bash scripts/windows.sh installs it" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: no X display for the Windows programs; run the tests under xvfb-run -a" >&2
    exit 1
fi

export WINEPREFIX="$prefix" WINEARCH=win64
# No Mono or Gecko downloads, and only real errors on the terminal.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG="${WINEDEBUG:--all}"

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    # Several tests may start at once; one of them sets the prefix up.
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            "$wine" wineboot --init > /dev/null 2>&1
            "$(dirname "$wine")/wineserver" -w
        fi
    ) 9> "$prefix.lock"
fi

exec "$wine" "$@"
