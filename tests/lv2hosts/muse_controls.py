#!/usr/bin/python3
"""Inserts an LV2 plug-in on an audio track in MusE, headless, and lists the controls MusE made
for it: the generic controls of its plug-in window, as MusE saves them in the song.

    muse_controls.py --plugin URI [--set SYMBOL=VALUE]... [--channels N] [--screenshot PNG]
                     [--song OUT.med] [--timeout SECONDS] [--keep]

  --plugin      the plug-in's URI; MusE finds it on LV2_PATH (passed on) and its usual folders
  --set         a control's value in the song MusE opens, by port symbol (or label); the list
                then shows what MusE read back
  --channels    the track's channel count (default 2)
  --screenshot  a picture of the display with the plug-in's generic window open
  --song        keep the song MusE saved
  --timeout     seconds before the run is given up (default 240)
  --keep        keep the run's folder (MusE's and JACK's logs, its configuration)

Prints one line a control, 'LABEL<TAB>VALUE', in MusE's order, and on standard error how long
MusE took, and exits 0; exits 1 with what failed, also when MusE did not insert the plug-in.
Needs the packages muse, jackd2, xvfb, xdotool and, for --screenshot, imagemagick.

How MusE 4.1 (Debian 12) is made to do this without a person:
- MusE's MIDI sequencer needs a timer, /dev/rtc or ALSA's /dev/snd/timer; machines without
  them (virtual machines without RTC or sound) stop at "Failed to start timer! No functional
  timer was available", also with the dummy audio driver (-a). On JACK, with ALSA MIDI off (its
  default), the sequencer is never made: MusE runs on a JACK server of the harness's own, on
  JACK's dummy driver, named so that no other server is touched.
- It runs under an Xvfb display of its own (Qt's offscreen platform takes no keys), with HOME,
  XDG folders and XDG_RUNTIME_DIR in a scratch folder, and a configuration without the splash
  and the 'Did you know?' dialog.
- The song it opens is written by the harness: one audio track with the plug-in in its rack
  (by URI) and its window open. The song says version 3.3, MusE 4.1's own, and the server's
  sample rate, else MusE asks in a dialog. Its path is absolute: MusE resolves a relative one
  from the song's folder.
- MusE 4.1 has no scripting (Debian builds it without Python): the harness saves and quits
  with the keyboard (xdotool; Ctrl+S, then Alt+F Q for File > Quit) in the main window. MusE
  writes the old song to NAME.med.backup first, then the new one.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

SONG_VERSION = "3.3"
SAMPLE_RATE = 48000
MAIN_WINDOW = "^MusE Project: "
# What MusE prints just before its event loop; keys pressed before then can reach a window
# whose song is still loading, and a quit from there hangs.
STARTED = "Total start-up time:"


def main():
    options = parse_arguments()
    try:
        controls, (saved, exited) = list_controls(options)
    except hostlib.HarnessError as error:
        print(f"muse_controls: {error}", file=sys.stderr)
        return 1
    for name, value in controls:
        print(f"{name}\t{value}")
    print(f"MusE ran {saved:.1f} s from start to the saved song, {exited:.1f} s to its exit", file=sys.stderr)
    return 0


def parse_arguments():
    parser = argparse.ArgumentParser(description="Lists the controls MusE makes for an LV2 plug-in.")
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("--channels", type=int, default=2)
    parser.add_argument("--screenshot")
    parser.add_argument("--song")
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--keep", action="store_true")
    return parser.parse_args()


def list_controls(options):
    plugin = hostlib.read_plugin(options.plugin)
    settings = hostlib.parse_settings(plugin, options.set)
    labels = {port.symbol: port.name for port in plugin.input_controls()}
    deadline = hostlib.deadline_after(options.timeout)
    with hostlib.work_directory(options.keep) as work:
        home = os.path.join(work, "home")
        song = os.path.join(work, "song", "probe.med")
        write_configuration(home)
        write_song(song, options.plugin, options.channels, {labels[s]: v for s, v in settings.items()})
        with hostlib.virtual_display(os.path.join(work, "xvfb.log")) as display, \
                jack_server(work, deadline) as server:
            environment = muse_environment(home, display, server)
            timings = run_muse(environment, song, work, deadline, options.screenshot)
        if options.song:
            shutil.copyfile(song, options.song)
        return saved_controls(song, options.plugin, work), timings


def write_configuration(home):
    configuration = os.path.join(home, ".config", "MusE", "MusE")
    os.makedirs(configuration)
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    with open(os.path.join(configuration, "MusE-seq.cfg"), "w") as cfg:
        cfg.write(f"""<?xml version="1.0"?>
<muse version="{SONG_VERSION}">
  <configuration>
    <didYouKnow>0</didYouKnow>
    <showSplashScreen>0</showSplashScreen>
  </configuration>
</muse>
""")


def write_song(path, uri, channels, values):
    """One audio track with the plug-in in its rack and its generic window open."""
    os.makedirs(os.path.dirname(path))
    controls = "".join(f"        <control name={quoteattr(name)} val=\"{value!r}\" />\n"
                       for name, value in values.items())
    with open(path, "w") as song:
        song.write(f"""<?xml version="1.0"?>
<muse version="{SONG_VERSION}">
  <song>
    <sampleRate>{SAMPLE_RATE}</sampleRate>
    <AudioOutput>
      <name>Out 1</name>
      <channels>2</channels>
    </AudioOutput>
    <wavetrack>
      <name>Probe</name>
      <channels>{channels}</channels>
      <plugin uri={quoteattr(uri)} label="" channel="{channels}">
{controls}        <gui>1</gui>
      </plugin>
    </wavetrack>
  </song>
