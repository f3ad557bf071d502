#!/usr/bin/env python3
"""The launcher's messages in both locales: English by default and under C,
Japanese under a Japanese locale (also one not installed on the machine, and
through LANGUAGE), run as a user runs the command.

Usage: locale_test.py ZORVELT
"""
import os
import subprocess
import sys
import tempfile

ZORVELT = sys.argv[1]
JA = {"LANG": "ja_JP.UTF-8"}
EN = {"LANG": "C.UTF-8"}


def run(args, env):
    clean = {k: v for k, v in os.environ.items()
             if k not in ("LANG", "LANGUAGE") and not k.startswith("LC_")}
    clean.update(env)
    return subprocess.run([ZORVELT] + args, env=clean, capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "s")
        made = run(["store", "init", store], JA)
        os.environ["HOME"] = work
        os.makedirs(os.path.join(store, "A", "DATA", "CARD"))
        card_job = ["--store", store, "--quiet", "--card", "write-protected", "compress",
                    "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to", "A:\\DATA\\CARD",
                    "--name", "x"]
        cases = [
            # (arguments, environment, status, stream, text it must hold)
            (["frobnicate"], JA, 2, "stderr", 'zorvelt: "frobnicate" というコマンドはありません\n'),
            (["frobnicate"], EN, 2, "stderr", 'zorvelt: unknown command "frobnicate"\n'),
            (["frobnicate"], {}, 2, "stderr", 'zorvelt: unknown command "frobnicate"\n'),
            (["frobnicate"], {"LANGUAGE": "ja", "LANG": "C.UTF-8"}, 2, "stderr",
             "というコマンドはありません"),
            # The C locale is English whatever LANGUAGE asks.
            (["frobnicate"], {"LANGUAGE": "ja", "LC_ALL": "C"}, 2, "stderr", "unknown command"),
            (["frobnicate"], {"LC_ALL": "ja_JP.UTF-8", "LANG": "C.UTF-8"}, 2, "stderr",
             "というコマンドはありません"),
            (["frobnicate"], {"LANG": "ja_JP.UTF-8", "LANGUAGE": "", "LC_ALL": ""}, 2, "stderr",
             "というコマンドはありません"),
            (["--help"], JA, 0, "stdout", "使い方: zorvelt [オプション] コマンド"),
            (["--help"], JA, 0, "stdout", "\nコマンド:\n  compress                    選んだ文書を圧縮する"),
            (["--help"], JA, 0, "stdout", "終了状態:\n  0  ジョブが済んだ"),
            (["--help"], EN, 0, "stdout", "Usage: zorvelt [OPTIONS] SUBCOMMAND"),
            (["store", "--help"], JA, 0, "stdout", "ストアを作る、合わせる、一覧する"),
            (["compress"], JA, 2, "stderr", "zorvelt: --folder が必要です\n詳しくは --help"),
            (["compress"], EN, 2, "stderr", "zorvelt: --folder is required\nRun with --help"),
            (["--scale", "9", "demo"], JA, 2, "stderr", "値 9 は 1 から 8 の範囲にありません"),
            (["demo", "extra"], JA, 2, "stderr", "余分な引数があります: extra"),
            (["--store", store, "store", "list"], JA, 0, "stdout", "D:\\DATA: フォルダー 5 個\n"),
            (["--store", store, "store", "list"], EN, 0, "stdout", "D:\\DATA: 5 folders\n"),
            (["--store", store, "store", "list", "D:\\DATA\\MAIL"], JA, 0, "stdout",
             "D:\\DATA\\MAIL: 文書 3 件\n"),
            (["--store", store, "store", "list", "D:\\DATA\\NOPE"], JA, 1, "stderr",
             "ストアにフォルダー D:\\DATA\\NOPE はありません"),
            (["--store", store, "store", "list", "D:\\DATA\\TOOLONGNAME"], JA, 2, "stderr",
             "は正しい DOS の名前ではありません: \".\" の前の名前が 8 バイトを超えている"),
            (["--store", store, "archive", "list", "D:\\DATA\\MAIL", "GONE.LZH"], JA, 1, "stderr",
             "D:\\DATA\\MAIL に文書 GONE.LZH はありません"),
            (["--store", store, "compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"], JA, 2,
             "stderr", "zorvelt: compress には利用者が要ります"),
            (["store", "init", store], JA, 2, "stderr", "はすでにあり、空ではありません"),
            # The device's message: glossed in English, alone in Japanese.
            (card_job, EN, 5, "stderr", "zorvelt: last message: message 2 (the card is "
             "write-protected): カードがライトプロテクトされています。\n"),
            (card_job, JA, 5, "stderr", "zorvelt: 最後のメッセージ: メッセージ 2: "
             "カードがライトプロテクトされています。\n"),
        ]
        if made.returncode != 0 or "に端末のストアを作りました" not in made.stdout:
            failures.append(f"store init in Japanese said {made.stdout!r} {made.stderr!r}")
        # The same under a Japanese locale that is installed (made here, as
        # locale-gen would make it), where setlocale takes it as it is.
        locales = os.path.join(work, "locales")
        os.makedirs(locales)
        if subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                           os.path.join(locales, "ja_JP.UTF-8")],
                          capture_output=True).returncode in (0, 1):
            installed = {"LANG": "ja_JP.UTF-8", "LOCPATH": locales}
            cases.append((["frobnicate"], installed, 2, "stderr", "というコマンドはありません"))
            cases.append((["--help"], installed, 0, "stdout", "使い方: zorvelt"))
        for args, env, status, stream, text in cases:
            r = run(args, env)
            said = r.stdout if stream == "stdout" else r.stderr
            if r.returncode != status or text not in said:
                failures.append(f"{args} under {env}: status {r.returncode} (expected {status}), "
                                f"{stream} {said!r} lacks {text!r}")
    for f in failures:
        print("FAIL", f)
    print(f"locales: {len(cases) + 1} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
