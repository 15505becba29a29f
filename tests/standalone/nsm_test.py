#!/usr/bin/env python3
"""The standalone program under a session manager of our own that speaks NSM
over OSC (liblo): the announce, a session opened with a path and a client id
(the JACK client takes the id, nothing opens before), dirty and clean, save
(everything under the session's path, nothing in the home folder), the
optional GUI hidden and shown, SIGTERM, a restart from the saved session, and
a switch to another session while running.

Usage: nsm_test.py PROGRAM
"""
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import liblo

import harness

CLIENT_ID = "KELVATRO.nTEST"


class Manager:
    """The server side: records what the program sends and answers the announce."""

    def __init__(self):
        self.server = liblo.Server()  # UDP on a free port
        self.url = f"osc.udp://127.0.0.1:{self.server.port}/"
        self.received = []
        self.client = None
        self.server.add_method(None, None, self.on_message)

    def on_message(self, path, args, types, source):
        self.received.append((path, list(args)))
        if path == "/nsm/server/announce":
            self.client = source
            self.server.send(source, "/reply", "/nsm/server/announce", "Welcome", "Test manager", ":server-control:")

    def wait(self, path, seconds=60, first=None):
        """The arguments of the next message to `path` (after those already taken)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for i, (p, args) in enumerate(self.received):
                if p == path and (first is None or (args and args[0] == first)):
                    del self.received[i]
                    return args
            self.server.recv(100)
        raise AssertionError(f"no {path} {first or ''} within {seconds} s; received {self.received}")

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.server.recv(50)

    def send(self, path, *args):
        self.server.send(self.client, path, *args)

    def take(self, path):
        """Whether `path` arrived since the last look (and forgets those)."""
        found = any(p == path for p, _ in self.received)
        self.received = [(p, a) for p, a in self.received if p != path]
        return found


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


def saved_sound(session):
    """The sound the session's settings file holds, as (id, value) pairs."""
    root = ET.parse(os.path.join(session, "KELVATRO.settings")).getroot()
    for value in root.iter("VALUE"):
        if value.get("name") == "sound":
            return sorted((p.get("id"), p.get("value")) for p in value.iter("PARAM"))
    raise AssertionError("the session's settings hold no sound")


NEXT_SOUND_BUTTON = (303, 71)  # ">" within the editor


def run_session(w, jack, manager, session, failures, first_run):
    env = dict(jack.env, NSM_URL=manager.url)
    app = w.start([sys.argv[1]], env=env, log="program.log" if first_run else "program2.log")
    announce = manager.wait("/nsm/server/announce")
    name, capabilities, executable, major, minor, pid = announce
    if first_run:
        expected = {"name": (name, "KELVATRO"), "executable": (executable, os.path.basename(sys.argv[1])),
                    "api major": (major, 1), "pid": (pid, app.pid)}
        for what, (got, want) in expected.items():
            if got != want:
                failures.append(f"announce {what}: {got!r}, expected {want!r}")
        for capability in ("switch", "dirty", "optional-gui"):
            if f":{capability}:" not in capabilities:
                failures.append(f"announce capabilities {capabilities!r} lack {capability}")
        manager.pump(1.5)
        early = [p for p in jack.ports() if p and not p.startswith("system:")]
        if early:
            failures.append(f"JACK ports opened before the session: {early}")

    manager.send("/nsm/client/open", session, "KELVATRO", CLIENT_ID)
    reply = manager.wait("/reply", first="/nsm/client/open")
    print("open:", reply)
    jack.wait_for_port(f"{CLIENT_ID}:midi_in")
    jack.wait_for_port(f"{CLIENT_ID}:out_1")
    others = [p for p in jack.ports() if p.startswith("KELVATRO:")]
    if others:
        failures.append(f"ports under the program's own name instead of the client id: {others}")
    if jack.connections(f"{CLIENT_ID}:out_1"):
        failures.append("the outputs were connected by the program under a session manager")
    manager.wait("/nsm/client/is_clean")
    return app


