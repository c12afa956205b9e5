#!/usr/bin/python3
"""Applies an LV2 plug-in to a WAV file in Audacity, driven headless through its scripting pipe,
and exports the result as a 32-bit float WAV file.

    audacity_apply.py --plugin URI --input IN.wav --output OUT.wav [--set SYMBOL=VALUE]...
                      [--timeout SECONDS] [--keep]

  --plugin   the plug-in's URI; Audacity finds it on LV2_PATH (passed on) and its usual folders
  --input    the WAV file Audacity imports (any channel count and rate; Audacity keeps 32-bit
             float samples, so a float file reaches the plug-in unchanged)
  --output   where the export goes: WAV, 32-bit float, the input's channel count and rate
  --set      a control port's value, by its symbol (or by its label); repeat for more; the other
             input control ports keep their defaults
  --timeout  seconds for the whole run before it is given up (default 240)
  --keep     keep the run's folder (Audacity's log, configuration and a screenshot on failure)

Prints how long Audacity took from start to exit and exits 0, or says what failed and exits 1.
Needs root (for a private /tmp) and the packages audacity, xvfb, lilv-utils and imagemagick.

How Audacity 3.2.4 (Debian 12) is made to do this without a person:
- It runs under an Xvfb display of its own, with HOME and the XDG folders in a scratch folder
  that starts empty: the first start registers and enables every LV2 plug-in it finds.
- mod-script-pipe ships with it but loads only once enabled in audacity.cfg, with the module's
  path and the file's modification time as Audacity records them (else it counts as new and
  stays off).
- The pipes are /tmp/audacity_script_pipe.to.<uid> and .from.<uid>, names no option changes:
  the run gets a /tmp of its own (see hostlib.private_tmp_command).
- A command sent before the first project window exists is dropped with an empty answer, so the
  harness asks until one is answered.
- Audacity 3.2.4 ignores the parameters written after an LV2 effect's command
  ('AceEq: "Gain 1=12"' runs with the defaults and answers OK): the parameters that commands
  take are those an effect declares for scripting, and LV2 effects declare none. What does
  reach an LV2 effect is a user preset, named with 'Use Preset=User Preset:NAME': the harness
  writes one into pluginsettings.cfg before Audacity starts. A preset holds every input control
  port by its label (lv2:name), not its symbol; Audacity refuses it, with a dialog, unless every
  one is there and in range.
- Export2 writes WAV in the encoding the preferences hold; the configuration asks for 32-bit
  float. The project takes the first imported file's rate, so the export keeps it.
- Audacity asks whether to save a changed project when it quits; the project is saved into the
  scratch folder first so that it quits without asking.
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from audacity_pipe import ScriptPipe  # noqa: E402

PRESET = "harness"
MODULE_PATHS = ["/usr/lib/audacity/modules/mod-script-pipe.so",
                "/usr/lib/x86_64-linux-gnu/audacity/modules/mod-script-pipe.so"]
SF_FORMAT_WAV = 0x10000
SF_FORMAT_FLOAT = 0x0006


def main():
    options = parse_arguments()
    if options.inner:
        return run_inside(json.loads(options.inner))
    try:
        seconds = apply_plugin(options)
    except hostlib.HarnessError as error:
        print(f"audacity_apply: {error}", file=sys.stderr)
        return 1
    print(f"Audacity ran {seconds:.1f} s from start to exit")
    return 0


def parse_arguments():
    parser = argparse.ArgumentParser(description="Applies an LV2 plug-in to a WAV file in Audacity.")
    parser.add_argument("--plugin")
    parser.add_argument("--input")
    parser.add_argument("--output")
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--inner", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if not options.inner and not (options.plugin and options.input and options.output):
        parser.error("--plugin, --input and --output are needed")
    return options


def apply_plugin(options):
    plugin = hostlib.read_plugin(options.plugin)
    settings = hostlib.parse_settings(plugin, options.set)
    source = hostlib.read_wav(options.input)
    parameters = effect_parameters(plugin, settings)
    with hostlib.work_directory(options.keep) as work:
        private = os.path.join(work, "tmp")
        os.makedirs(private)
        shutil.copyfile(options.input, os.path.join(private, "input.wav"))
        job = {"private": private, "name": plugin.name, "author": plugin.author,
               "channels": len(source.channels), "timeout": options.timeout,
               "parameters": parameters}
        with hostlib.virtual_display(os.path.join(work, "xvfb.log")) as display:
            started = time.monotonic()
            inner = hostlib.private_tmp_command(os.path.abspath(__file__), ["--inner", json.dumps(job)])
            result = subprocess.run(inner, env=dict(os.environ, DISPLAY=display))
            seconds = time.monotonic() - started
        if result.returncode != 0:
            raise hostlib.HarnessError(f"the run in Audacity failed (its log: {work}/tmp/audacity.log)")
        shutil.copyfile(os.path.join(private, "output.wav"), options.output)
    return seconds


def effect_parameters(plugin, settings):
    """Every input control port by its label, with the value asked for or else its default,
    checked against the range Audacity checks (0 to 1 where the port states none): a value
    outside it would stop Audacity at a dialog."""
    parameters = []
    for port in plugin.input_controls():
        value = settings.get(port.symbol, port.default)
        if value is None:
            raise hostlib.HarnessError(f"port {port.symbol} has no default: give it with --set")
        low = 0.0 if port.minimum is None else port.minimum
        high = 1.0 if port.maximum is None else port.maximum
        if not low <= value <= high:
            raise hostlib.HarnessError(f"{port.symbol}={value!r} is outside [{low!r}, {high!r}]")
        if '"' in port.name:
            raise hostlib.HarnessError(f"port label {port.name!r} cannot be quoted in a preset")
        parameters.append([port.name, value])
    return parameters


# ---------------------------------------------------------------------------------------------
# Inside the private /tmp

def run_inside(job):
    hostlib.enter_private_tmp(job["private"], os.environ.get("LV2_PATH", "").split(":"))
    deadline = hostlib.deadline_after(job["timeout"])
    home = "/tmp/home"
    write_configuration(home)
    write_preset(home, job)
    with open("/tmp/audacity.log", "wb") as log:
        audacity = subprocess.Popen(["audacity"], env=audacity_environment(home), stdout=log, stderr=log,
                                    stdin=subprocess.DEVNULL)
    try:
        drive(audacity, job, home, deadline)
        status = audacity.wait(timeout=max(1, hostlib.time_left(deadline)))
        if status != 0:
            raise hostlib.HarnessError(f"Audacity exited with {status}")
    except (hostlib.HarnessError, subprocess.TimeoutExpired) as error:
        hostlib.screenshot(os.environ["DISPLAY"], "/tmp/screen-at-failure.png")
        print(f"audacity_apply: {error} (screenshot: {job['private']}/screen-at-failure.png)", file=sys.stderr)
        return 1
    finally:
        if audacity.poll() is None:
            audacity.kill()
            audacity.wait()
    return 0


def drive(audacity, job, home, deadline):
    """The commands a person would give, each checked; their answers go to transcript.txt."""
    with open("/tmp/transcript.txt", "w") as transcript, ScriptPipe(audacity, deadline, transcript) as pipe:
        pipe.wait_until_answered()
        command = effect_command(pipe, job["name"], home)
        pipe.run("Import2: Filename=/tmp/input.wav")
        pipe.run("SelectAll:")
        pipe.run(f'{command}: "Use Preset=User Preset:{PRESET}"')
        pipe.run(f"Export2: Filename=/tmp/output.wav NumChannels={job['channels']}")
        pipe.run("SaveProject2: Filename=/tmp/home/project.aup3")
        pipe.send_last("Exit:")


def effect_command(pipe, name, home):
    """Audacity's scripting name for the effect: its name squashed (ACE Delay is AceDelay)."""
    commands = json.loads(pipe.run("GetInfo: Type=Commands Format=JSON"))
    matches = [entry["id"] for entry in commands if entry.get("name") == name]
    if len(matches) != 1:
        raise hostlib.HarnessError(
            f"Audacity offers {len(matches)} effects named {name!r}; " + registry_entry(home, name))
    return matches[0]


