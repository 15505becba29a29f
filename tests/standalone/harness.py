"""What the standalone program's end-to-end tests share: a private JACK server
with the dummy driver, the program started on it with a home folder of its own,
a virtual display when there is none, and recordings of its outputs."""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests


def ensure_display(own_screen=None):
    """Runs this script again under xvfb-run when there is no display, or
    always when it needs a screen of its own size (own_screen, "WxHxD"):
    the display a test run shares may be smaller than the windows it makes."""
    if os.environ.get("KELVATRO_UNDER_XVFB") or (os.environ.get("DISPLAY") and not own_screen):
        return
    os.environ["KELVATRO_UNDER_XVFB"] = "1"
    screen = own_screen or "1600x1200x24"
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", f"-screen 0 {screen}", sys.executable] + sys.argv)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out after {seconds} s waiting for {what}")


class Workspace:
    """A temporary folder with a home folder inside; removed at the end."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kelvatro-standalone-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.processes = []

    def path(self, name):
        return os.path.join(self.root, name)

    def start(self, arguments, env=None, log=None):
        out = open(self.path(log), "w") if log else subprocess.DEVNULL
        p = subprocess.Popen(arguments, stdout=out, stderr=subprocess.STDOUT, env=env)
        self.processes.append(p)
        return p

    def close(self):
        # Politely first: a JACK server killed outright stays in the machine's
        # table of servers, which holds only a few.
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.root, ignore_errors=True)


class JackServer:
    def __init__(self, workspace, rate=48000, period=256):
        # One name per test and build (a server of a test that was killed
        # leaves an entry in the machine's table of servers, which a server of
        # the same name takes over; other builds may test at the same time).
        key = zlib.crc32((os.path.abspath(sys.argv[1]) + " " + os.path.basename(sys.argv[0])).encode())
        self.name = f"kelvatro-standalone-{key:08x}"
        self.rate = rate
        self.workspace = workspace
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_AUDIO_RESERVATION="1",
                        HOME=workspace.home)
        self.start(period)

    def start(self, period=256):
        self.process = self.workspace.start(
            ["jackd", "--no-realtime", "-n", self.name, "-d", "dummy", "-r", str(self.rate), "-p", str(period)],
            env=self.env, log="jackd.log")
        ok = subprocess.run(["jack_wait", "-s", self.name, "-w", "-t", "20"], env=self.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not ok:
            raise AssertionError("the JACK server did not start: " + open(self.workspace.path("jackd.log")).read())

    def restart(self):
        """Stops the server and starts it again under the same name."""
        self.process.terminate()
        self.process.wait(timeout=20)
        self.start()

    def run(self, *arguments, check=True):
        return subprocess.run(list(arguments), env=self.env, check=check, capture_output=True, text=True, timeout=60)

    def ports(self):
        return self.run("jack_lsp", check=False).stdout.split("\n")

    def connections(self, port):
        """The ports connected to `port`."""
        lines = self.run("jack_lsp", "-c", port, check=False).stdout.split("\n")
        return [line.strip() for line in lines[1:] if line.startswith(" ")]

    def wait_for_port(self, port, seconds=90):
        wait_for(lambda: port in self.ports(), seconds, f"the JACK port {port}")

    def record(self, path, seconds, ports):
        self.run("jack_rec", "-f", path, "-d", str(seconds), "-b", "16", *ports)


def xdotool(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True).stdout


def visible_windows(env, name):
    return xdotool(env, "search", "--onlyvisible", "--name", f"^{name}$").split()


def geometry(env, window):
    """x, y, width and height of an X window."""
    g = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def settled_geometry(env, window, seconds=10):
    """The window's geometry once it stopped changing (a new window may still
    be laid out when it first shows)."""
    last = [None]

    def settled():
        time.sleep(0.3)
        now = geometry(env, window)
        same, last[0] = now == last[0], now
        return same

    wait_for(settled, seconds, "the window to settle")
    return last[0]


def find_window(env, name, seconds=60, process=None):
    """The visible X window titled `name`; fails early when `process` ends."""
    found = []

    def shown():
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the program exited with {process.returncode} before showing {name!r}")
        found.extend(visible_windows(env, name))
        return found

    try:
        wait_for(shown, seconds, f"the window {name!r}")
    except AssertionError:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
        print("windows:", [line.strip() for line in tree.split("\n") if '"' in line][:20])
        raise
    return found[0]


class ProgramWindow:
    """The program's window titled `name`, with the editor at its default size
    under the title bar; clicks by coordinates within the editor."""
    EDITOR_WIDTH, EDITOR_HEIGHT = 1280, 860

    def __init__(self, env, name, process=None):
        self.env = env
        self.id = find_window(env, name, process=process)
        x, y, w, h = settled_geometry(env, self.id)
        border = (w - self.EDITOR_WIDTH) // 2
        self.left, self.top = x + border, y + h - border - self.EDITOR_HEIGHT
        self.close_button = (x + w - 14, y + 13)

    def click(self, x, y):
        """Clicks the screen at (x, y)."""
        xdotool(self.env, "mousemove", str(x), str(y), "click", "1")

    def click_editor(self, x, y):
        self.click(self.left + x, self.top + y)

    def drag_up(self, x, y, pixels):
        x, y = self.left + x, self.top + y
        xdotool(self.env, "mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x), str(y - pixels // 2),
                "mousemove", str(x), str(y - pixels), "mouseup", "1")

    def close(self):
        self.click(*self.close_button)


def quit_with_sigterm(app, failures, what, seconds=20):
    """Sends SIGTERM: the program must quit cleanly (status 0) within `seconds`."""
    app.terminate()
    try:
        if app.wait(timeout=seconds) != 0:
            failures.append(f"{what}: exit status {app.returncode} on SIGTERM")
    except subprocess.TimeoutExpired:
        failures.append(f"{what}: no exit within {seconds} s of SIGTERM")
        app.kill()
        app.wait()


@contextlib.contextmanager
def workspace():
    """A workspace for one test; when the test breaks off, the end of every
    log in it is printed before it goes."""
    w = Workspace()
    try:
        yield w
    except Exception:
        for name in sorted(os.listdir(w.root)):
            if name.endswith(".log"):
                print(f"--- {name}:\n" + open(w.path(name), errors="replace").read()[-2000:])
        raise
    finally:
        w.close()


def report(failures):
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0
