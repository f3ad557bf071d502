#!/usr/bin/env python3
"""A built zorvelt draws from the glyph file the build rendered beside it:
a job on a fresh store, with an empty cache folder, keeps nothing there (a
run that rendered the fonts would keep its glyphs and the inflated fonts)."""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ANSWERS = (
    'dialog "圧縮解凍先指定"\nselect 0xA90 "[受信BOX]"\nclick 1\n'
    'dialog "ﾌｧｲﾙ名指定"\ntype 0xE77 "glyphs"\nclick 1\nkey enter\n'
    'dialog "終了ﾒｯｾｰｼﾞ"\nclick 1\n'
)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvelt", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zv-glyphs-") as tmp:
        base = Path(tmp)
        env = dict(os.environ, XDG_CACHE_HOME=str(base / "cache"), HOME=str(base / "home"))
        store = base / "store"
        answers = base / "compress.ans"
        answers.write_text(ANSWERS, encoding="utf-8")
        for command in ([args.zorvelt, "store", "init", store],
                        [args.zorvelt, "--store", store, "--answers", answers, "compress",
                         "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"]):
            done = subprocess.run(command, env=env, capture_output=True)
            if done.returncode != 0:
                sys.exit(f"failed ({done.returncode}): {command}\n{done.stderr.decode()}")
        if not (store / "D" / "DATA" / "受信BOX" / "GLYPHS.LZH").exists():
            sys.exit("the job made no archive, so it may have drawn nothing")
        kept = sorted(str(p.relative_to(base)) for p in base.rglob("*")
                      if p.is_file() and p.parts[len(base.parts)] in ("cache", "home"))
        if kept:
            sys.exit("the run rendered fonts and kept: " + ", ".join(kept))


if __name__ == "__main__":
    main()
