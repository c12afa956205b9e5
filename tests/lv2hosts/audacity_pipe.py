"""A client of Audacity's mod-script-pipe with a deadline on every wait, so that a dialog that
blocks Audacity, or an Audacity that died, ends the run with a message instead of a hang.

The module reads one command a line (at most 1023 bytes) from the 'to' pipe and writes the
answer to the 'from' pipe: the command's output, a line 'BatchCommand finished: OK' (or
'Failed!'), then an empty line. It serves a single client: when the client closes the pipe the
server thread ends for good.
"""

import errno
import os
import select
import time

import hostlib

LINE_LIMIT = 1023
ANSWER_SECONDS = 120
FINISHED = "BatchCommand finished: "
NOT_READY_PAUSE = 0.5


class ScriptPipe:
    def __init__(self, audacity, deadline, transcript):
        self.audacity = audacity
        self.transcript = transcript
        self.deadline = deadline
        self.to_path = f"/tmp/audacity_script_pipe.to.{os.getuid()}"
        self.from_path = f"/tmp/audacity_script_pipe.from.{os.getuid()}"
        self.to_pipe = None
        self.from_pipe = None

    def __enter__(self):
        self._wait_for(lambda: os.path.exists(self.to_path) and os.path.exists(self.from_path),
                       "Audacity made no scripting pipe (is mod-script-pipe enabled?)")
        # The server opens 'to' for reading, then 'from' for writing; opening both without
        # blocking works in either order and never waits on a server that is not there.
        self.from_pipe = os.open(self.from_path, os.O_RDONLY | os.O_NONBLOCK)
        self._wait_for(self._open_to_pipe, "Audacity never opened its scripting pipe")
        return self

    def __exit__(self, *details):
        for descriptor in (self.to_pipe, self.from_pipe):
            if descriptor is not None:
                os.close(descriptor)

    def _open_to_pipe(self):
        try:
            self.to_pipe = os.open(self.to_path, os.O_WRONLY | os.O_NONBLOCK)
            os.set_blocking(self.to_pipe, True)
            return True
        except OSError as error:
            if error.errno == errno.ENXIO:
                return False
            raise

    def _wait_for(self, condition, failure):
        while not condition():
            self._check_alive(failure)
            time.sleep(0.1)

    def _check_alive(self, failure, deadline=None):
        if self.audacity.poll() is not None:
            raise hostlib.HarnessError(f"{failure}: Audacity exited with {self.audacity.returncode}")
        if hostlib.time_left(deadline or self.deadline) <= 0:
            raise hostlib.HarnessError(f"{failure}: out of time")

    def wait_until_answered(self):
        """Asks until Audacity answers: before its first project window exists it answers every
        command with an empty line and drops it."""
        while self._exchange("Message: Text=ready") is None:
            time.sleep(NOT_READY_PAUSE)

    def run(self, command):
        """Runs a command and returns its output; a command that fails ends the run."""
        answer = self._exchange(command)
        if answer is None:
            raise hostlib.HarnessError(f"'{command}' was dropped: Audacity has no project window")
        output, _, status = answer.rpartition(FINISHED)
        if not status.startswith("OK"):
            raise hostlib.HarnessError(f"'{command}' failed: {answer.strip()}")
        return output

    def send_last(self, command):
        """Sends a command whose answer may never come (Exit) and closes the pipe."""
        self._send(command)
        self.__exit__()
        self.to_pipe = self.from_pipe = None

    def _send(self, command):
        line = (command + "\n").encode()
        if len(line) > LINE_LIMIT:
            raise hostlib.HarnessError(f"a command of {len(line)} bytes passes the pipe's {LINE_LIMIT}: {command}")
        os.write(self.to_pipe, line)

    def _exchange(self, command):
        """The command's answer up to its status line, or None when Audacity dropped it."""
        self._send(command)
        self.transcript.write(f"> {command}\n")
        received = ""
        answer_deadline = min(self.deadline, hostlib.deadline_after(ANSWER_SECONDS))
        while True:
            self._check_alive(f"no answer to '{command}' (a dialog may block Audacity)", answer_deadline)
            quiet_for = NOT_READY_PAUSE if received == "\n" else 0.2
            readable, _, _ = select.select([self.from_pipe], [], [], quiet_for)
            if not readable:
                if received == "\n":
                    return None
                continue
            chunk = os.read(self.from_pipe, 65536).decode(errors="replace")
            if not chunk:  # Audacity closed its end: the liveness check above says why
                time.sleep(0.1)
                continue
            received += chunk
            if FINISHED in received and received.endswith("\n\n"):
                self.transcript.write(received)
                return received
