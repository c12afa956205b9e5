#!/usr/bin/env bash
# The Windows installer as a studio runs it, silently, in a Wine prefix of its own:
#
#   InstallerTest.sh install   PREFIX INSTALLER OLDER REBUILT VERSION BUNDLE PRESETS PROGRAM_FILES
#   InstallerTest.sh uninstall PREFIX INSTALLER
#
# "install" makes the prefix afresh, opens the installer as a user does and finds it waiting at
# its licence with nothing installed yet, then installs the older build and this one over it
# (one entry, the new files), this one once more over itself (a repair), another build of this
# version over it and this one back (REBUILT: each replaces the other) and the older one over
# that (refused); every file must then be in its place, the same as the build's, and Apps &
# features' entry must say what it should. "uninstall" adds files of a user's own beside ours,
# uninstalls, and finds nothing of ours left but those files. BUNDLE, PRESETS and PROGRAM_FILES
# are what the installer carries (PROGRAM_FILES: the folder of what goes to
# %ProgramFiles%\Drossmere\Morvelt). Prints how long each step takes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
wine_run="$here/../../scripts/wine-run.sh"
step="$1"
prefix="$2"
installer="$3"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
drive="$prefix/drive_c"
vst3_folder="$drive/Program Files/Common Files/VST3"
preset_folder="$drive/ProgramData/VST3 Presets/Drossmere/Morvelt"
program_folder="$drive/Program Files/Drossmere/Morvelt"
# Windows puts a per-machine package's Start menu shortcuts in every user's Start menu; Wine's
# msiexec puts them in the installing user's. Either is where the user finds them.
start_menus=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
    "$drive/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
# Each shortcut's name in the Start menu and the installed file it opens, as a .lnk keeps it.
start_menu_shortcuts=("Morvelt=Drossmere.Morvelt.Morvelt.exe" "Morvelt Manual=Drossmere.Morvelt.Manual.index.html")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wine() {
    "$wine_run" "$prefix" "$@"
}

windows_path() {
    local path="Z:$1"
    echo "${path//\//\\}"
}

# Runs msiexec with the arguments and the package, and prints how long it took.
timed_msiexec() {
    local what="$1" package="$2"
    shift 2
    local start status=0
    start=$(date +%s%N)
    wine msiexec "$@" "$(windows_path "$package")" /qn || status=$?
    [ $status -eq 0 ] || fail "msiexec $* $(basename "$package") /qn exited with $status"
    echo "$what: $((($(date +%s%N) - start) / 1000000)) ms"
}

# Apps & features' entries of Morvelt in the given registry view, one block of values each.
morvelt_entries() {
    wine reg query "$1" /s | tr -d '\r' |
        awk '/^HKEY/ { key = $0; next } /DisplayName +REG_SZ +Morvelt$/ { print key }'
}