def registry_entry(home, name):
    """What Audacity's plug-in registry says of the plug-in, for a failure's message."""
    registry = os.path.join(home, ".config/audacity/pluginregistry.cfg")
    with open(registry, errors="replace") as file:
        sections = file.read().split("\n[")
    entries = [section for section in sections if f"\nName={name}\n" in section]
    return "its registry entries: " + (" | ".join(e.replace("\n", "; ") for e in entries) or "none")


def write_configuration(home):
    configuration = os.path.join(home, ".config", "audacity")
    os.makedirs(configuration)
    os.makedirs(os.path.join(home, "audacity-temp"))
    module = next((path for path in MODULE_PATHS if os.path.exists(path)), None)
    if module is None:
        raise hostlib.HarnessError("this Audacity has no mod-script-pipe module")
    modified = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.stat(module).st_mtime))
    with open(os.path.join(configuration, "audacity.cfg"), "w") as cfg:
        cfg.write(f"""{version_section()}[GUI]
ShowSplashScreen=0
[Directories]
TempDir={home}/audacity-temp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe={module}
[ModuleDateTime]
mod-script-pipe={modified}
[FileFormats/ExportFormat_SF1_Type]
WAV_{SF_FORMAT_WAV:x}={SF_FORMAT_FLOAT}
""")


def write_preset(home, job):
    """The settings as a user preset of the effect, where Audacity's LV2 effects read them."""
    settings_id = "_".join(["Effect", "LV2", job["author"] or "n/a", job["name"]])
    group = "base64:" + base64.b64encode(settings_id.encode()).decode()
    tokens = " ".join(f'"{name}={value!r}"' for name, value in job["parameters"])
    with open(os.path.join(home, ".config", "audacity", "pluginsettings.cfg"), "w") as cfg:
        cfg.write("pluginsettingsversion=1.0\n")
        cfg.write(f"[pluginsettings/{config_escape_group(group)}/private/UserPresets/{PRESET}]\n")
        cfg.write(f"Parameters={config_quote_value(tokens)}\n")


def config_escape_group(name):
    """A group name as wxFileConfig writes it, with ':' and '=' escaped."""
    return name.replace(":", "\\:").replace("=", "\\=")


def config_quote_value(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def version_section():
    """Audacity forgets some preferences (the welcome dialog's among them) of a configuration
    that names no version or an older one; naming its own keeps them."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "audacity"], capture_output=True, text=True)
    numbers = result.stdout.split("+")[0].split("-")[0].split(".")
    if len(numbers) != 3 or not all(n.isdigit() for n in numbers):
        return ""
    return "[Version]\nMajor={}\nMinor={}\nMicro={}\n".format(*numbers)


def audacity_environment(home):
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                       XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
                       LC_ALL="C.UTF-8", LANG="C.UTF-8")
    # Without a sound card Audacity still starts; keep it from trying a JACK server of anyone's.
    environment["JACK_NO_START_SERVER"] = "1"
    return environment


if __name__ == "__main__":
    sys.exit(main())
