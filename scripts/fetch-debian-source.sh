#!/usr/bin/env bash
# Fetches and unpacks the newest version of a Debian source package that the archive actually
# serves, into DIR, and prints that version. A mirror may list a version whose files it does not
# have yet (a security update whose .dsc answers 404): each listed version is tried, newest first,
# until one downloads and unpacks.
#
#   fetch-debian-source.sh PACKAGE DIR
set -euo pipefail
package="${1:?usage: fetch-debian-source.sh PACKAGE DIR}"
dir="${2:?usage: fetch-debian-source.sh PACKAGE DIR}"

# Debian's own version order, newest first (sort -V misorders "~" and epochs).
newest_first() {
    local sorted=() version i
    while read -r version; do
        [ -n "$version" ] || continue
        for i in "${!sorted[@]}"; do
            if dpkg --compare-versions "$version" gt "${sorted[$i]}"; then
                sorted=("${sorted[@]:0:$i}" "$version" "${sorted[@]:$i}")
                continue 2
            fi
            [ "$version" != "${sorted[$i]}" ] || continue 2
        done
        sorted+=("$version")
    done
    printf '%s\n' "${sorted[@]}"
}

mapfile -t versions < <(apt-cache showsrc "$package" 2> /dev/null | sed -n 's/^Version: //p' | newest_first)
if [ ${#versions[@]} -eq 0 ] || [ -z "${versions[0]}" ]; then
    echo "apt-cache lists no source package $package: add a deb-src entry for your mirror" >&2
    exit 1
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
tried=()
for version in "${versions[@]}"; do
    rm -rf "$dir"
    mkdir -p "$dir"
    tried+=("$version")
    if (cd "$dir" && apt-get source -q "$package=$version") > "$log" 2>&1; then
        if [ ${#tried[@]} -gt 1 ]; then
            echo "$package: the archive lists ${tried[*]:0:${#tried[@]}-1} but does not serve it; using $version" >&2
        fi
        echo "$version"
        exit 0
    fi
done
rm -rf "$dir"

{
    echo "Could not fetch the source package $package. Versions tried, newest first: ${tried[*]}"
    echo "What apt said for the last one:"
    tail -n 8 "$log" | sed 's/^/    /'
    echo "The archive lists these versions but serves none of them. Try again later, or add a"
    echo "deb-src line for another Debian mirror (in /etc/apt/sources.list.d/), run apt-get update,"
    echo "and run this again."
} >&2
exit 1
