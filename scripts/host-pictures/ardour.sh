#!/usr/bin/env bash
# Pictures Ardour 7 with Morvelt's own editor open over its mixer: a session made for the purpose
# (one track with Morvelt on it, on the Dummy backend), opened in Ardour's window, and Morvelt's
# editor opened from the mixer strip by a double-click, as a user opens it.
#
#   ardour.sh WORK LV2_FOLDER PICTURE
#
# Runs on a virtual display of at least 1600x1000 (make-host-pictures.sh gives it one).
set -euo pipefail
# shellcheck source=scripts/host-pictures/x-windows.sh
source "$(dirname "$0")/x-windows.sh"
work="$1"
export LV2_PATH="$2"
picture="$3"
trap end_hosts EXIT

# A user of our own: Ardour reads its first-start answers from here. The .a7 file marks Ardour 7's
# new-user wizard as done; the engine state is what the Audio/MIDI Setup dialog saves after "Start"
# with the Dummy backend, and try-autostart-engine starts that engine without showing the dialog.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

timeout 120 ardour7-lua "$(dirname "$0")/ardour-session.lua" "$work/session" > "$work/session.log" 2>&1 ||
    fail "Ardour's Lua runner could not make the session: $(grep ERROR "$work/session.log" || tail -n 3 "$work/session.log")"

start_host "$work/ardour.log" ardour "$work/session/morvelt.ardour"
editor="$(wait_for_window '^morvelt - Ardour$' 120 "Ardour's session window")"
sleep 3
for dialog in 'Audio/MIDI Setup' 'Error' 'Warning'; do
    [ -z "$(window_if_shown "$dialog")" ] || fail "Ardour showed a dialog '$dialog' on opening the session"
done

# The Mix button at the window's top right shows the mixer in the same window; Morvelt is the first
# entry of the Guitar strip's processor box.
click_in_window "$editor" -22 72
sleep 2
click_in_window "$editor" 331 207 2
plugin="$(wait_for_window '^Guitar: Morvelt \(by Drossmere\)' 30 "Morvelt's editor in Ardour")"
# Clear of the strip it was opened from, so the picture shows where it came from.
xdotool windowmove "$plugin" 420 140
sleep 2
save_window_picture "$editor" "$picture"
