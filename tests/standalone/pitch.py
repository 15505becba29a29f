"""Pitch of a recorded note, in plain Python (no numpy on the test machines).

A coarse fundamental from the autocorrelation of a short frame (so an octave
error shows), then the exact frequency from a Hann-windowed DFT scanned finely
around it.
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


def loudest_stretch(samples, rate, seconds):
    """The `seconds` long stretch with the most energy (in steps of a tenth of it)."""
    length = int(rate * seconds)
    step = max(1, length // 10)
    best, best_start = -1.0, 0
    for start in range(0, max(1, len(samples) - length), step):
        e = sum(s * s for s in samples[start:start + length:4])
        if e > best:
            best, best_start = e, start
    return samples[best_start:best_start + length]


def coarse_frequency(samples, rate, low=40.0, high=2000.0):
    frame = samples[:2048]
    mean = sum(frame) / len(frame)
    frame = [s - mean for s in frame]
    energy = sum(s * s for s in frame) or 1.0
    best_lag, best = 0, 0.0
    n = len(frame)
    correlations = {}
    for lag in range(int(rate / high), int(rate / low)):
        c = sum(frame[i] * frame[i + lag] for i in range(n - lag)) / energy
        correlations[lag] = c
    # The first lag that comes within 90 % of the strongest: the period, not a multiple of it.
    strongest = max(correlations.values())
    for lag in sorted(correlations):
        c = correlations[lag]
        if c >= 0.9 * strongest and c >= correlations.get(lag - 1, -1) and c >= correlations.get(lag + 1, -1):
            best_lag = lag
            break
    return rate / best_lag if best_lag else 0.0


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


def measure(samples, rate, expected):
    """The played frequency, searched within a semitone of `expected`."""
    stretch = loudest_stretch(samples, rate, 0.4)
    coarse = coarse_frequency(stretch, rate)
    if coarse <= 0 or abs(cents_between(coarse, expected)) > 100:
        return coarse
    return fine_frequency(stretch, rate, expected, cents=60.0)


if __name__ == "__main__":
    import sys
    data, sr = read_wav(sys.argv[1])
    target = note_frequency(int(sys.argv[2]))
    f = measure(data, sr, target)
    print(f"rms {rms(data):.4f} frequency {f:.2f} Hz, {cents_between(f, target):+.2f} cents from {target:.2f}")
