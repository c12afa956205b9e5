#!/usr/bin/env bash
# The set-up's source fetching against stand-in apt-cache and apt-get on PATH, without a
# network: an archive that lists versions it does not serve, one that serves none, and a built
# prefix that such an archive must not make the set-up rebuild.
#
#   SourceFetchTest.sh SCRIPTS_DIR
set -uo pipefail
scripts="$(realpath "${1:?usage: SourceFetchTest.sh SCRIPTS_DIR}")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The archive: lines of "PACKAGE VERSION served|refused" in $scratch/archive. apt-get source
# unpacks a served version as PACKAGE-VERSION/ holding its version, and answers a refused one as
# a mirror does; every call is logged.
mkdir -p "$scratch/bin"
cat > "$scratch/bin/apt-cache" << 'EOF'
#!/usr/bin/env bash
[ "$1" = showsrc ] || exit 100
awk -v p="$2" '$1 == p { print "Package: " p; print "Version: " $2; print "" }' "$ARCHIVE"
EOF
cat > "$scratch/bin/apt-get" << 'EOF'
#!/usr/bin/env bash
echo "$*" >> "$ARCHIVE.calls"
[ "$1" = source ] || exit 100
request="${@: -1}"
package="${request%%=*}" version="${request#*=}"
case "$(awk -v p="$package" -v v="$version" '$1 == p && $2 == v { print $3 }' "$ARCHIVE")" in
    served)
        mkdir -p "$package-$version" && echo "$version" > "$package-$version/version" ;;
    *)
        echo "Err:1 http://mirror.invalid/debian-security $package $version (dsc)"
        echo "  404  Not Found [IP: 192.0.2.1 80]"
        echo "E: Failed to fetch http://mirror.invalid/pool/${package}_${version}.dsc  404  Not Found [IP: 192.0.2.1 80]"
        exit 100 ;;
esac
EOF
chmod +x "$scratch/bin/apt-cache" "$scratch/bin/apt-get"
export PATH="$scratch/bin:$PATH" ARCHIVE="$scratch/archive"

# Each case: the archive, then what fetching one package must print and leave.
fetch_case() {
    local name="$1" package="$2" expected="$3" archive="$4"
    printf '%s\n' "$archive" > "$ARCHIVE"
    rm -f "$ARCHIVE.calls"
    local out="$scratch/$name" version status=0
    version="$(bash "$scripts/fetch-debian-source.sh" "$package" "$out" 2> "$scratch/$name.err")" || status=$?
    if [ -n "$expected" ]; then
        [ $status -eq 0 ] || { fail "$name: exit $status: $(cat "$scratch/$name.err")"; return; }
        [ "$version" = "$expected" ] || fail "$name: printed '$version', expected '$expected'"
        [ "$(cat "$out/$package-$expected/version" 2> /dev/null)" = "$expected" ] ||
            fail "$name: $expected is not what was unpacked in $out"
        [ "$(find "$out" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] || fail "$name: more than one tree in $out"
    else
        [ $status -ne 0 ] || fail "$name: succeeded although the archive serves nothing"
        [ ! -e "$out" ] || fail "$name: left $out behind"
    fi
}

fetch_case newest-refused libpng1.6 1.6.39-2+deb12u5 \
    "libpng1.6 1.6.39-2+deb12u5 served
libpng1.6 1.6.39-2+deb12u6 refused"
grep -q 'deb12u6 .*using 1.6.39-2+deb12u5' "$scratch/newest-refused.err" ||
    fail "newest-refused: does not say which version it skipped and which it took"
[ "$(head -n 1 "$ARCHIVE.calls")" = "source -q libpng1.6=1.6.39-2+deb12u6" ] ||
    fail "newest-refused: did not try the newest first"

fetch_case newest-served flac 1.4.2+ds-2 \
    "flac 1.4.2~rc1-1 served
flac 1.4.2+ds-2 served
flac 1.4.2+ds-1 served"
[ "$(wc -l < "$ARCHIVE.calls")" -eq 1 ] || fail "newest-served: fetched more than the newest"

fetch_case none-served libjpeg-turbo "" \
    "libjpeg-turbo 1:2.1.5-2 refused
libjpeg-turbo 1:2.1.5-2+deb12u1 refused"
for said in "1:2.1.5-2+deb12u1 1:2.1.5-2" "404  Not Found" "mirror.invalid/pool/libjpeg-turbo_1:2.1.5-2.dsc" \
    "deb-src"; do
    grep -qF "$said" "$scratch/none-served.err" || fail "none-served: the message lacks '$said'"
done

fetch_case not-listed libpng1.6 "" "flac 1.4.2+ds-2 served"
grep -q "deb-src" "$scratch/not-listed.err" || fail "not-listed: does not say to add a deb-src entry"

# A prefix built from what the archive serves is kept, whether or not it lists something newer.
prefix="$scratch/mingw-deps"
mkdir -p "$prefix"
printf 'libjpeg-turbo 1:2.1.5-2\nlibpng1.6 1.6.39-2+deb12u5\nflac 1.4.2+ds-2' > "$prefix/built-from"
touch "$prefix/kept"
built_archive="libjpeg-turbo 1:2.1.5-2 served
libpng1.6 1.6.39-2+deb12u5 served
flac 1.4.2+ds-2 served"

reuse_case() {
    local name="$1" archive="$2"
    printf '%s\n' "$archive" > "$ARCHIVE"
    rm -f "$ARCHIVE.calls"
    bash "$scripts/build-mingw-deps.sh" "$prefix" > "$scratch/$name.out" 2>&1 ||
        fail "$name: the set-up failed: $(cat "$scratch/$name.out")"
    [ -e "$prefix/kept" ] || fail "$name: the built prefix was thrown away"
    [ ! -e "$prefix.work" ] || fail "$name: left its work folder behind"
}

reuse_case nothing-newer "$built_archive"
[ ! -e "$ARCHIVE.calls" ] || fail "nothing-newer: fetched sources although nothing newer is listed"

reuse_case newer-refused "$built_archive
libpng1.6 1.6.39-2+deb12u6 refused"
grep -q "libpng1.6=1.6.39-2+deb12u6" "$ARCHIVE.calls" || fail "newer-refused: did not try the newer version"

if [ $failures -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "source fetching: every case passed"
