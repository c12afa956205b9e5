#!/usr/bin/env bash
# Pictures Audacity 3.2 with Morvelt's effect dialog open on the demo phrase. Audacity hosts LV2
# plug-ins but not VST3, and shows LV2 plug-ins in its own dialog of sliders and text boxes.
#
#   audacity.sh WORK LV2_FOLDER PHRASE.wav PICTURE
#
# Runs on a virtual display of at least 1600x1000 (make-host-pictures.sh gives it one).
set -euo pipefail
# shellcheck source=scripts/host-pictures/x-windows.sh
source "$(dirname "$0")/x-windows.sh"
work="$1"
export LV2_PATH="$2"
phrase="$3"
picture="$4"
trap end_hosts EXIT

# A user of our own. Naming Audacity's own version keeps it from taking the file for an older one's
# and dropping what it holds. Without the welcome dialog, and with Ctrl+Alt+K bound to Morvelt: its
# place in the Effect menu changes with every other plug-in installed on the machine, a key does
# not. Audacity keys an effect's command by its plug-in ID, Effect_LV2_<maker>_<name>_<URI>, and
# reads the slashes of the URI as folders of its preferences (the colon escaped, the empty one
# between the two slashes dropped).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" JACK_NO_START_SERVER=1
mkdir -p "$XDG_CONFIG_HOME/audacity" "$work/audacity-temp"
cat > "$XDG_CONFIG_HOME/audacity/audacity.cfg" << CFG
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/audacity-temp
[NewKeys/Effect_LV2_Drossmere_Morvelt_https\\:/drossmere.com/plugins]
morvelt=Ctrl+Alt+K
CFG

name="$(basename "$phrase" .wav)"
start_host "$work/audacity.log" audacity "$phrase"
project="$(wait_for_window "^$name\$" 120 "Audacity's project window with $name")"
# The first start registers every plug-in it finds and lists those that would not load in a
# dialog of its own, which comes with the project window or not at all, depending on what else
# the machine has installed. Its Continue button sits at the bottom right.
for _ in $(seq 20); do
    notice="$(window_if_shown '^New Plugins$')"
    if [ -n "$notice" ]; then
        click_in_window "$notice" -62 -33
        break
    fi
    sleep 0.5
done
sleep 2

# A click on the waveform gives the project window the keyboard; then the whole phrase is selected
# and Morvelt opened on it.
click_in_window "$project" 400 200
sleep 1
xdotool key ctrl+a
sleep 1
xdotool key ctrl+alt+k
dialog="$(wait_for_window '^Morvelt$' 30 "Morvelt's effect dialog in Audacity (is Morvelt in $LV2_PATH registered?)")"
# Tall enough for every control at once, inside the project window.
read -r left top _ _ < <(window_geometry "$project")
xdotool windowsize "$dialog" 560 592 windowmove "$dialog" "$((left + 540))" "$((top + 96))"
sleep 2
save_window_picture "$project" "$picture"
