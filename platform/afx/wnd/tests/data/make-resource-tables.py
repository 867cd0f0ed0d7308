#!/usr/bin/env python3
"""Writes the corpus of ResourceTablesFuzzer (the input format is described at the top of
ResourceTablesFuzz.cpp): the tables of a language module, one file per fault the README of the
corpus names."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "resource-tables")
POPUP, END = 0x10, 0x80


def text(s):
    b = s.encode() if isinstance(s, str) else s
    return bytes([len(b)]) + b


def tables(strings=(), menu=(), items=(), accels=(), tools=(), size_kind=0, nulls=0, buffer=32):
    out = bytes([size_kind, nulls, len(strings)])
    for sid, stated, s in strings:
        b = s.encode()
        out += struct.pack("<HB", sid, len(b) if stated is None else stated) + text(b)
    out += struct.pack("<H", len(menu))
    for flags, mid, repeat, s in menu:
        out += struct.pack("<BHH", flags, mid, repeat) + text(s)
    out += bytes([len(items)])
    for iid, s in items:
        out += struct.pack("<H", iid) + text(s)
    out += bytes([len(accels)])
    for virt, key, cmd in accels:
        out += struct.pack("<BHH", virt, key, cmd)
    out += bytes([len(tools)]) + b"".join(struct.pack("<H", t) for t in tools)
    return out + bytes([buffer])


GOOD_STRINGS = [(100, None, "Datei"), (101, None, "Öffnen"), (102, None, "Beenden")]
GOOD_MENU = [(POPUP, 0, 0, "&Datei"), (0, 57601, 0, "Ö&ffnen"), (END, 57665, 0, "&Beenden"),
             (POPUP | END, 0, 0, "&Hilfe"), (END, 57664, 0, "&Info")]

CASES = {
    "module.bin": tables(GOOD_STRINGS, GOOD_MENU, [(1, "OK"), (2, "Abbrechen")],
                         [(0x09, ord("O"), 57601)], [57600, 0, 57601]),
    "string-length-lies.bin": tables([(100, 200, "kurz"), (101, 255, "")]),
    "strings-unsorted.bin": tables([(300, None, "c"), (200, None, "b"), (100, None, "a")]),
    "cut-in-a-character.bin": tables([(100, None, "ÄÖÜäöüß")], buffer=4),
    "menu-nested-deep.bin": tables(GOOD_STRINGS, [(POPUP, 0, 65535, "tief")]),
    "menu-without-ends.bin": tables(menu=[(POPUP, 0, 0, "a"), (0, 1, 3, "b"), (POPUP, 0, 0, "c")]),
    "menu-deep-then-more.bin": tables(menu=[(POPUP, 0, 40, "tief"), (END, 5, 40, "zu"),
                                            (0, 6, 0, "danach"), (END, 7, 0, "Ende")]),
    "arrays-left-out.bin": tables(GOOD_STRINGS, GOOD_MENU, [(1, "OK")], [(1, 2, 3)], [4, 5],
                                  nulls=0x0F),
    "old-module-strings-only.bin": tables(GOOD_STRINGS, GOOD_MENU, size_kind=1),
    "tables-too-small.bin": tables(GOOD_STRINGS, size_kind=2),
    "empty.bin": b"",
}

os.makedirs(HERE, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
