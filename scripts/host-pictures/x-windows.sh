# shellcheck shell=bash
# Shared by the host picture scripts (sourced, not run): starting a host so that it always ends with
# the run, waiting for its windows by name, clicking inside them and taking a window's picture.
# There is no window manager on the virtual display: windows sit where they ask to be, take no
# focus of their own and have no title bars, so everything here goes by a window's own geometry.

host_groups=()

# Starts a program in a process group of its own, its output to a log, so that end_hosts ends it
# with every process it started (Ardour's wrapper, Audacity's helpers).
start_host() {
    local log="$1"
    shift
    setsid "$@" > "$log" 2>&1 < /dev/null &
    host_groups+=("$!")
}

end_hosts() {
    local group
    for group in "${host_groups[@]}"; do
        kill -- "-$group" 2> /dev/null || true
        wait "$group" 2> /dev/null || true
    done
    host_groups=()
}

fail() {
    echo "make-host-pictures.sh: $*" >&2
    exit 1
}

# Prints the id of the first visible window whose name matches the pattern, waiting up to the given
# seconds; fails naming what did not appear.
wait_for_window() {
    local pattern="$1" seconds="$2" what="$3" found
    found="$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$pattern" 2> /dev/null | head -n 1)" ||
        true
    [ -n "$found" ] || fail "$what did not appear within $seconds s (no window named '$pattern')"
    echo "$found"
}

# Prints the id of a visible window whose name matches the pattern, or nothing, without waiting.
window_if_shown() {
    xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1 || true
}

# The window's X Y WIDTH HEIGHT on the screen.
window_geometry() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '{ value[$1] = $2 } END { print value["X"], value["Y"], value["WIDTH"], value["HEIGHT"] }'
}

# Clicks at a point given from the window's top left corner; negative values count from its right
# or bottom edge. Repeats the click for a double-click.
click_in_window() {
    local window="$1" x="$2" y="$3" clicks="${4:-1}" left top width height
    read -r left top width height < <(window_geometry "$window")
    [ "$x" -ge 0 ] || x=$((width + x))
    [ "$y" -ge 0 ] || y=$((height + y))
    xdotool mousemove "$((left + x))" "$((top + y))" click --repeat "$clicks" --delay 120 1
}

# Saves the screen's area under the window as a small PNG, the pointer moved out of the way first so
# that no tooltip is in the picture.
save_window_picture() {
    local window="$1" picture="$2" left top width height
    read -r left top width height < <(window_geometry "$window")
    xdotool mousemove 0 "$(($(xdotool getdisplaygeometry | cut -d' ' -f2) - 1))"
    sleep 1
    import -window root -crop "${width}x${height}+${left}+${top}" +repage -strip \
        -define png:compression-level=9 "$picture"
}