def main():
    harness.ensure_display()
    failures = []
    with harness.workspace() as w:
        jack = harness.JackServer(w)
        manager = Manager()
        session = w.path("session/KELVATRO.nTEST")
        os.makedirs(os.path.dirname(session))

        app = run_session(w, jack, manager, session, failures, first_run=True)
        env = dict(jack.env)
        window = harness.ProgramWindow(env, CLIENT_ID, app)
        manager.take("/nsm/client/gui_is_shown")

        # Hide and show the window.
        manager.send("/nsm/client/hide_optional_gui")
        manager.wait("/nsm/client/gui_is_hidden")
        harness.wait_for(lambda: not harness.visible_windows(env, CLIENT_ID), 10, "the window to hide")
        manager.send("/nsm/client/show_optional_gui")
        manager.wait("/nsm/client/gui_is_shown")
        harness.wait_for(lambda: harness.visible_windows(env, CLIENT_ID), 10, "the window to show again")
        manager.pump(1.0)

        # A change makes the session dirty; saving makes it clean.
        # Under load the window may take the first click before it lays itself
        # out again after being shown: a click that changed nothing is repeated.
        for attempt in range(3):
            window.click_editor(*NEXT_SOUND_BUTTON)
            try:
                manager.wait("/nsm/client/is_dirty", 10)
                break
            except AssertionError:
                if attempt == 2:
                    raise
        manager.send("/nsm/client/save")
        reply = manager.wait("/reply", first="/nsm/client/save")
        print("save:", reply)
        manager.wait("/nsm/client/is_clean", 10)
        first_sound = saved_sound(session)
        factory = dict(first_sound).get("factory")
        if factory != "49.0":
            failures.append(f"the saved sound is factory sound {factory}, expected 49 (the start-up sound's next)")

        # JUCE asks the desktop's settings through gsettings, whose dconf keeps a
        # cache of them: the desktop's, not the program's state.
        home_files = [f for f in files_under(w.home) if not f.startswith(".cache/dconf/")]
        if home_files:
            failures.append(f"files written outside the session: {home_files}")
        print("session files:", files_under(session))

        # SIGTERM quits at once and cleanly.
        harness.quit_with_sigterm(app, failures, "in a session")

        # A restart from the saved session has the saved sound, and plays.
        app = run_session(w, jack, manager, session, failures, first_run=False)
        manager.send("/nsm/client/save")
        manager.wait("/reply", first="/nsm/client/save")
        if saved_sound(session) != first_sound:
            failures.append("the restarted session does not hold the sound that was saved")
        seq = "kel-seq"
        w.start(["jack_midiseq", seq, "48000", "0", "60", "40000"], env=jack.env)
        jack.wait_for_port(f"{seq}:out", 20)
        jack.run("jack_connect", f"{seq}:out", f"{CLIENT_ID}:midi_in")
        recording = w.path("restart.wav")
        jack.record(recording, 2, [f"{CLIENT_ID}:out_1"])
        import pitch
        level = pitch.rms(pitch.read_wav(recording)[0])
        if level < 1e-3:
            failures.append(f"the restarted session is silent (rms {level:.6f})")

        # Switching to another session: the JACK client takes the new id, the
        # new session starts from its own (empty) state and saves there.
        switched = w.path("session/KELVATRO.nSWITCH")
        manager.send("/nsm/client/open", switched, "KELVATRO", "KELVATRO.nSWITCH")
        manager.wait("/reply", first="/nsm/client/open")
        jack.wait_for_port("KELVATRO.nSWITCH:midi_in")
        if any(p.startswith(CLIENT_ID + ":") for p in jack.ports()):
            failures.append("the previous session's JACK client is still there after the switch")
        manager.send("/nsm/client/save")
        manager.wait("/reply", first="/nsm/client/save")
        if saved_sound(switched) == first_sound:
            failures.append("the switched-to session took the previous session's sound")
        if saved_sound(session) != first_sound:
            failures.append("saving the switched-to session changed the previous one")

        harness.quit_with_sigterm(app, failures, "after the switch")
        if failures:
            for log in ("program.log", "program2.log"):
                print(open(w.path(log)).read()[-2000:])
    return harness.report(failures)


if __name__ == "__main__":
    sys.exit(main())
