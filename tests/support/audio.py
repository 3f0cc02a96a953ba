"""Reading what the game played through SDL's disk audio driver: raw signed 16-bit mono
samples at 22050 Hz in the machine's byte order, silence (zeros) between the sounds."""

import array

RATE = 22050
GAP = RATE // 100  # 10 ms of zeros part two sounds


def samples(path):
    data = array.array("h")
    try:
        with open(path, "rb") as source:
            raw = source.read()
    except FileNotFoundError:
        return data
    data.frombytes(raw[:len(raw) // 2 * 2])
    return data


def tones(path):
    """The finished sounds in the file, each as (seconds, pitch in Hz by zero crossings);
    a sound still being written (without a gap after it yet) is left out."""
    found = []
    data = samples(path)
    start = last = None
    zeros = 0
    for i, value in enumerate(data):
        if value != 0:
            if start is None:
                start = i
            last, zeros = i, 0
            continue
        zeros += 1
        if start is not None and zeros >= GAP:
            found.append(describe(data[start:last + 1]))
            start = None
    return found


def describe(sound):
    seconds = len(sound) / RATE
    signs = [value > 0 for value in sound if value != 0]
    crossings = sum(1 for a, b in zip(signs, signs[1:]) if a != b)
    return seconds, crossings / 2 / seconds
