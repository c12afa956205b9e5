#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, 1024x768 in 24-bit colour (or the size
# MORVELT_DISPLAY_SIZE gives, such as 1600x1000, for a host's whole window), and ends the display
# when the command ends:
#
#   virtual-display.sh COMMAND [ARGUMENTS...]
#
# Each number is tried by an X server of our own, which takes it (its lock file and sockets) or
# ends at once when another server has it, and tells through -displayfd only once it takes
# clients. Any number of these, beside other X servers on the machine, start at once without ever
# meeting on one number; xvfb-run -a guesses a free number from /tmp's lock files and takes a
# server that started in the same moment for its own. Numbers start at 200, clear of :0, which
# programs fall back to when they have no DISPLAY, and of those xvfb-run takes from 99 on.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: virtual-display.sh COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/morvelt-display.XXXXXX")"
server=""
end_display() {
    if [ -n "$server" ]; then
        kill "$server" 2> /dev/null || true
        wait "$server" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap end_display EXIT
# A test run that is stopped still ends its display.
trap 'exit 143' TERM
trap 'exit 130' INT

# Clients need the server's cookie. The display's number is not known before the server runs, so
# the one entry stands for any display of this machine; no other program reads this file.
touch "$work/auth"
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $(mcookie)" |
    xauth -q -f "$work/auth" nmerge -

mkfifo "$work/display"
number=""
for candidate in $(seq 200 399); do
    Xvfb ":$candidate" -displayfd 3 -screen 0 "${MORVELT_DISPLAY_SIZE:-1024x768}x24" -nolisten tcp -auth "$work/auth" \
        3> "$work/display" 2> "$work/server.log" &
    server=$!
    read -r number < "$work/display" || true
    [ -z "$number" ] || break
    wait "$server" || true
    server=""
done
if [ -z "$number" ]; then
    echo "virtual-display.sh: Xvfb took none of the displays :200 to :399; the last said:" >&2
    cat "$work/server.log" >&2
    exit 1
fi

status=0
DISPLAY=":$number" XAUTHORITY="$work/auth" "$@" || status=$?
exit $status
