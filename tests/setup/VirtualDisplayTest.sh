#!/usr/bin/env bash
# Virtual displays started all at once, as parallel tests and other programs on the machine start
# them: each must come up on a display of its own that takes clients while the others run.
#
#   VirtualDisplayTest.sh LAUNCHER [LAUNCHER ARGUMENTS...]    (scripts/virtual-display.sh)
set -euo pipefail
count=24
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pids=()
for i in $(seq $count); do
    # Each holds its display for a while, so that all of them are up at the same time.
    "$@" sh -c 'xdpyinfo > /dev/null && echo "display $DISPLAY" && sleep 3' > "$work/$i" 2>&1 &
    pids+=($!)
done
failed=()
for i in $(seq $count); do
    wait "${pids[$((i - 1))]}" || failed+=("$i: $(cat "$work/$i")")
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAIL: ${#failed[@]} of $count displays did not take a client:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
fi
displays="$(cat "$work"/* | sed -n 's/^display //p' | sort -u | wc -l)"
if [ "$displays" -ne $count ]; then
    echo "FAIL: $count displays ran at once on only $displays numbers" >&2
    exit 1
fi
echo "$count displays at once, each on a number of its own"
