#!/usr/bin/env python3
"""Gives the Japanese text of a manual page its break points.

groff breaks lines only at spaces, and Japanese text has none: every
full-width character of a text line (not of a request, nor of an escape) is
followed by the zero-width break point \\: unless it may not end a line (an
opening bracket) or the next character may not begin one (closing
punctuation, small kana, the long vowel mark).

Such lines cannot be stretched to the right margin either: a page with any
is set ragged right (.ad l after .TH).

Usage: man-break-points.py IN OUT
"""
import sys

NO_LINE_END = set("（「『【〔｛〈《")
NO_LINE_START = set("、。，．・：；？！）」』】〕｝〉》ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々")


def wide(c):
    o = ord(c)
    return 0x3000 <= o <= 0x9FFF or 0xFF00 <= o <= 0xFFEF


def with_breaks(line):
    if line.startswith((".", "'")) and not line.startswith((".B ", ".I ", ".BR ", ".IR ", ".BI ")):
        return line
    out = []
    for i, c in enumerate(line):
        out.append(c)
        nxt = line[i + 1] if i + 1 < len(line) else ""
        if wide(c) and c not in NO_LINE_END and nxt and nxt not in NO_LINE_START and nxt != "\\":
            out.append("\\:")
    return "".join(out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = [with_breaks(line) for line in lines]
    if out != lines and ".ad l" not in lines:
        at = next((i for i, line in enumerate(out) if line.startswith(".TH")), -1)
        out.insert(at + 1, ".ad l")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
