#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the given Wine prefix; the build's
# tests and test discovery start every program through this.
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh --end PREFIX     ends every Wine program of the prefix and waits for its server
#
# A missing prefix is made first, whole, before any program runs in it (Wine takes some seconds to
# set one up). The programs open windows, so they need an X display: scripts/windows.sh runs the
# tests on one of their own (scripts/virtual-display.sh).
set -euo pipefail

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
wineserver="$(dirname "$wine")/wineserver"

# Ends every Wine program of a prefix and waits until its server is gone, so that nothing of Wine
# writes into the prefix any more.
end_wine_in() {
    [ -d "$1" ] || return 0
    WINEPREFIX="$1" "$wineserver" -k 2> /dev/null || true
    WINEPREFIX="$1" "$wineserver" -w
}

if [ $# -lt 2 ]; then
    echo "usage: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...] | wine-run.sh --end PREFIX" >&2
    exit 2
fi
# Wine takes only an absolute path for a prefix.
if [ "$1" = --end ]; then
    end_wine_in "$(realpath -m "$2")"
    exit 0
fi
prefix="$(realpath -m "$1")"
shift

if [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: no X display for the Windows programs; run them under scripts/virtual-display.sh" >&2
    exit 1
fi

export WINEARCH=win64
# No Mono or Gecko downloads, and none of Wine's debug channels on the terminal: the tests read
# what the programs print. Wine's own words on a program it cannot start come all the same.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG="${WINEDEBUG:--all}"

# Wine sets a prefix up in the background of its first program, and its server writes the registry
# out only as it ends. The prefix is therefore made under another name and takes its own only
# once that server has ended: a program never meets a prefix that is still being made, nor one
# that a run stopped half way left behind.
make_prefix() {
    local draft="$prefix.making" log="$prefix.making.log"
    end_wine_in "$draft"
    rm -rf "$draft"
    if ! WINEPREFIX="$draft" "$wine" wineboot --init > "$log" 2>&1 9>&- || ! WINEPREFIX="$draft" "$wineserver" -w; then
        echo "wine-run.sh: Wine could not set up the prefix $prefix; it said:" >&2
        cat "$log" >&2
        exit 1
    fi
    rm -f "$log" "$prefix.log"
    mv "$draft" "$prefix"
}

# Debian's Wine ends a prefix's server, and the services and the desktop that it runs, as soon as no
# program runs there, and starts them all again for the next program. A program that comes while
# they end has to wait, and Wine gives up on it after a few seconds; and what the first program of
# a series started keeps that program's output open, and so its test running, for as long as it
# lasts. The first program of a run therefore finds a server started to stay, with its services
# and desktop up and writing to the prefix's log beside it, until the run ends them (wine-run.sh
# --end). rundll32 brings the desktop up with the window it makes for the function it calls, which
# does nothing. None of them may keep the lock below.
start_session() {
    local log="$prefix.log" status=0
    "$wineserver" -p < /dev/null >> "$log" 2>&1 9>&- || status=$?
    [ $status -ne 2 ] || return 0
    if [ $status -ne 0 ] || ! "$wine" rundll32.exe user32.dll,GetDesktopWindow < /dev/null >> "$log" 2>&1 9>&-; then
        echo "wine-run.sh: Wine could not start its server or services for $prefix; it said:" >&2
        cat "$log" >&2
        exit 1
    fi
}

mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix"
# Several tests may start at once; one of them makes the prefix and starts its server, the others
# wait for it.
(
    flock 9
    [ -d "$prefix" ] || make_prefix
    start_session
) 9> "$prefix.lock"

exec "$wine" "$@"
