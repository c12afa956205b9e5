#!/usr/bin/env bash
# Opens a manual in headless Chromium as a reader's browser opens it, takes a picture of its first
# screen, and checks every file the browser asked for (the page, its style sheet, its pictures)
# against the files there: a request for a missing one fails the test.
#   ManualInBrowser.sh MANUAL-FOLDER SCREENSHOT.png
set -euo pipefail
manual="$(cd "$1" && pwd)"
screenshot="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Chromium as root runs only without its sandbox; its profile stays in the scratch folder.
timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=1280,900 --screenshot="$screenshot" \
    --enable-logging=stderr --vmodule=file_url_loader_factory=1 "file://$manual/index.html" \
    > "$work/browser.log" 2>&1 || { tail -20 "$work/browser.log"; fail "Chromium did not show the manual"; }
identify -regard-warnings "$screenshot" > /dev/null || fail "no picture of the first screen"

requests=0
while IFS= read -r url; do
    path="$(python3 -c "import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1]))" "${url#file://}")"
    [ -f "$path" ] || fail "the browser asked for $path, which is not there"
    requests=$((requests + 1))
done < <(grep -o "FileURLLoader::Start: file://[^ ]*" "$work/browser.log" | sed 's/^FileURLLoader::Start: //' | sort -u)
grep -q "FileURLLoader::Start: file://$manual/manual.css" "$work/browser.log" ||
    fail "the browser's log shows no request for the style sheet: $(grep -c FileURLLoader "$work/browser.log") requests logged"
echo "Chromium showed $manual/index.html ($requests files, all there); first screen in $screenshot"
