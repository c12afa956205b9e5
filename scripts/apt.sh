# Sourced by the set-up scripts: apt's downloads, made to survive a mirror that lags or fails for
# a moment, and to say what apt said when they cannot.

# Runs an apt command with its output kept; prints the last lines on failure.
apt_logged() {
    local log status=0
    log="$(mktemp)"
    DEBIAN_FRONTEND=noninteractive "$@" > "$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        echo "'$*' failed; what apt said last:" >&2
        tail -n 8 "$log" | sed 's/^/    /' >&2
    fi
    rm -f "$log"
    return $status
}

# Refreshes the package lists. One unreachable or broken source makes apt-get update fail as a
# whole although the others are fresh: try again, then go on with what apt has, since what the
# project needs may well be there.
apt_update() {
    local attempt
    for attempt in 1 2 3; do
        apt_logged apt-get update -q && return 0
        [ $attempt -eq 3 ] || sleep $((attempt * 5))
    done
    if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -print -quit)" ]; then
        echo "apt has no package lists at all: check the machine's network and its apt sources" >&2
        return 1
    fi
    echo "Going on with the package lists apt has; an install may fail if they are stale." >&2
}

# Installs packages. A download that fails (a 404 from lists that went stale while the archive
# moved on, a mirror's hiccup) is retried once with fresh lists.
apt_install() {
    apt_logged apt-get install -y -q --no-install-recommends "$@" && return 0
    echo "Refreshing the package lists and trying once more" >&2
    apt_update
    apt_logged apt-get install -y -q --no-install-recommends "$@" && return 0
    echo "Could not install: $*" >&2
    echo "If apt names a file it could not fetch (404), the mirror does not serve that version:" >&2
    echo "try again later, or point /etc/apt/sources.list.d/ at another Debian mirror." >&2
    return 1
}
