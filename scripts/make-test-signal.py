#!/usr/bin/env python3
"""Writes a short stereo test signal (a rising sweep on the left, a chord with a little
noise on the right) as a 24-bit WAV file, with nothing but the standard library."""

import math
import random
import struct
import sys
import wave

RATE = 44100
SECONDS = 0.5


def main():
    random.seed(7)
    frames = bytearray()
    count = int(RATE * SECONDS)
    for i in range(count):
        t = i / RATE
        sweep = 0.6 * math.sin(2 * math.pi * (60 * t + 4000 * t * t))
        chord = sum(0.2 * math.sin(2 * math.pi * f * t) for f in (196.0, 246.9, 293.7)) + random.uniform(-0.02, 0.02)
        for value in (sweep, chord):
            frames += struct.pack("<i", int(max(-1.0, min(1.0, value)) * 8388607))[:3]
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(3)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
