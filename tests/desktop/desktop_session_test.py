#!/usr/bin/env python3
"""Whole jobs in the desktop window, as a person does them.

Starts `zorvelt --interactive` on a private X server (Xvfb) and drives it
with xdotool: the mouse as the pen (taps, the wheel, dragging the list's
thumb), the keyboard for names and keys. Waits only on what can be seen:
the window mapped, the screens the window leaves in --screens at each wait,
the transcript's events. Checks the store afterwards and compares screens
where the picture is the point.

    desktop_session_test.py --zorvelt PATH SCENARIO

Without an X server that starts, it fails and says why.
"""

import argparse
import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TIMEOUT = 90.0  # seconds for any one thing to show, generous for a loaded machine
SCALE = 2
WIDTH, HEIGHT = 640, 240
# The clock at the top right changes on its own.
CLOCK = (560, 0, 640, 20)
# The destination dialog's list: rows 18 high from y 98, text from x 114;
# its scroll bar at x 356-368 (arrows at y 97-109 and 202-214).
ROW_TOP, ROW_HEIGHT, ROWS = 98, 18, 6
BAR_X, TRACK_TOP, TRACK_BOTTOM = 362, 110, 201
OK_BUTTON = (458, 155)
FOLDERS = ["FOLDER%02d" % i for i in range(1, 15)]


class Failure(Exception):
    pass


def desktop_env(**changes):
    """The environment of a run of zorvelt that reaches for the desktop. A
    sanitizer build still stops at any memory fault, but its leak report is
    left out: SDL unloads the X libraries it loaded before the report, so
    what they and the session bus keep cannot be told from a leak of ours
    (the other tests cover those)."""
    env = dict(os.environ, **changes)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def read_png(path):
    """Grey levels of an 8-bit grey, grey+alpha, RGB(A) or palette PNG."""
    data = open(path, "rb").read()
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    if depth != 8:
        raise Failure("%s: a %d-bit PNG" % (path, depth))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if colour == 3:
            rows.append([palette[3 * v] for v in line])
        else:
            rows.append([line[x * channels] for x in range(width)])
    return rows


def differing(a, b, outside=CLOCK):
    """Pixels that differ, the clock left out."""
    n = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if outside[0] <= x < outside[2] and outside[1] <= y < outside[3]:
                continue
            n += a[y][x] != b[y][x]
    return n


def long_black_line(screen):
    """A box's frame: a black run of 200 pixels between the title and the bar."""
    for y in range(30, 215):
        run = 0
        for x in range(WIDTH):
            run = run + 1 if screen[y][x] == 0 else 0
            if run >= 200:
                return True
    return False


def framed(grey):
    return grey in (0, 85)  # a frame black, or dark grey without the focus


def destination_shown(screen):
    """The destination dialog: its list's frame at (110, 96)."""
    return framed(screen[150][110]) and framed(screen[96][200]) and screen[100][200] == 255


def file_name_shown(screen):
    """The file-name dialog: its file-name field's frame at (190, 108)."""
    return framed(screen[118][190]) and framed(screen[108][230]) and screen[110][260] == 255


def help_shown(screen):
    """The help screen's light heading band across the top of the window."""
    return screen[30][600] == 204 and screen[30][320] == 204 and screen[30][4] != 204


