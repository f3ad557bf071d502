#!/usr/bin/env python3
"""bash completion of zorvelt, typed into a real interactive bash on a pty.

Each case types a line, presses Tab once and reads back what the completion
offered (COMPREPLY, kept by a wrapper) and the line as readline left it, so
that bash's own word splitting (the colon of D:\\ among its word breaks) and
its quoting are part of what is checked.

Usage: completion_test.py ZORVELT COMPLETION_FILE
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

ZORVELT, COMPLETION = sys.argv[1], sys.argv[2]
DOCUMENTS = ["NOTE.TXT", "REPORT.UST", "SHOPPING.MEM"]
FOLDERS = ["D:\\DATA\\送信BOX", "D:\\DATA\\受信BOX", "D:\\DATA\\MAIL", "D:\\DATA\\ZORVELT",
           "D:\\DATA\\システム", "A:\\DATA\\CARD"]
B = "\\"


class Shell:
    def __init__(self, home, reply_file):
        self.reply_file = reply_file
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="dumb", INPUTRC="/dev/null")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        rc = (f"PS1='$ '; bind 'set bell-style none'; source '{COMPLETION}'\n"
              f"zorvelt() {{ '{ZORVELT}' \"$@\"; }}\n"
              "_zorvelt_kept() { _zorvelt; printf '%s\\n' \"${COMPREPLY[@]}\" >'"
              + reply_file + "'; }\n"
              "complete -F _zorvelt_kept zorvelt\n"
              "bind -x '\"\\C-t\": printf \"@@LINE<%s>@@\\n\" \"$READLINE_LINE\"'\n"
              "echo @@READ\"\"Y@@\n")
        os.write(self.fd, rc.encode())
        self.read_until(b"@@READY@@\r\n")

    def read_until(self, marker, timeout=10):
        out = b""
        end = time.time() + timeout
        while marker not in out:
            if time.time() > end:
                raise RuntimeError(f"no {marker!r} from bash; it printed {out!r}")
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                out += os.read(self.fd, 4096)
        return out

    def tab(self, line):
        if os.path.exists(self.reply_file):
            os.remove(self.reply_file)
        os.write(self.fd, line.encode() + b"\t\x14")
        out = self.read_until(b">@@").decode("utf-8", "replace")
        typed = out[out.rindex("@@LINE<") + 7:out.rindex(">@@")]
        os.write(self.fd, b"\x15")  # the line is dropped, not run
        reply = []
        if os.path.exists(self.reply_file):
            with open(self.reply_file, encoding="utf-8") as f:
                reply = [r for r in f.read().split("\n") if r]
        return typed, reply

    def close(self):
        os.write(self.fd, b"exit\n")
        os.waitpid(self.pid, 0)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "s")
        subprocess.run([ZORVELT, "store", "init", store], check=True, stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(store, "A", "DATA", "CARD"))
        home = os.path.join(work, "home")
        os.makedirs(home)
        shell = Shell(home, os.path.join(work, "reply"))
        z = f"zorvelt --store {store} "
        # (typed, the line after one Tab or None, the candidates offered or None)
        cases = [
            ("zorvelt ", None, ["compress", "decompress", "register", "demo", "config", "store",
                                "archive"]),
            ("zorvelt st", "zorvelt store ", None),
            ("zorvelt store ", None, ["init", "sync", "list", "repair"]),
            ("zorvelt archive ", None, ["list", "test"]),
            ("zorvelt --card ", None, ["ok", "absent", "write-protected", "low-battery"]),
            ("zorvelt --card w", "zorvelt --card write-protected ", None),
            ("zorvelt config --compress P", "zorvelt config --compress PKZIP ", None),
            ("zorvelt config --decompress ", None, ["LHA", "PKUNZIP", "UUDX"]),
            ("zorvelt compress --fo", "zorvelt compress --folder ", None),
            ("zorvelt config --on", "zorvelt config --on-card ", None),
            # The store's folders, after the colon bash breaks words at, and
            # quoted as the word was begun.
            (z + "compress --folder ", None, FOLDERS),
            (z + "compress --folder D:\\\\DATA\\\\M",
             z + "compress --folder D:\\\\DATA\\\\MAIL ", None),
            (z + "compress --folder 'D:\\DATA\\M", z + "compress --folder 'D:\\DATA\\MAIL' ", None),
            (z + "compress --folder \"D:\\DATA\\シ", z + "compress --folder \"D:\\DATA\\システム\" ",
             None),
            # In quotes the whole name is written back, as the store spells it.
            (z + "decompress --folder D:\\\\DATA\\\\MAIL --to 'd:\\data\\送",
             z + "decompress --folder D:\\\\DATA\\\\MAIL --to 'D:\\DATA\\送信BOX' ", None),
            (z + "store list A:", z + "store list A:\\\\DATA\\\\CARD ", None),
            # The documents of the folder given, for the file operands.
            (z + "compress --folder 'D:\\DATA\\MAIL' ", None, DOCUMENTS),
            (z + "compress --folder 'D:\\DATA\\MAIL' NOTE.TXT r",
             z + "compress --folder 'D:\\DATA\\MAIL' NOTE.TXT REPORT.UST ", None),
            (z + "decompress --folder D:\\\\DATA\\\\MAIL S",
             z + "decompress --folder D:\\\\DATA\\\\MAIL SHOPPING.MEM ", None),
            (z + "archive test 'D:\\DATA\\MAIL' ", None, DOCUMENTS),
            (z + "archive list 'D:\\DATA\\MAIL' NOTE.TXT ", None, []),
            (z + "store sync ", None, FOLDERS),
            # Without --store and before the per-user store is made: nothing,
            # and no store is made by asking.
            ("zorvelt compress --folder ", None, []),
        ]
        for typed, want_line, want_reply in cases:
            line, reply = shell.tab(typed)
            if want_line is not None and line != want_line:
                failures.append(f"{typed!r}: the line became {line!r}, expected {want_line!r}")
            if want_reply is not None:
                # bash replaces what follows the last colon of the word:
                # compare the names from there on, unquoted.
                def tail(name):
                    return name.replace(B + B, B).strip("'\"").rsplit(":", 1)[-1]
                if sorted(map(tail, reply)) != sorted(map(tail, want_reply)):
                    failures.append(f"{typed!r}: offered {reply}, expected {want_reply}")
        shell.close()
        if os.path.exists(os.path.join(home, "data", "zorvelt")):
            failures.append("completing made the per-user store")
    for f in failures:
        print("FAIL", f)
    print(f"completion: {len(cases)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
