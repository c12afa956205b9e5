#!/usr/bin/python3
"""Proves the two harnesses beside this file with an LV2 plug-in Debian ships with Ardour, ACE EQ
(urn:ardour:a-eq, /usr/lib/lv2/a-eq.lv2), so that they are known to work before they are
pointed at Morvelt.

    selftest.py [--keep]

- Audacity: a 440 Hz tone through ACE EQ with two of its ports set (band 1 at 440 Hz, +12 dB)
  comes back as 32-bit float at the tone's rate and length, four times louder, and equal, bit
  for bit, to what lv2apply (lilv-utils) renders with the same ports once the plug-in's
  smoothing has settled. ACE EQ glides its filters towards new settings from one run() call to
  the next; lv2apply calls run() for every frame, Audacity for blocks of up to 8192 frames, so
  the first few thousand frames differ.
- MusE: the generic controls of ACE EQ are its input control ports' labels, in port order, with
  the value the song gave one of them.

Ends with the line 'N passed, N failed' and exits 1 when anything failed.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
URI = "urn:ardour:a-eq"
RATE = 48000
FRAMES = RATE // 2
TONE_HZ = 440.0
TONE_LEVEL = 0.25
BOOST = {"freq1": 440.0, "g1": 12.0}
SETTLED_FROM = FRAMES // 2


def main():
    keep = "--keep" in sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory(prefix="morvelt-lv2hosts-selftest-", dir="/var/tmp") as folder:
        checks = [("Audacity applies ACE EQ as lilv does", lambda: check_audacity(folder, keep)),
                  ("MusE lists ACE EQ's generic controls", lambda: check_muse(keep))]
        for title, check in checks:
            problems = check()
            print(f"{'ok' if not problems else 'FAILED'}: {title}")
            for problem in problems:
                print(f"    {problem}")
            if problems:
                failures.append(title)
    print(f"{len(checks) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


def check_audacity(folder, keep):
    tone = os.path.join(folder, "tone.wav")
    in_audacity = os.path.join(folder, "audacity.wav")
    in_lilv = os.path.join(folder, "lv2apply.wav")
    samples = [TONE_LEVEL * math.sin(2 * math.pi * TONE_HZ * i / RATE) for i in range(FRAMES)]
    hostlib.write_float_wav(tone, hostlib.Audio(RATE, [samples], "float32"))
    settings = [f"{symbol}={value}" for symbol, value in BOOST.items()]
    run = run_tool([os.path.join(HERE, "audacity_apply.py"), "--plugin", URI, "--input", tone,
                    "--output", in_audacity] + sum((["--set", s] for s in settings), []) + (["--keep"] if keep else []))
    if run.returncode != 0:
        return [f"audacity_apply.py failed: {run.stderr.strip()}"]
    print(f"    {run.stdout.strip()}")
    controls = sum((["-c", symbol, str(value)] for symbol, value in BOOST.items()), [])
    reference = run_tool(["lv2apply", "-i", tone, "-o", in_lilv] + controls + [URI])
    if reference.returncode != 0:
        return [f"lv2apply failed: {reference.stderr.strip()}"]
    return compare_renders(hostlib.read_wav(in_audacity), hostlib.read_wav(in_lilv))


def compare_renders(audacity, lilv):
    problems = []
    if (audacity.rate, len(audacity.channels), audacity.frames(), audacity.encoding) != (RATE, 1, FRAMES, "float32"):
        problems.append(f"Audacity's export is {audacity.encoding} at {audacity.rate} Hz, "
                        f"{len(audacity.channels)} channel(s) of {audacity.frames()} frames")
        return problems
    peak = max(abs(v) for v in audacity.channels[0][SETTLED_FROM:])
    expected_peak = TONE_LEVEL * 10 ** (BOOST["g1"] / 20)
    if abs(peak - expected_peak) > 0.05 * expected_peak:
        problems.append(f"the tone's peak is {peak:.4f}, not about {expected_peak:.4f}: the settings did not apply")
    settled = zip(audacity.channels[0][SETTLED_FROM:], lilv.channels[0][SETTLED_FROM:])
    differing = sum(1 for a, b in settled if a != b)
    if differing:
        problems.append(f"{differing} settled frames differ from lv2apply's render")
    return problems


def check_muse(keep):
    plugin = hostlib.read_plugin(URI)
    run = run_tool([os.path.join(HERE, "muse_controls.py"), "--plugin", URI, "--set", "g1=-6"]
                   + (["--keep"] if keep else []))
    if run.returncode != 0:
        return [f"muse_controls.py failed: {run.stderr.strip()}"]
    print(f"    {run.stderr.strip()}")
    listed = [line.split("\t") for line in run.stdout.splitlines()]
    labels = [port.name for port in plugin.input_controls()]
    problems = []
    if [name for name, _ in listed] != labels:
        problems.append(f"MusE lists {[name for name, _ in listed]}, the plug-in has {labels}")
    if ["Gain 1", "-6"] not in listed:
        problems.append("MusE did not keep Gain 1 at -6 as the song gave it")
    return problems


def run_tool(command):
    return subprocess.run(command, capture_output=True, text=True)


if __name__ == "__main__":
    sys.exit(main())