</muse>
""")


class jack_server:
    """A JACK server on the dummy driver, under a name of the run's own."""

    def __init__(self, work, deadline):
        self.name = f"morvelt-muse-{os.getpid()}"
        self.log_path = os.path.join(work, "jackd.log")
        self.deadline = deadline
        self.process = None

    def __enter__(self):
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["jackd", "-n", self.name, "-S", "-t", "5000", "--no-realtime", "-d", "dummy", "-r", str(SAMPLE_RATE),
                 "-p", "1024"], stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        waited = subprocess.run(["jack_wait", "-w", "-t", "20"], env=dict(os.environ, JACK_DEFAULT_SERVER=self.name),
                                capture_output=True, text=True)
        if waited.returncode != 0:
            self.__exit__()
            raise hostlib.HarnessError(f"JACK did not start: {waited.stdout.strip()} (log: {self.log_path})")
        return self

    def __exit__(self, *details):
        hostlib.end_process(self.process)


def muse_environment(home, display, server):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                XDG_CACHE_HOME=f"{home}/.cache", XDG_RUNTIME_DIR=f"{home}/runtime", DISPLAY=display,
                JACK_DEFAULT_SERVER=server.name, LC_ALL="C.UTF-8", LANG="C.UTF-8")


def run_muse(environment, song, work, deadline, screenshot):
    """Starts MusE on the song, saves it with Ctrl+S and quits it; returns the seconds from
    start to the saved song and to MusE's exit."""
    log_path = os.path.join(work, "muse.log")
    backup = song + ".backup"
    started = time.monotonic()
    with open(log_path, "wb") as log:
        # -j: JACK audio; -J: never start a JACK server of the default name.
        muse = subprocess.Popen(["muse", "-j", "-J", song], env=environment, stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL)
    try:
        wait_for(lambda: STARTED in read_text(log_path), muse, deadline, "MusE did not finish starting", log_path)
        window = wait_for(lambda: find_window(environment, MAIN_WINDOW), muse, deadline,
                          "MusE showed no project window", log_path)
        press_keys(environment, window, "ctrl+s")
        wait_for(lambda: os.path.exists(backup) and song_complete(song), muse, deadline,
                 "MusE did not save the song after Ctrl+S", log_path)
        saved = time.monotonic() - started
        if screenshot:
            hostlib.screenshot(environment["DISPLAY"], screenshot)
        quit_by_menu(environment, window, muse, deadline)
        return saved, time.monotonic() - started
    except hostlib.HarnessError:
        hostlib.screenshot(environment["DISPLAY"], os.path.join(work, "screen-at-failure.png"))
        raise
    finally:
        hostlib.end_process(muse)


def quit_by_menu(environment, window, muse, deadline):
    """File > Quit (Alt+F, Q), since Quit has no shortcut: a MusE ended by a signal leaves its
    JACK client to the server's timeouts, which then takes ten seconds more to stop."""
    press_keys(environment, window, "alt+f", "q")
    try:
        status = muse.wait(timeout=max(1, min(30, hostlib.time_left(deadline))))
    except subprocess.TimeoutExpired:
        raise hostlib.HarnessError("MusE did not quit from its File menu") from None
    if status != 0:
        raise hostlib.HarnessError(f"MusE quit with {status}")


def press_keys(environment, window, *keys):
    """Keys to MusE's main window through the X server (there is no window manager to focus
    it, so the harness gives it the focus itself)."""
    xdotool(environment, "windowfocus", "--sync", window)
    for key in keys:
        xdotool(environment, "key", key)


def wait_for(condition, muse, deadline, failure, log_path):
    while True:
        result = condition()
        if result:
            return result
        if muse.poll() is not None:
            raise hostlib.HarnessError(f"{failure}: MusE exited with {muse.returncode} ({tail(log_path)})")
        if hostlib.time_left(deadline) <= 0:
            raise hostlib.HarnessError(f"{failure}: out of time (a dialog may block it; log: {log_path})")
        time.sleep(0.2)


def find_window(environment, title):
    result = subprocess.run(["xdotool", "search", "--name", title], env=environment, capture_output=True, text=True)
    return result.stdout.split()[0] if result.stdout.split() else None


def xdotool(environment, *arguments):
    subprocess.run(["xdotool", *arguments], env=environment, check=True, capture_output=True)


def song_complete(path):
    try:
        ElementTree.parse(path)
        return True
    except ElementTree.ParseError:
        return False


def saved_controls(song, uri, work):
    """The plug-in's controls as MusE wrote them: label and value, in MusE's order."""
    root = ElementTree.parse(song).getroot()
    for plugin in root.iter("plugin"):
        if plugin.get("uri") == uri:
            return [(control.get("name"), control.get("val")) for control in plugin.iter("control")]
    raise hostlib.HarnessError(f"MusE saved no plug-in {uri} in the song ({tail(os.path.join(work, 'muse.log'))})")


def read_text(path):
    with open(path, errors="replace") as file:
        return file.read()


def tail(path, lines=5):
    kept = [line.strip() for line in read_text(path).splitlines() if line.strip() and "QCursor" not in line]
    return " | ".join(kept[-lines:])


if __name__ == "__main__":
    sys.exit(main())
