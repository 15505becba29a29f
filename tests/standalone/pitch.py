"""Pitch of a recorded note, in plain Python (no numpy on the test machines):
the note's steadiest half second, then the exact frequency from a Hann-windowed
DFT scanned finely around the expected one. Run on its own it reports a WAV
file's pitch: pitch.py FILE.wav MIDI_NOTE
"""
import math
import wave


def read_wav(path):
    """The first channel of a 16-bit WAV file as floats, and its sample rate."""
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2:
        raise ValueError(f"{path}: {8 * width}-bit samples, expected 16")
    count = len(frames) // (2 * channels)
    samples = [int.from_bytes(frames[2 * channels * i:2 * channels * i + 2], "little", signed=True) / 32768.0
               for i in range(count)]
    return samples, rate


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


def dft_power(samples, window, rate, frequency):
    w = 2.0 * math.pi * frequency / rate
    coeff = 2.0 * math.cos(w)
    s1 = s2 = 0.0
    for x, h in zip(samples, window):
        s0 = x * h + coeff * s1 - s2
        s2, s1 = s1, s0
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def fine_frequency(samples, rate, around, cents=40.0, step=1.0):
    n = len(samples)
    window = [0.5 - 0.5 * math.cos(2.0 * math.pi * i / (n - 1)) for i in range(n)]
    offsets = [-cents + k * step for k in range(int(2 * cents / step) + 1)]
    powers = [dft_power(samples, window, rate, around * 2.0 ** (c / 1200.0)) for c in offsets]
    k = max(range(len(powers)), key=powers.__getitem__)
    if 0 < k < len(powers) - 1:
        a, b, c = powers[k - 1], powers[k], powers[k + 1]
        shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    else:
        shift = 0.0
    return around * 2.0 ** ((offsets[k] + shift * step) / 1200.0)


def cents_between(frequency, reference):
    return 1200.0 * math.log2(frequency / reference)


def note_frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def strongest_window(samples, rate, frequency, seconds=0.5, hop=0.1):
    """The `seconds` long stretch where `frequency` is strongest: a note's
    steady part, away from the starts and ends of notes whose gating would
    blur the spectrum."""
    length, step = int(seconds * rate), int(hop * rate)
    flat = [1.0] * length
    starts = range(0, max(1, len(samples) - length), step)
    best = max(starts, key=lambda s: dft_power(samples[s:s + length], flat, rate, frequency))
    return samples[best:best + length]


if __name__ == "__main__":
    import sys
    data, sr = read_wav(sys.argv[1])
    target = note_frequency(int(sys.argv[2]))
    f = fine_frequency(strongest_window(data, sr, target), sr, target, cents=60.0)
    print(f"rms {rms(data):.4f} frequency {f:.2f} Hz, {cents_between(f, target):+.2f} cents from {target:.2f}")