entry_value() {
    wine reg query "$1" /v "$2" | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

expect_one_entry() {
    local version="$1" entries
    entries="$(morvelt_entries "$uninstall_key")"
    [ "$(grep -c . <<< "$entries")" -eq 1 ] || fail "Apps & features should list Morvelt once, but has:\n$entries"
    # A fresh prefix has no such key in the 32-bit view at all, which reg reports as an error.
    [ -z "$(morvelt_entries 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall' 2> /dev/null)" ] ||
        fail "Morvelt's entry is in the 32-bit registry view"
    [ "$(entry_value "$entries" DisplayVersion)" = "$version" ] ||
        fail "the entry says version $(entry_value "$entries" DisplayVersion), not $version"
    echo "$entries"
}

# Every file of a folder, as paths inside it, sorted.
files_of() {
    (cd "$1" && find . -type f | sort)
}

expect_same_files() {
    local installed="$1" built="$2"
    [ -d "$installed" ] || fail "$installed is missing"
    diff <(files_of "$built") <(files_of "$installed") > /dev/null ||
        fail "$installed holds other files than the build's $built:\n$(diff <(files_of "$built") <(files_of "$installed"))"
    while IFS= read -r file; do
        cmp -s "$built/$file" "$installed/$file" || fail "$installed/$file differs from the build's"
    done < <(files_of "$built")
}

check_installed() {
    local version="$1" bundle="$2" presets="$3" program_files="$4" key
    key="$(expect_one_entry "$version")"

    expect_same_files "$vst3_folder/$(basename "$bundle")" "$bundle"
    expect_same_files "$preset_folder" "$presets/Drossmere/Morvelt"
    expect_same_files "$program_folder" "$program_files"
    [ ! -e "$drive/Program Files (x86)/Common Files/VST3" ] || fail "something went to the 32-bit VST3 folder"
    # Each shortcut names the installed file it opens (a .lnk keeps its target as text too).
    local shortcut name target
    for shortcut in "${start_menu_shortcuts[@]}"; do
        name="${shortcut%%=*}"
        target="${shortcut#*=}"
        grep -qa "$target" "${start_menus[@]/%//$name.lnk}" 2> /dev/null ||
            fail "no Start menu shortcut \"$name\" to $target in ${start_menus[*]}"
    done

    local expected_size actual
    expected_size="$(find "$vst3_folder" "$preset_folder" "$program_folder" -type f -printf '%s\n' |
        awk '{ bytes += $1 } END { print int((bytes + 1023) / 1024) }')"
    while IFS='=' read -r name expected; do
        actual="$(entry_value "$key" "$name")"
        [ "$actual" = "$expected" ] || fail "the entry's $name is '$actual', not '$expected'"
    done << EOF
DisplayName=Morvelt
Publisher=Drossmere
DisplayVersion=$version
Size=$expected_size
UninstallString=MsiExec.exe /X${key##*\\}
EOF
    echo "Apps & features: Morvelt $version by Drossmere, $expected_size KB, under ${key##*\\}"
}

# Opens the installer with its dialogs, on the test run's display, and waits for its window: it
# must show the licence first and install nothing before the user accepts it.
expect_licence_first() {
    local title="Morvelt $1 Setup" shown=""
    wine msiexec /i "$(windows_path "$installer")" &
    for _ in $(seq 60); do
        if xwininfo -root -tree | grep -q "\"$title\""; then
            shown=yes
            break
        fi
        sleep 1
    done
    [ -n "$shown" ] && import -window root "$(dirname "$installer")/installer-licence.png"
    "$wine_run" --end "$prefix"
    wait || true
    [ -n "$shown" ] || fail "the installer showed no window \"$title\" within a minute"
    [ ! -e "$vst3_folder/Morvelt.vst3" ] && [ ! -e "$program_folder" ] && [ ! -e "$preset_folder" ] ||
        fail "the installer installed files before its licence was accepted"
    echo "the installer opens on its licence (build-windows/installer-licence.png)"
}

install() {
    local older="$1" rebuilt="$2" version="$3" bundle="$4" presets="$5" program_files="$6"
    msiinfo suminfo "$installer" | grep -q '^Template: x64;' ||
        fail "the package is not marked x64, so 32-bit Windows would not refuse it"
    # The prefix's server stays until it is ended, and Wine finds a prefix's server by the
    # folder's inode, which a new folder in its place may get again: it is ended first.
    "$wine_run" --end "$prefix"
    rm -rf "$prefix"
    wine cmd /c exit 0
    expect_licence_first "$version"

    timed_msiexec "install of the older build" "$older" /i
    grep -q "^Morvelt $version " "$program_folder/README.txt" && fail "the older build installed this version's read-me"
    expect_one_entry "$(msi_version "$older")" > /dev/null

    timed_msiexec "upgrade to $version" "$installer" /i
    check_installed "$version" "$bundle" "$presets" "$program_files"

    rm "$preset_folder/Init.vstpreset" "$program_folder/morvelt-render.exe"
    timed_msiexec "repair by installing $version again" "$installer" /i
    check_installed "$version" "$bundle" "$presets" "$program_files"

    # Each build has a product code of its own: one replaces the other, and back, in one entry.
    local package before
    for package in "$rebuilt" "$installer"; do
        before="$(expect_one_entry "$version")"
        timed_msiexec "install of $(basename "$package") over another build of $version" "$package" /i
        [ "$(expect_one_entry "$version")" != "$before" ] || fail "$(basename "$package") did not replace the build installed"
        check_installed "$version" "$bundle" "$presets" "$program_files" > /dev/null
    done

    local status=0
    wine msiexec /i "$(windows_path "$older")" /qn || status=$?
    [ $status -ne 0 ] || fail "the older build installed over this one"
    check_installed "$version" "$bundle" "$presets" "$program_files" > /dev/null
    echo "the older build is refused over this one (msiexec exit $status)"
    echo "installer: $(stat -c %s "$installer") bytes"
}

msi_version() {
    msiinfo export "$1" Property | awk -F '\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r'
}

uninstall() {
    local own_preset="$preset_folder/My Own Sound.vstpreset" other_plugin="$vst3_folder/Other.vst3/Contents/x86_64-win/Other.vst3"
    mkdir -p "$(dirname "$other_plugin")"
    echo "a preset the user saved" > "$own_preset"
    echo "another vendor's plug-in" > "$other_plugin"

    timed_msiexec "uninstall" "$installer" /x

    [ -z "$(morvelt_entries "$uninstall_key")" ] || fail "Morvelt is still in Apps & features"
    local shortcut menu
    for shortcut in "${start_menu_shortcuts[@]}"; do
        for menu in "${start_menus[@]}"; do
            [ ! -e "$menu/${shortcut%%=*}.lnk" ] || fail "the Start menu shortcut is still there: $menu/${shortcut%%=*}.lnk"
        done
    done
    local left
    left="$(find "$drive/Program Files/Common Files/VST3" "$drive/Program Files/Drossmere" "$drive/ProgramData/VST3 Presets" \
        2> /dev/null | sed "s|^$drive/||" | sort || true)"
    local expected
    expected="$(printf '%s\n' "Program Files/Common Files/VST3" "${other_plugin#"$drive/"}" \
        "Program Files/Common Files/VST3/Other.vst3" "Program Files/Common Files/VST3/Other.vst3/Contents" \
        "Program Files/Common Files/VST3/Other.vst3/Contents/x86_64-win" "ProgramData/VST3 Presets" \
        "ProgramData/VST3 Presets/Drossmere" "${preset_folder#"$drive/"}" "${own_preset#"$drive/"}" | sort)"
    [ "$left" = "$expected" ] || fail "after uninstalling, there is:\n$left\nbut there should be only the user's own:\n$expected"
    echo "uninstalled: only the user's own preset and the other plug-in are left"
    "$wine_run" --end "$prefix"
}

case "$step" in
    install) install "${@:4}" ;;
    uninstall) uninstall ;;
    *) fail "unknown step $step" ;;
esac
