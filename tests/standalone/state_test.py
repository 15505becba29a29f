#!/usr/bin/env python3
"""The standalone program on its own keeps its last run: it reopens with the
sound it had, starts whatever is in a damaged settings file (or when NSM_URL
names no session manager), and stores no audio device that the user did not
choose.

Usage: state_test.py PROGRAM SOUND.kelvatro
"""
import os
import sys
import xml.etree.ElementTree as ET

import harness

CLIENT = "kel-state-test"


def settings_path(w):
    return os.path.join(w.home, ".config", "KELVATRO.settings")


def stored(w):
    """The stored sound's parameters and the names of the stored values."""
    root = ET.parse(settings_path(w)).getroot()
    names = [v.get("name") for v in root.iter("VALUE")]
    sound = {}
    for value in root.iter("VALUE"):
        if value.get("name") == "sound":
            sound = {p.get("id"): p.get("value") for p in value.iter("PARAM")}
    return sound, names


def run_once(w, jack, failures, what, *arguments, env=None):
    """Starts the program, waits until it plays on JACK, quits it with SIGTERM."""
    app = w.start([sys.argv[1], "--jack-name", CLIENT, *arguments], env=env or jack.env, log="program.log")
    try:
        jack.wait_for_port(f"{CLIENT}:out_1")
    except AssertionError as e:
        failures.append(f"{what}: {e}; the program {'exited with ' + str(app.poll()) if app.poll() is not None else 'runs'}")
        print(open(w.path("program.log")).read()[-2000:])
        app.kill()
        app.wait()
        return
    harness.quit_with_sigterm(app, failures, what)


DAMAGED = {
    "random bytes": bytes(range(256)) * 8,
    "cut off": b'<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="sound"><KELVATRO_V1><PARAM id="seed" val',
    "a sound of another kind": b'<?xml version="1.0"?>\n<PROPERTIES><VALUE name="sound"><SOMETHING_ELSE a="1"/></VALUE>'
                               b'<VALUE name="audioSetup"><DEVICESETUP deviceType="NoSuchType" audioOutputDeviceName="x"/></VALUE>'
                               b'<VALUE name="filterState" val="not base64 at all"/><VALUE name="windowX" val="-99999999"/></PROPERTIES>',
    "empty": b"",
}


def main():
    harness.ensure_display()
    failures = []
    with harness.workspace() as w:
        jack = harness.JackServer(w)

        # A sound given on the command line is the one kept for the next run ...
        run_once(w, jack, failures, "with a sound file", sys.argv[2])
        sound, names = stored(w)
        if sound.get("seed") != "31.0" or sound.get("factory") != "0.0":
            failures.append(f"after a run with the sound file, the stored sound is seed {sound.get('seed')}, "
                            f"factory {sound.get('factory')}; expected seed 31, factory 0")
        if "audioSetup" in names:
            failures.append("an audio device was stored that the user never chose")

        # ... and the next run without one reopens with it.
        run_once(w, jack, failures, "reopened")
        again, _ = stored(w)
        if again != sound:
            failures.append("the next run did not reopen with the last run's sound")

        # A session manager that is not there (a stale NSM_URL) does not keep
        # the program from starting on its own.
        run_once(w, jack, failures, "with nobody at NSM_URL", env=dict(jack.env, NSM_URL="osc.udp://127.0.0.1:9/"))
        if stored(w)[0] != sound:
            failures.append("with nobody at NSM_URL, the program did not start with its last sound")

        for what, content in DAMAGED.items():
            with open(settings_path(w), "wb") as f:
                f.write(content)
            run_once(w, jack, failures, f"settings file {what}")
            try:
                stored(w)
            except ET.ParseError as e:
                failures.append(f"settings file {what}: not replaced by a readable one ({e})")
    return harness.report(failures)


if __name__ == "__main__":
    sys.exit(main())
