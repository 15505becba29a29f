#!/usr/bin/env python3
"""Quitting the standalone program from its window: with the sound as loaded
it quits at once; with an edited sound it asks (Save / Discard / Cancel), stays
on Cancel and quits on Discard, and asks again after a restart (the edited
sound reopens, still unsaved). Driven with xdotool on a virtual display.

Usage: quit_test.py PROGRAM
"""
import subprocess
import sys
import time

import harness

CLIENT = "kel-quit-test"
MATTER_KNOB = (1085, 207)  # within the editor


def exits(app, seconds):
    try:
        return app.wait(timeout=seconds) == 0
    except subprocess.TimeoutExpired:
        return False


def main():
    harness.ensure_display()
    failures = []
    with harness.workspace() as w:
        jack = harness.JackServer(w)
        env = jack.env

        app = w.start([sys.argv[1], "--jack-name", CLIENT], env=env, log="program.log")
        window = harness.ProgramWindow(env, CLIENT, app)
        time.sleep(1)
        window.close()
        if not exits(app, 15):
            failures.append("with the sound as loaded, closing the window did not quit at once")

        app = w.start([sys.argv[1], "--jack-name", CLIENT], env=env, log="program.log")
        window = harness.ProgramWindow(env, CLIENT, app)
        time.sleep(1)
        window.drag_up(*MATTER_KNOB, 50)
        time.sleep(0.5)
        window.close()
        try:
            question = harness.find_window(env, "Quit KELVATRO", 10)
        except AssertionError as e:
            failures.append(f"with an edited sound, closing the window did not ask: {e}")
            question = None
        if question is not None:
            harness.xdotool(env, "key", "--window", question, "Escape")
            time.sleep(1)
            if app.poll() is not None:
                failures.append("Cancel quit the program")
            window.close()
            question = harness.find_window(env, "Quit KELVATRO", 10)
            x, y, w_, h = harness.settled_geometry(env, question)
            window.click(x + w_ // 2, y + h - 36)  # the middle button: Discard
            if not exits(app, 15):
                failures.append("Discard did not quit the program")

            # The edited sound reopens, still unsaved: quitting asks again.
            app = w.start([sys.argv[1], "--jack-name", CLIENT], env=env, log="program.log")
            window = harness.ProgramWindow(env, CLIENT, app)
            window.close()
            try:
                harness.find_window(env, "Quit KELVATRO", 10)
            except AssertionError:
                failures.append("after a restart, the reopened edited sound no longer counts as unsaved")
        if failures:
            print(open(w.path("program.log")).read()[-2000:])
    return harness.report(failures)


if __name__ == "__main__":
    sys.exit(main())