class XServer:
    def __init__(self):
        if shutil.which("Xvfb") is None:
            raise Failure("no X server can start: Xvfb is not installed (tools/install-deps "
                          "installs it)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x600x24", "-noreset",
             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.process.kill()
            error = self.process.stderr.read().decode(errors="replace")
            raise Failure("no X server could start: Xvfb said: " + error.strip()[-400:])
        self.display = ":" + number.decode().strip()
        # Ready when a client gets an answer from it (with -noreset it stays
        # up between clients rather than resetting as the last one leaves).
        while True:
            asked = subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=TIMEOUT,
                                   env=dict(os.environ, DISPLAY=self.display))
            if asked.returncode == 0:
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise Failure("no X server could start: %s does not answer" % self.display)
            time.sleep(0.05)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Session:
    """One interactive run of zorvelt on the X server."""

    running = []

    def __init__(self, zorvelt, display, work, store, args):
        self.zorvelt, self.work, self.store = zorvelt, work, store
        self.screens = os.path.join(work, "screens")
        self.transcript = os.path.join(work, "transcript.jsonl")
        shutil.rmtree(self.screens, ignore_errors=True)
        if os.path.exists(self.transcript):
            os.remove(self.transcript)
        self.decoded = {}
        self.acted_at = 0
        self.env = desktop_env(DISPLAY=display, SDL_VIDEODRIVER="x11")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.out = open(os.path.join(work, "stdout.txt"), "w+")
        self.err = open(os.path.join(work, "stderr.txt"), "w+")
        self.process = subprocess.Popen(
            [zorvelt, "--interactive", "--scale", str(SCALE), "--store", store, "--screens",
             self.screens, "--transcript", self.transcript] + args,
            env=self.env, stdout=self.out, stderr=self.err)
        Session.running.append(self.process)
        self.window = self.focus_window()

    def focus_window(self):
        # A window of the run before may still be going away when this one
        # shows: one that vanishes under the focus is looked for again.
        deadline = time.monotonic() + TIMEOUT
        while True:
            window = self.find_window()
            try:
                self.x("windowfocus", "--sync", window)
                return window
            except subprocess.CalledProcessError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def x(self, *args):
        # What the window shows from now on answers this action.
        self.acted_at = len(self.screen_files())
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=TIMEOUT,
                       stdout=subprocess.PIPE)

    def find_window(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure("zorvelt ended before its window showed: " + self.tail())
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^zorvelt$"],
                                   env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, timeout=TIMEOUT)
            ids = found.stdout.split()
            if ids:
                return ids[-1].decode()  # the newest, should an older one linger
            time.sleep(0.05)
        raise Failure("the window never showed")

    def tail(self):
        self.err.flush()
        self.err.seek(0)
        return self.err.read()[-600:]

    # The person's hands, in terminal pixels.
    def tap(self, x, y):
        self.x("mousemove", "--window", self.window, str(x * SCALE + SCALE // 2),
               str(y * SCALE + SCALE // 2), "click", "1")

    def wheel(self, x, y, notches):
        self.x("mousemove", "--window", self.window, str(x * SCALE), str(y * SCALE))
        button = "5" if notches > 0 else "4"
        for _ in range(abs(notches)):
            self.x("click", button)

    def drag(self, x, y0, y1):
        self.x("mousemove", "--window", self.window, str(x * SCALE), str(y0 * SCALE),
               "mousedown", "1")
        for step in range(1, 6):
            y = y0 + (y1 - y0) * step // 5
            self.x("mousemove", "--window", self.window, str(x * SCALE), str(y * SCALE))
        self.x("mouseup", "1")

    def key(self, name):
        self.x("key", name)

    def type(self, text):
        self.x("type", "--delay", "30", text)

    def close(self):
        """The window's close box: the desktop asks the window to close itself."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(Event)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        if not connection:
            raise Failure("cannot reach the X server to close the window")
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(self.window)
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(connection, int(self.window), 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
        x11.XCloseDisplay(connection)

    # What can be seen.
    def events(self):
        try:
            lines = open(self.transcript, encoding="utf-8").read().split("\n")
        except FileNotFoundError:
            return []
        out = []
        for line in lines[:-1]:  # the last may be half written
            out.append(json.loads(line))
        return out

    def wait_event(self, what, match, after=0):
        """The index of the first event from `after` on that matches."""
        note("waiting for " + what)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            events = self.events()
            for i in range(after, len(events)):
                if match(events[i]):
                    return i
            if self.process.poll() is not None:
                raise Failure("zorvelt ended while waiting for %s: %s" % (what, self.tail()))
            time.sleep(0.05)
        raise Failure("never saw %s; events: %s" % (what, self.events()[after:][-6:]))

    def wait_dialog(self, template, after=0):
        return self.wait_event("the dialog " + template,
                               lambda e: e["event"] == "dialog" and e["template"] == template,
                               after)

    def screen(self, name):
        if name not in self.decoded:
            self.decoded[name] = read_png(os.path.join(self.screens, name))
        return self.decoded[name]

    def screen_files(self):
        try:
            names = os.listdir(self.screens)
        except FileNotFoundError:
            return []
        return sorted(n for n in names if n.startswith("screen-") and n.endswith(".png"))

    def wait_screen(self, what, looks_right, after=None):
        """The first screen after the `after`-th (by default the last before the
        latest action) that looks right: (count, pixels)."""
        note("waiting to see " + what)
        after = self.acted_at if after is None else after
        deadline = time.monotonic() + TIMEOUT
        seen = after
        while time.monotonic() < deadline:
            names = self.screen_files()
            for i in range(seen, len(names)):
                pixels = self.screen(names[i])
                seen = i + 1
                if looks_right(pixels):
                    return seen, pixels
            if self.process.poll() is not None:
                raise Failure("zorvelt ended while waiting for %s: %s" % (what, self.tail()))
            time.sleep(0.05)
        raise Failure("the window never showed %s (%d screens)" % (what, seen))

    def latest_screen(self):
        names = self.screen_files()
        return len(names), self.screen(names[-1])

    def finish(self):
        try:
            status = self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("zorvelt did not end")
        self.out.seek(0)
        return status, self.out.read(), self.tail()


def zorvelt(path, *args, answers=None, work=None):
    command = [path] + list(args)
    if answers is not None:
        answers_file = os.path.join(work, "answers.txt")
        open(answers_file, "w", encoding="utf-8").write(answers)
        command[1:1] = ["--answers", answers_file]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=TIMEOUT, env=dict(os.environ, DISPLAY=""))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def make_store(path, work):
    """A fresh store with fourteen more folders than the list can show at once."""
    status, out, err = zorvelt(path, "store", "init", os.path.join(work, "store"))
    if status != 0:
        raise Failure("store init: " + err)
    store = os.path.join(work, "store")
    for name in FOLDERS:
        os.makedirs(os.path.join(store, "D", "DATA", name))
        status, out, err = zorvelt(path, "--store", store, "store", "sync", "D:\\DATA\\" + name)
        if status != 0:
            raise Failure("store sync: " + err)
    return store


def row_y(row):
    return ROW_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2


def selected_row(screen):
    """The list row shown inverted, or None."""
    for row in range(ROWS):
        if screen[row_y(row)][300] == 0 and screen[row_y(row)][112] == 0:
            return row
    return None


def thumb(screen):
    """The top and bottom of the thumb on the list's track."""
    ys = [y for y in range(TRACK_TOP, TRACK_BOTTOM + 1) if screen[y][BAR_X] == 255]
    if not ys:
        raise Failure("no thumb on the list's scroll bar")
    return ys[0], ys[-1]


def thumb_middle(screen):
    top, bottom = thumb(screen)
    return (top + bottom) // 2


def note(what):
    if os.environ.get("ZORVELT_TEST_VERBOSE"):
        print("%.2f %s" % (time.monotonic(), what), file=sys.stderr)


def expect(condition, what):
    if not condition:
        raise Failure(what)


def bring_to_top(s):
    """Drags the list's thumb up to the top of its track."""
    count, screen = s.latest_screen()
    s.drag(BAR_X, thumb_middle(screen), 0)
    # The thumb's frame is its first row; white starts below it.
    return s.wait_screen("the list scrolled to its top", lambda p: thumb(p)[0] <= TRACK_TOP + 1,
                         count - 1)


def index_of(folder):
    """Where a folder of the store sits in the list: [送信BOX] and [受信BOX]
    come first, then FOLDER01 to FOLDER14, [MAIL] and the rest."""
    return 2 + FOLDERS.index(folder)


def choose_deep_folder(s, folder):
    """Brings the folder into view with the thumb and the wheel, taps it and
    answers (count, screen) with it selected."""
    index = index_of(folder)
    count, _ = bring_to_top(s)
    if index >= ROWS:
        s.wheel(200, row_y(2), index - ROWS + 1)
        row = ROWS - 1
    else:
        row = index
    s.tap(200, row_y(row))
    return s.wait_screen(folder + " selected", lambda p: selected_row(p) == row, count)


def scenario_compress(path, work):
    store = make_store(path, work)
    # The expected first screen: the scripted user's, on the same store.
    reference = os.path.join(work, "reference")
    status, _, err = zorvelt(path, "--store", store, "--screens", reference, "compress",
                             "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",
                             answers='dialog "圧縮解凍先指定"\nclick 2\n', work=work)
    expect(status == 4, "the scripted reference run: " + err)
    expected_first = read_png(os.path.join(reference, "screen-001.png"))

    s = Session(path, XServer.current.display, work, store,
                ["compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"])
    at = s.wait_dialog("圧縮解凍先指定")
    count, first = s.wait_screen("the destination dialog", destination_shown, 0)
    expect(differing(first, expected_first) == 0,
           "the window's first screen is not the destination dialog as the scripted run shows it")

    # The list opens on [MAIL] at its bottom row; FOLDER01 is out of view
    # above, and the thumb takes the list to its top.
    choose_deep_folder(s, "FOLDER01")
    s.tap(*OK_BUTTON)
    at = s.wait_dialog("ﾌｧｲﾙ名指定", at + 1)
    # Back from the file-name dialog to the destination, then the last folder.
    s.wait_screen("the file-name dialog", file_name_shown)
    s.tap(350, 166)  # 戻る
    at = s.wait_dialog("圧縮解凍先指定", at + 1)
    s.wait_screen("the destination dialog again", destination_shown)
    choose_deep_folder(s, "FOLDER14")
    s.tap(*OK_BUTTON)
    at = s.wait_dialog("ﾌｧｲﾙ名指定", at + 1)
    s.wait_screen("the file-name dialog again", file_name_shown)
    s.tap(230, 120)  # the file-name field
    for _ in range(9):
        s.key("BackSpace")
    s.type("deep14")
    s.tap(240, 166)  # OK
    s.wait_event("the key wait", lambda e: e["event"] == "console" and "===" in e["text"], at)
    count, waiting = s.wait_screen("the key wait", lambda p: not long_black_line(p), 0)
    count, waiting = s.latest_screen()

    # The help over the key wait, closed with its button: the archiver's
    # rows are back as they were.
    s.tap(620, 230)
    count, _ = s.wait_screen("the help screen", help_shown, count)
    s.tap(573, 215)
    count, after_help = s.wait_screen("the key wait after the help",
                                      lambda p: not help_shown(p), count)
    expect(differing(after_help, waiting) == 0,
           "the screen after the help is not the key wait's screen (%d pixels differ)"
           % differing(after_help, waiting))

    s.key("Return")
    s.wait_dialog("終了ﾒｯｾｰｼﾞ", at)
    s.wait_screen("the completion dialog", lambda p: True, count)
    s.key("Return")
    status, out, err = s.finish()
    expect(status == 0, "status %d: %s" % (status, err))
    expect("made D:\\DATA\\FOLDER14\\DEEP14.LZH (" in out, "stdout: " + out)
    expect(os.path.isfile(os.path.join(store, "D", "DATA", "FOLDER14", "DEEP14.LZH")),
           "no DEEP14.LZH in FOLDER14")
    status, listing, err = zorvelt(path, "--store", store, "store", "list", "D:\\DATA\\FOLDER14")
    expect(status == 0 and "DEEP14.LZH" in listing, "FOLDER14 lists: " + listing + err)


def scenario_decompress(path, work):
    store = make_store(path, work)
    status, _, err = zorvelt(path, "--store", store, "compress", "--folder", "D:\\DATA\\MAIL",
                             "NOTE.TXT", answers='dialog "圧縮解凍先指定"\nclick 1\n'
                             'dialog "ﾌｧｲﾙ名指定"\ntype 0xE77 "pack"\nclick 1\nkey enter\n'
                             'dialog "終了ﾒｯｾｰｼﾞ"\nclick 1\n', work=work)
    expect(status == 0, "making the archive: " + err)
    s = Session(path, XServer.current.display, work, store,
                ["decompress", "--folder", "D:\\DATA\\MAIL", "PACK.LZH"])
    at = s.wait_dialog("圧縮解凍先指定")
    s.wait_screen("the destination dialog", destination_shown, 0)
    choose_deep_folder(s, "FOLDER07")
    s.tap(*OK_BUTTON)
    s.wait_event("the key wait", lambda e: e["event"] == "console" and "===" in e["text"], at)
    count, _ = s.wait_screen("the key wait", lambda p: not long_black_line(p), 0)
    count, _ = s.latest_screen()
    s.key("space")
    s.wait_screen("the message that the files are out", long_black_line, count)
    s.key("Return")
    status, out, err = s.finish()
    expect(status == 0, "status %d: %s" % (status, err))
    expect(os.path.isfile(os.path.join(store, "D", "DATA", "FOLDER07", "NOTE.TXT")),
           "no NOTE.TXT in FOLDER07; stdout: " + out)
    status, listing, err = zorvelt(path, "--store", store, "store", "list", "D:\\DATA\\FOLDER07")
    expect(status == 0 and "NOTE.TXT" in listing, "FOLDER07 lists: " + listing + err)


def keep_screens(s, prefix):
    """With ZORVELT_DESKTOP_SCREENS naming a folder, the run's screens are
    copied there (to look at them)."""
    keep = os.environ.get("ZORVELT_DESKTOP_SCREENS")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for name in s.screen_files():
            shutil.copy(os.path.join(s.screens, name), os.path.join(keep, prefix + "-" + name))


def scenario_keyboard(path, work):
    """A whole compress and a decompress with the keyboard alone."""
    store = make_store(path, work)
    s = Session(path, XServer.current.display, work, store,
                ["compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "REPORT.UST"])
    at = s.wait_dialog("圧縮解凍先指定")
    s.wait_screen("the destination dialog", destination_shown, 0)
    # The list has the focus: Home to [送信BOX], Down twice to FOLDER01.
    s.key("Home")
    s.key("Down")
    s.key("Down")
    s.wait_screen("FOLDER01 selected", lambda p: selected_row(p) == 2)
    s.key("Return")
    at = s.wait_dialog("ﾌｧｲﾙ名指定", at + 1)
    s.wait_screen("the file-name dialog", file_name_shown)
    s.key("Tab")  # from the title to the base name
    for _ in range(9):
        s.key("BackSpace")
    s.type("keys")
    s.key("Return")  # OK, the dialog's default button
    s.wait_event("the key wait", lambda e: e["event"] == "console" and "===" in e["text"], at)
    count, _ = s.wait_screen("the key wait", lambda p: not long_black_line(p), 0)
    s.key("Return")
    s.wait_dialog("終了ﾒｯｾｰｼﾞ", at)
    s.wait_screen("the completion dialog", lambda p: True, count)
    s.key("Return")
    status, out, err = s.finish()
    keep_screens(s, "compress")
    expect(status == 0, "compress: status %d: %s" % (status, err))
    archive = os.path.join(store, "D", "DATA", "FOLDER01", "KEYS.LZH")
    expect(os.path.isfile(archive), "no KEYS.LZH in FOLDER01; stdout: " + out)
    status, listing, err = zorvelt(path, "--store", store, "store", "list", "D:\\DATA\\FOLDER01")
    expect(status == 0 and "KEYS.LZH" in listing, "FOLDER01 lists: " + listing + err)

    s = Session(path, XServer.current.display, work, store,
                ["decompress", "--folder", "D:\\DATA\\FOLDER01", "KEYS.LZH"])
    at = s.wait_dialog("圧縮解凍先指定")
    s.wait_screen("the destination dialog", destination_shown, 0)
    s.key("End")
    s.key("Page_Up")
    s.key("Home")
    s.key("Down")  # [受信BOX]
    s.wait_screen("受信BOX selected", lambda p: selected_row(p) == 1)
    s.key("Return")
    s.wait_event("the key wait", lambda e: e["event"] == "console" and "===" in e["text"], at)
    count, _ = s.wait_screen("the key wait", lambda p: not long_black_line(p), 0)
    s.key("Return")
    s.wait_screen("the message that the files are out", long_black_line, count)
    s.key("Return")
    status, out, err = s.finish()
    keep_screens(s, "decompress")
    expect(status == 0, "decompress: status %d: %s" % (status, err))
    inbox = os.path.join(store, "D", "DATA", "受信BOX")
    for name in ("NOTE.TXT", "REPORT.UST"):
        expect(os.path.isfile(os.path.join(inbox, name)), "no %s in 受信BOX; stdout: %s" % (name, out))
    status, listing, err = zorvelt(path, "--store", store, "store", "list", "D:\\DATA\\受信BOX")
    expect(status == 0 and "REPORT.UST" in listing, "受信BOX lists: " + listing + err)


def tool_menu(store):
    menu = os.path.join(store, "D", "SYS", "FIL_TOOL.SYS")
    return open(menu, "rb").read() if os.path.exists(menu) else b""


def scenario_register(path, work):
    store = make_store(path, work)
    before = tool_menu(store)
    s = Session(path, XServer.current.display, work, store, ["register"])
    s.wait_screen("the message that the menu was added", long_black_line, 0)
    s.key("Return")
    status, out, err = s.finish()
    expect(status == 0, "register: status %d: %s" % (status, err))
    registered = tool_menu(store)
    expect(b"ZORVELT" in registered.upper() and b"ZORVELT" not in before.upper(),
           "the tool menu has no entry of the tool: %r" % registered[:80])

    # Again: the tool is in the menu; remove it with the pen.
    s = Session(path, XServer.current.display, work, store, ["register"])
    s.wait_dialog("単体起動")
    count, _ = s.wait_screen("the registration dialog", long_black_line, 0)
    count, screen = s.latest_screen()
    # Its buttons sit 90 pixels into a 420 x 130 client, centred.
    left = (WIDTH - 424) // 2 + 2
    top = (HEIGHT - 134) // 2 + 2
    s.tap(left + 290, top + 104)  # 削除する
    s.wait_screen("the message that the menu was removed", long_black_line, count)
    s.key("Return")
    status, out, err = s.finish()
    expect(status == 0, "remove: status %d: %s" % (status, err))
    expect(b"ZORVELT" not in tool_menu(store).upper(),
           "the tool menu still has the tool: %r" % tool_menu(store)[:80])


def scenario_close(path, work):
    """One close of the window at the key wait ends the run."""
    store = make_store(path, work)
    s = Session(path, XServer.current.display, work, store,
                ["compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"])
    at = s.wait_dialog("圧縮解凍先指定")
    s.wait_screen("the destination dialog", destination_shown, 0)
    s.tap(*OK_BUTTON)
    at = s.wait_dialog("ﾌｧｲﾙ名指定", at + 1)
    s.wait_screen("the file-name dialog", file_name_shown)
    s.tap(240, 166)
    s.wait_event("the key wait", lambda e: e["event"] == "console" and "===" in e["text"], at)
    s.wait_screen("the key wait", lambda p: not long_black_line(p), 0)
    s.close()
    status, out, err = s.finish()
    events = s.events()
    closes = [e for e in events if e["event"] == "window_closed"]
    expect(len(closes) == 1, "window_closed %d times" % len(closes))
    expect(status == 0, "status %d after the close: %s" % (status, err))
    later = [e for e in events[events.index(closes[0]):] if e["event"] in ("button", "message_box")]
    expect(not later, "the tool asked the user after the close: %s" % later)

    # During a dialog the same close is the user's cancel.
    s = Session(path, XServer.current.display, work, store,
                ["compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"])
    s.wait_dialog("圧縮解凍先指定")
    s.wait_screen("the destination dialog", destination_shown, 0)
    s.close()
    status, out, err = s.finish()
    expect(status == 4, "status %d after the close in a dialog: %s" % (status, err))
    expect("the tool's window was closed" in err, "stderr: " + err)


def scenario_no_desktop(path, work):
    """Without a desktop only zorvelt's own message shows, not the drivers'."""
    store = make_store(path, work)
    env = desktop_env()
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    for display in (None, XServer.current.display + "9"):  # none, and one nobody serves
        if display is not None:
            env["DISPLAY"] = display
        done = subprocess.run([path, "--interactive", "--store", store, "compress", "--folder",
                               "D:\\DATA\\MAIL", "NOTE.TXT"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=TIMEOUT)
        err = done.stderr.decode()
        expect(done.returncode == 1, "status %d without a desktop" % done.returncode)
        expect(err.startswith("zorvelt: no desktop to open a window on") and err.count("\n") == 1,
               "stderr without a desktop (DISPLAY %s): %r" % (display, err))


SCENARIOS = {
    "no-desktop": scenario_no_desktop,
    "compress": scenario_compress,
    "decompress": scenario_decompress,
    "register": scenario_register,
    "close": scenario_close,
    "keyboard": scenario_keyboard,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvelt", required=True)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zorvelt-desktop-%s-" % options.scenario)
    server = None
    try:
        for tool in ("xdotool",):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (tools/install-deps installs it)" % tool)
        server = XServer()
        XServer.current = server
        SCENARIOS[options.scenario](os.path.abspath(options.zorvelt), work)
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print("FAIL: %s: %s (files in %s)" % (options.scenario, failure, work), file=sys.stderr)
        return 1
    finally:
        for process in Session.running:
            if process.poll() is None:
                process.kill()
                process.wait()
        if server is not None:
            server.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("ok: " + options.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
