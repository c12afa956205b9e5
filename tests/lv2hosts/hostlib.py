"""What the LV2 host harnesses beside this file share: the plug-in's ports as lilv reads them,
a virtual display of their own, a private /tmp, and 32-bit float WAV files.

Only Python's standard library and Debian's packages are used (lv2info from lilv-utils, Xvfb,
util-linux's unshare and mount), so that the harnesses run on a fresh Debian 12 after
scripts/setup.sh.
"""

import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time


class HarnessError(Exception):
    """A failure the harness explains in one message; the caller prints it and exits 1."""


def deadline_after(seconds):
    return time.monotonic() + seconds


def time_left(deadline):
    return deadline - time.monotonic()


# ---------------------------------------------------------------------------------------------
# The plug-in as lilv describes it

class Port:
    def __init__(self, index):
        self.index = index
        self.types = []
        self.symbol = ""
        self.name = ""
        self.minimum = None
        self.maximum = None
        self.default = None

    def is_input_control(self):
        return "InputPort" in self.types and "ControlPort" in self.types


class Plugin:
    def __init__(self, uri, name, author, ports):
        self.uri = uri
        self.name = name
        self.author = author
        self.ports = ports

    def input_controls(self):
        return [port for port in self.ports if port.is_input_control()]

    def control(self, key):
        """The input control port with this symbol, or else with this name."""
        controls = self.input_controls()
        for port in controls:
            if port.symbol == key:
                return port
        for port in controls:
            if port.name == key:
                return port
        known = ", ".join(port.symbol for port in controls)
        raise HarnessError(f"{self.uri} has no input control port '{key}' (it has: {known})")


_PORT_FIELD = re.compile(r"^\s*(Type|Symbol|Name|Author|Minimum|Maximum|Default):\s*(.*)$")
_TYPE_CONTINUATION = re.compile(r"^\s+(http://\S+)$")


def read_plugin(uri):
    """Reads the plug-in's name and ports with lv2info, which searches LV2_PATH as every lilv
    host does, so the harness sees the bundle that the host under test will load."""
    result = subprocess.run(["lv2info", uri], capture_output=True, text=True)
    if result.returncode != 0 or "Port 0:" not in result.stdout:
        raise HarnessError(f"lv2info does not know {uri}: {result.stderr.strip() or result.stdout.strip()}")
    header = {}
    ports = []
    last_field = None
    for line in result.stdout.splitlines():
        port_start = re.match(r"^\s*Port (\d+):$", line)
        if port_start:
            ports.append(Port(int(port_start.group(1))))
            last_field = None
            continue
        field = _PORT_FIELD.match(line)
        if field and not ports:
            header[field.group(1)] = field.group(2).strip()
            continue
        if field:
            last_field = field.group(1)
            _store_port_field(ports[-1], last_field, field.group(2).strip())
            continue
        continuation = _TYPE_CONTINUATION.match(line)
        if continuation and ports and last_field == "Type":
            _store_port_field(ports[-1], "Type", continuation.group(1))
    if not header.get("Name"):
        raise HarnessError(f"lv2info names no plug-in for {uri}")
    return Plugin(uri, header["Name"], header.get("Author", ""), ports)


def _store_port_field(port, field, value):
    if field == "Type":
        port.types.append(value.rsplit("#", 1)[-1])
    elif field == "Symbol":
        port.symbol = value
    elif field == "Name":
        port.name = value
    else:
        setattr(port, field.lower(), float(value))


def parse_settings(plugin, assignments):
    """Turns 'symbol=value' (or 'Port Name=value') arguments into {port: value}."""
    settings = {}
    for assignment in assignments:
        key, separator, value = assignment.partition("=")
        if not separator:
            raise HarnessError(f"'{assignment}' is not SYMBOL=VALUE")
        port = plugin.control(key.strip())
        try:
            settings[port.symbol] = float(value)
        except ValueError:
            raise HarnessError(f"'{value}' for {port.symbol} is not a number") from None
    return settings


# ---------------------------------------------------------------------------------------------
# A display of the harness's own

