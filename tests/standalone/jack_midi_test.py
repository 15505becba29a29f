#!/usr/bin/env python3
"""Notes sent into the standalone program's MIDI ports come out of its JACK
outputs at their pitch: on a private JACK server with the dummy driver, through
its JACK MIDI port (jack_midiseq), or through its ALSA-sequencer port
(aplaymidi), recorded with jack_rec. On JACK, the server then restarts and the
program must reconnect and play again.

Usage: jack_midi_test.py PROGRAM SOUND.kelvatro jack|alsa
"""
import os
import subprocess
import sys

import harness
import pitch

NOTES = (57, 64)  # A3 and E4, played in turn in a two-second loop
CLIENT = "kel-midi-test"


def check_recording(path, failures):
    samples, rate = pitch.read_wav(path)
    samples = samples[:4 * rate]
    level = pitch.rms(samples)
    if level < 1e-3:
        failures.append(f"the recording is silent (rms {level:.6f})")
        return
    for note in NOTES:
        expected = pitch.note_frequency(note)
        steady = pitch.strongest_window(samples, rate, expected)
        found = pitch.fine_frequency(steady, rate, expected, cents=30.0, step=1.0)
        off = pitch.cents_between(found, expected)
        # The note must stand out from its neighbours a semitone away: a wrong
        # pitch would put the energy there instead.
        window = [1.0] * len(steady)
        own = pitch.dft_power(steady, window, rate, found)
        neighbours = max(pitch.dft_power(steady, window, rate, expected * 2 ** (d / 12)) for d in (-1, 1))
        print(f"note {note}: {found:.2f} Hz, {off:+.2f} cents from {expected:.2f} Hz, "
              f"{own / max(neighbours, 1e-12):.0f} times the power a semitone away")
        if abs(off) > 5.0:
            failures.append(f"note {note} plays at {found:.2f} Hz, {off:+.2f} cents off")
        if own < 10 * neighbours:
            failures.append(f"note {note} does not stand out from its neighbours")


def send_with_jack(jack, w, port):
    seq = "kel-seq"
    # Two notes in a loop of 96000 frames (2 s at 48 kHz): A3 from frame 0, E4 from frame 48000.
    w.start(["jack_midiseq", seq, "96000", "0", str(NOTES[0]), "40000", "48000", str(NOTES[1]), "40000"],
            env=jack.env, log="midiseq.log")
    jack.wait_for_port(f"{seq}:out", 20)
    jack.run("jack_connect", f"{seq}:out", port)


def write_midi_file(path):
    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, (n & 0x7F) | 0x80)
            n >>= 7
        return bytes(out)
    events = b""
    for _ in range(3):  # at 120 bpm and 480 ticks a quarter: a second of each note, a third of a second apart
        for note in NOTES:
            events += vlq(160) + bytes([0x90, note, 100]) + vlq(960) + bytes([0x80, note, 0])
    events += vlq(0) + b"\xff\x2f\x00"
    track = b"MTrk" + len(events).to_bytes(4, "big") + events
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
                + (480).to_bytes(2, "big") + track)


def alsa_port(client, port_name):
    """The ALSA-sequencer address ("client:port" numbers) of a port others can write to."""
    listing = subprocess.run(["aconnect", "-o"], capture_output=True, text=True, check=True).stdout
    number = None
    for line in listing.split("\n"):
        if line.startswith("client "):
            number = line.split()[1].rstrip(":") if f"'{client}'" in line else None
        elif number is not None and f"'{port_name}" in line:
            return f"{number}:{line.split()[0]}"
    raise AssertionError(f"no ALSA-sequencer port {client}:{port_name} in:\n{listing}")


def main():
    program, sound, route = sys.argv[1], sys.argv[2], sys.argv[3]
    if route == "alsa" and not os.path.exists("/dev/snd/seq"):
        print("SKIP: this kernel offers no ALSA sequencer (/dev/snd/seq is missing), "
              "so the program's ALSA-sequencer port cannot be tried here")
        return harness.SKIP
    harness.ensure_display()
    failures = []
    with harness.workspace() as w:
        jack = harness.JackServer(w)
        app = w.start([program, "--jack-name", CLIENT, sound], env=jack.env, log="program.log")
        jack.wait_for_port(f"{CLIENT}:midi_in")
        jack.wait_for_port(f"{CLIENT}:out_2")

        if jack.connections(f"{CLIENT}:midi_in"):
            failures.append(f"the MIDI input was connected by itself: {jack.connections(CLIENT + ':midi_in')}")

        if route == "jack":
            send_with_jack(jack, w, f"{CLIENT}:midi_in")
            recording = w.path("out.wav")
            jack.record(recording, 4, [f"{CLIENT}:out_1", f"{CLIENT}:out_2"])
        else:
            midi = w.path("notes.mid")
            write_midi_file(midi)
            recording = w.path("out.wav")
            recorder = subprocess.Popen(["jack_rec", "-f", recording, "-d", "6", "-b", "16",
                                         f"{CLIENT}:out_1", f"{CLIENT}:out_2"], env=jack.env)
            subprocess.run(["aplaymidi", "-p", alsa_port(CLIENT, "midi_in"), midi], check=True, timeout=30)
            recorder.wait(timeout=30)

        check_recording(recording, failures)

        if route == "jack":
            # The server goes away and comes back: the program reconnects by itself.
            # Its ports may come back one by one, and on a loaded machine it
            # may take a moment to play again: the recording waits for the
            # output and holds two rounds of the two-second loop.
            jack.restart()
            jack.wait_for_port(f"{CLIENT}:midi_in", 30)
            jack.wait_for_port(f"{CLIENT}:out_1", 30)
            send_with_jack(jack, w, f"{CLIENT}:midi_in")
            again = w.path("again.wav")
            jack.record(again, 4, [f"{CLIENT}:out_1"])
            level = pitch.rms(pitch.read_wav(again)[0])
            print(f"after the server came back: rms {level:.4f}")
            if level < 1e-3:
                failures.append("silent after the JACK server came back")

        if app.poll() is not None:
            failures.append(f"the program exited with {app.returncode}")
        harness.quit_with_sigterm(app, failures, "after playing")
        if failures:
            print(open(w.path("program.log")).read()[-3000:])
    return harness.report(failures)


if __name__ == "__main__":
    sys.exit(main())
