#!/usr/bin/env python3
"""The zorvelt command as a real process, stopped from outside.

kill -9 at several moments of a confirmed overwrite of a large archive, then
any command: the old archive (or, once the job was through, the new one) is
whole under its name with its own title, and nothing of the dead run is
left. SIGINT (through `timeout -s INT`, as Ctrl-C), SIGTERM and SIGHUP end
the run as a cancel does: their status, one line on stderr, the old archive
as it was, nothing left behind.
"""

import argparse
import hashlib
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ANSWERS_NEW = """dialog "圧縮解凍先指定"
select 0xA90 "[MAIL]"
click 1
dialog "ﾌｧｲﾙ名指定"
type 0xE76 "古い版"
type 0xE77 "pack"
click 1
key enter
dialog "終了ﾒｯｾｰｼﾞ"
click 1
"""

ANSWERS_OVERWRITE = """dialog "圧縮解凍先指定"
select 0xA90 "[MAIL]"
click 1
dialog "ﾌｧｲﾙ名指定"
type 0xE76 "新しい版"
type 0xE77 "pack"
click 1
box "上書きしますか"
answer yes
key enter
dialog "終了ﾒｯｾｰｼﾞ"
click 1
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def md5(path):
    return hashlib.md5(path.read_bytes()).hexdigest()


class Store:
    def __init__(self, zorvelt, root):
        self.zorvelt = zorvelt
        self.root = root
        self.store = root / "store"
        self.mail = self.store / "D" / "DATA" / "MAIL"

    def run(self, *args, answers=None):
        cmd = [self.zorvelt, "--store", str(self.store)]
        if answers is not None:
            path = self.root / "answers.txt"
            path.write_text(answers, encoding="utf-8")
            cmd += ["--answers", str(path)]
        return subprocess.run(cmd + list(args), capture_output=True, text=True)

    def start(self, *args, answers):
        path = self.root / "answers.txt"
        path.write_text(answers, encoding="utf-8")
        cmd = [self.zorvelt, "--store", str(self.store), "--answers", str(path)] + list(args)
        return subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def leftovers(self):
        """Files of a run: work names, the batch and work files, the linkage file."""
        found = []
        for path in self.store.rglob("*"):
            name = path.name.upper()
            if name.startswith("^W") or name in ("ZORVLTBT.BAT", "ZORVLTTP.$$$", "MAILLINK.DAT"):
                found.append(str(path.relative_to(self.store)))
        return found

    def title_of(self, name):
        listed = self.run("store", "list", "D:\\DATA\\MAIL")
        for line in listed.stdout.splitlines():
            if line.startswith(name):
                return line.split("  ")[-1].strip()
        return None


def make_store(zorvelt, root):
    s = Store(zorvelt, root)
    r = subprocess.run([zorvelt, "store", "init", str(s.store), "--main-unit-size", "1G"],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    # A large source that takes the coder a while: text of random words.
    rng = random.Random(7)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    with open(s.mail / "BIG.TXT", "wb") as out:
        for _ in range(60):
            out.write(b" ".join(rng.choice(words) for _ in range(100000)) + b"\n")
    r = s.run("compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", answers=ANSWERS_NEW)
    assert r.returncode == 0, r.stdout + r.stderr
    return s


def kill_test(zorvelt, root):
    s = make_store(zorvelt, root / "kill")
    pristine = root / "kill-pristine"
    shutil.copytree(s.store, pristine, symlinks=True)
    old = md5(s.mail / "PACK.LZH")
    check(s.title_of("PACK.LZH") == "古い版", "the old archive's title before the runs")
    full = time.monotonic()
    r = s.run("compress", "--folder", "D:\\DATA\\MAIL", "BIG.TXT", answers=ANSWERS_OVERWRITE)
    full = time.monotonic() - full
    check(r.returncode == 0, "a whole overwrite runs: " + r.stderr)
    new = md5(s.mail / "PACK.LZH")
    said = []
    for fraction in (0.05, 0.2, 0.4, 0.6, 0.8, 0.95):
        # Each kill starts from the old archive, its files' times kept.
        shutil.rmtree(s.store)
        shutil.copytree(pristine, s.store, symlinks=True)
        p = s.start("compress", "--folder", "D:\\DATA\\MAIL", "BIG.TXT", answers=ANSWERS_OVERWRITE)
        time.sleep(full * fraction)
        p.send_signal(signal.SIGKILL)
        p.wait()
        r = s.run("store", "list", "D:\\DATA\\MAIL")
        check(r.returncode == 0, "store list after kill -9 at %.2f: %s" % (fraction, r.stderr))
        said.append("kill -9 at %.0f%% of the run:\n%s" % (fraction * 100, r.stderr))
        for line in r.stderr.splitlines():
            check(line.startswith("zorvelt: recovered: "), "a recovery line: " + line)
        now = md5(s.mail / "PACK.LZH")
        check(now in (old, new), "PACK.LZH whole after kill -9 at %.2f" % fraction)
        title = s.title_of("PACK.LZH")
        check(title == ("古い版" if now == old else "新しい版"),
              "PACK.LZH's title agrees with its bytes after kill -9 at %.2f: %s" % (fraction, title))
        check(s.leftovers() == [], "nothing left after kill -9 at %.2f: %s" % (fraction, s.leftovers()))
        check(s.run("store", "list", "D:\\DATA\\MAIL").stderr == "",
              "a second start recovers nothing more")
    return said


def signal_test(zorvelt, root):
    s = make_store(zorvelt, root / "signals")
    old = md5(s.mail / "PACK.LZH")
    rows = [
        ("SIGINT through timeout", ["timeout", "--preserve-status", "-s", "INT", "0.5"], 130, "SIGINT"),
        ("SIGTERM through timeout", ["timeout", "--preserve-status", "-s", "TERM", "0.5"], 143, "SIGTERM"),
        ("SIGHUP through timeout", ["timeout", "--preserve-status", "-s", "HUP", "0.5"], 129, "SIGHUP"),
    ]
    for what, prefix, status, name in rows:
        path = s.root / "answers.txt"
        path.write_text(ANSWERS_OVERWRITE, encoding="utf-8")
        r = subprocess.run(prefix + [zorvelt, "--store", str(s.store), "--answers", str(path),
                                     "compress", "--folder", "D:\\DATA\\MAIL", "BIG.TXT"],
                           capture_output=True, text=True)
        check(r.returncode == status, "%s: status %d, not %d" % (what, r.returncode, status))
        check(r.stderr == "zorvelt: stopped by %s; the run ended as a cancel does\n" % name,
              "%s: one line on stderr, not %r" % (what, r.stderr))
        check(md5(s.mail / "PACK.LZH") == old, what + ": the old archive as it was")
        check(s.title_of("PACK.LZH") == "古い版", what + ": the old title")
        check(s.leftovers() == [], "%s: nothing left: %s" % (what, s.leftovers()))
    # A second SIGINT ends at once; the next start recovers what is left.
    p = s.start("compress", "--folder", "D:\\DATA\\MAIL", "BIG.TXT", answers=ANSWERS_OVERWRITE)
    time.sleep(0.5)
    p.send_signal(signal.SIGINT)
    p.send_signal(signal.SIGINT)
    p.wait()
    check(p.returncode == 130, "two SIGINTs: status %d" % p.returncode)
    r = s.run("store", "list", "D:\\DATA\\MAIL")
    check(md5(s.mail / "PACK.LZH") == old, "two SIGINTs: the old archive as it was")
    check(s.leftovers() == [], "two SIGINTs: nothing left after the next start: %s" % s.leftovers())


def card_pending_test(zorvelt, root):
    """What a dead overwrite left on a card that is write-protected at the
    next start waits there, said on stderr, and is put back at the first
    start with the card writable."""
    s = Store(zorvelt, root / "card")
    r = subprocess.run([zorvelt, "store", "init", str(s.store)], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    folder = s.store / "A" / "DATA" / "CARDDOC"
    folder.mkdir(parents=True)
    (folder / "^WZV0000.OLD").write_bytes(b"the old archive")
    name = lambda text: text.encode("ascii").ljust(13, b"\0")
    (folder / "^WZVJOB.INT").write_bytes(b"ZVINTENT" + b"O" + b"\0" + name("PACK.LZH") +
                                        name("^WZV0000.OLD") + bytes(75))
    before = {p.name: p.read_bytes() for p in folder.iterdir()}
    conf = s.store / "terminal.conf"
    settings = conf.read_text(encoding="utf-8")
    conf.write_text(settings.replace("card = ok", "card = write-protected"), encoding="utf-8")
    r = s.run("store", "list", "D:\\DATA\\MAIL")
    check(r.stderr == "zorvelt: A:\\DATA\\CARDDOC holds a change an interrupted run left "
                      "unfinished; it is finished at the first start with the card writable\n",
          "a write-protected card's unfinished change is named: %r" % r.stderr)
    check({p.name: p.read_bytes() for p in folder.iterdir()} == before,
          "a write-protected card is left as it was")
    conf.write_text(settings, encoding="utf-8")
    r = s.run("store", "list", "D:\\DATA\\MAIL")
    check("put back A:\\DATA\\CARDDOC\\PACK.LZH" in r.stderr,
          "the writable card's change is finished: %r" % r.stderr)
    check(sorted(p.name for p in folder.iterdir()) == ["PACK.LZH"] and
          (folder / "PACK.LZH").read_bytes() == b"the old archive",
          "the old archive back under its name, nothing else left")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvelt", required=True)
    parser.add_argument("--report", help="write what recovery said after each kill here")
    args = parser.parse_args()
    root = pathlib.Path(tempfile.mkdtemp(prefix="zorvelt-interrupted-"))
    try:
        said = kill_test(args.zorvelt, root)
        signal_test(args.zorvelt, root)
        card_pending_test(args.zorvelt, root)
        if args.report:
            pathlib.Path(args.report).write_text("\n".join(said), encoding="utf-8")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