@contextlib.contextmanager
def virtual_display(log_path):
    """Starts Xvfb on a display of its own and ends it afterwards. Each number from :200 on is tried
    by the server itself, which takes it or ends at once when another server has it, and tells
    through -displayfd once it takes clients: other programs' displays are never touched, and :0,
    where programs without a DISPLAY look, stays clear (as in scripts/virtual-display.sh)."""
    for candidate in range(200, 400):
        read_end, write_end = os.pipe()
        with open(log_path, "ab") as log:
            server = subprocess.Popen(
                ["Xvfb", f":{candidate}", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"],
                pass_fds=[write_end], stdout=log, stderr=log)
        os.close(write_end)
        number = _read_display_number(read_end)
        os.close(read_end)
        if number is not None:
            break
        server.wait()
    else:
        with open(log_path, "r", errors="replace") as log:
            raise HarnessError("Xvfb took none of the displays :200 to :399: " + log.read()[-500:])
    try:
        yield f":{number}"
    finally:
        end_process(server)


def end_process(process):
    """Asks a process of the harness's to end, and ends it when it does not within ten seconds."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _read_display_number(read_end):
    """Xvfb writes the display's number once it accepts clients; end of file means it did not take
    the number."""
    text = b""
    while not text.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        text += chunk
    return int(text) if text.strip().isdigit() else None


def screenshot(display, path):
    """Keeps a picture of the display for a failure's report (dialogs that block show there)."""
    subprocess.run(["import", "-display", display, "-window", "root", path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# ---------------------------------------------------------------------------------------------
# A private /tmp

def private_tmp_command(script, arguments):
    """The command that runs `script` again in a mount and System V IPC namespace of its own.

    Audacity's scripting pipes have fixed names in /tmp (one pair per user), and its
    single-instance lock is System V shared memory and semaphores that outlive the process: in
    namespaces of their own, two runs never meet each other's pipes or locks, nor anyone else's,
    and nothing is left behind."""
    if os.geteuid() != 0:
        raise HarnessError("the harness needs root for a private /tmp (unshare --mount --ipc)")
    return ["unshare", "--mount", "--ipc", "--propagation", "private",
            sys.executable, script] + arguments


def enter_private_tmp(directory, kept=()):
    """Puts `directory` over /tmp for this process and its children, with the X server's
    sockets and the `kept` folders (those under /tmp, as a checkout or a build there) still
    reachable where they were."""
    for folder in ["/tmp/.X11-unix"] + [os.path.realpath(path) for path in kept if path]:
        if os.path.commonpath([folder, "/tmp"]) != "/tmp" or not os.path.isdir(folder):
            continue
        place = os.path.join(directory, os.path.relpath(folder, "/tmp"))
        os.makedirs(place, exist_ok=True)
        subprocess.run(["mount", "--rbind", folder, place], check=True)
    subprocess.run(["mount", "--rbind", directory, "/tmp"], check=True)


@contextlib.contextmanager
def work_directory(keep):
    """A scratch folder; kept when asked or when the run fails, so its logs can be read."""
    path = tempfile.mkdtemp(prefix="morvelt-lv2host-", dir="/var/tmp")
    try:
        yield path
    except BaseException:
        print(f"kept the run's folder for a look: {path}", file=sys.stderr)
        raise
    else:
        if keep:
            print(f"kept the run's folder: {path}", file=sys.stderr)
        else:
            shutil.rmtree(path, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# WAV files

WAVE_FORMAT_PCM = 1
WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


class Audio:
    def __init__(self, rate, channels, encoding):
        self.rate = rate
        self.channels = channels  # one list of floats for each channel
        self.encoding = encoding  # e.g. "float32", "pcm16"

    def frames(self):
        return len(self.channels[0]) if self.channels else 0


def read_wav(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise HarnessError(f"{path} is not a WAV file")
    chunks = _riff_chunks(data)
    if b"fmt " not in chunks or b"data" not in chunks:
        raise HarnessError(f"{path} lacks a fmt or data chunk")
    tag, count, rate, _, _, bits = struct.unpack_from("<HHIIHH", chunks[b"fmt "])
    if tag == WAVE_FORMAT_EXTENSIBLE:
        tag = struct.unpack_from("<H", chunks[b"fmt "], 24)[0]
    samples = _decode_samples(chunks[b"data"], tag, bits, path)
    kind = "float" if tag == WAVE_FORMAT_IEEE_FLOAT else "pcm"
    return Audio(rate, [samples[c::count] for c in range(count)], f"{kind}{bits}")


def _riff_chunks(data):
    chunks = {}
    position = 12
    while position + 8 <= len(data):
        identifier, size = struct.unpack_from("<4sI", data, position)
        chunks.setdefault(identifier, data[position + 8:position + 8 + size])
        position += 8 + size + (size & 1)
    return chunks


def _decode_samples(raw, tag, bits, path):
    if tag == WAVE_FORMAT_IEEE_FLOAT and bits == 32:
        return list(struct.unpack(f"<{len(raw) // 4}f", raw[:len(raw) // 4 * 4]))
    if tag == WAVE_FORMAT_IEEE_FLOAT and bits == 64:
        return list(struct.unpack(f"<{len(raw) // 8}d", raw[:len(raw) // 8 * 8]))
    if tag == WAVE_FORMAT_PCM and bits in (16, 24, 32):
        width = bits // 8
        scale = float(1 << (bits - 1))
        return [int.from_bytes(raw[i:i + width], "little", signed=True) / scale
                for i in range(0, len(raw) - width + 1, width)]
    raise HarnessError(f"{path}: WAV format {tag} with {bits} bits is not read here")


def write_float_wav(path, audio):
    """Writes 32-bit float WAV, the format Audacity keeps its samples in, so the host reads
    exactly the values the test gave."""
    count = len(audio.channels)
    frames = audio.frames()
    interleaved = [audio.channels[c][i] for i in range(frames) for c in range(count)]
    samples = struct.pack(f"<{len(interleaved)}f", *interleaved)
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, count, audio.rate, audio.rate * 4 * count, 4 * count, 32)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"fact" + struct.pack("<II", 4, frames)
            + b"data" + struct.pack("<I", len(samples)) + samples)
    with open(path, "wb") as file:
        file.write(b"RIFF" + struct.pack("<I", len(body)) + body)
