#!/usr/bin/env python3
"""The standalone program's window is resized from its frame as from the
editor's corner: the editor takes the new room within its limits, at its zoom,
and the next run reopens at that size. At a zoom other than 100 % the window
shows the whole zoomed editor. Driven with xdotool on a virtual display.

Usage: window_size_test.py PROGRAM
"""
import os
import sys
import xml.etree.ElementTree as ET

import harness

CLIENT = "kel-window-size-test"
SMALLEST = (900, 650)  # the editor's smallest size, in its own pixels


def stored_size(w):
    root = ET.parse(os.path.join(w.home, ".config", "KELVATRO.settings")).getroot()
    values = {v.get("name"): v.get("val") for v in root.iter("VALUE")}
    return int(values.get("editorWidth", 0)), int(values.get("editorHeight", 0))


def near(a, b, slack=3):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def drag_corner(env, window, dx, dy):
    """Drags the window frame's bottom-right corner by (dx, dy)."""
    x, y, width, height = harness.settled_geometry(env, window)
    cx, cy = x + width - 2, y + height - 2
    harness.xdotool(env, "mousemove", str(cx), str(cy), "mousedown", "1", "mousemove", str(cx + dx // 2),
                    str(cy + dy // 2), "mousemove", str(cx + dx), str(cy + dy), "mouseup", "1")


def run(w, jack, failures, scale, check):
    env = dict(jack.env, KELVATRO_SCALE=scale)
    app = w.start([sys.argv[1], "--jack-name", CLIENT], env=env, log="program.log")
    jack.wait_for_port(f"{CLIENT}:out_1")
    window = harness.ProgramWindow(env, CLIENT, app)
    check(env, window.id)
    harness.quit_with_sigterm(app, failures, f"at {scale}")


def main():
    # Room for the largest window at 150 %, whatever display the run has.
    harness.ensure_display(own_screen="3200x2400x24")
    failures = []
    with harness.workspace() as w:
        jack = harness.JackServer(w)

        def at_100(env, window):
            x, y, width, height = harness.settled_geometry(env, window)
            frame = (width - 1280, height - 860)  # title bar and border
            drag_corner(env, window, 120, 80)
            grown = harness.settled_geometry(env, window)[2:]
            if not near(grown, (width + 120, height + 80)):
                failures.append(f"dragging the frame's corner by 120 x 80 made {width} x {height} into "
                                f"{grown[0]} x {grown[1]}")
            harness.xdotool(env, "windowsize", window, "300", "200")
            smallest = harness.settled_geometry(env, window)[2:]
            if not near(smallest, (SMALLEST[0] + frame[0], SMALLEST[1] + frame[1]), 1):
                failures.append(f"asked for 300 x 200, the window became {smallest[0]} x {smallest[1]}, "
                                f"not the editor's smallest size with its frame")

        run(w, jack, failures, "1", at_100)
        if stored_size(w) != SMALLEST:
            failures.append(f"the resized editor was stored as {stored_size(w)}, not {SMALLEST}")

        # At 150 % the window holds the whole zoomed editor, and the frame
        # moves the editor's size by its own pixels.
        def at_150(env, window):
            width, height = harness.settled_geometry(env, window)[2:]
            if width < SMALLEST[0] * 1.5 or height < SMALLEST[1] * 1.5:
                failures.append(f"at 150 % the window is {width} x {height}, smaller than the zoomed editor")
            drag_corner(env, window, 60, 30)
            harness.settled_geometry(env, window)

        run(w, jack, failures, "1.5", at_150)
        if not near(stored_size(w), (SMALLEST[0] + 40, SMALLEST[1] + 20)):
            failures.append(f"at 150 %, dragging the frame by 60 x 30 stored the editor as {stored_size(w)}, "
                            f"not {SMALLEST[0] + 40} x {SMALLEST[1] + 20}")
        if failures:
            print(open(w.path("program.log")).read()[-2000:])
    return harness.report(failures)


if __name__ == "__main__":
    sys.exit(main())
