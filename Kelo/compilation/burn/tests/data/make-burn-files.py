#!/usr/bin/env python3
"""Writes the burn-file corpus: the first byte picks the reader (0 settings, 1 stamps, 2 a stamp
array object with its class named, 3 stamps then settings), the rest is the file. README.md in
burn-files says what each case breaks."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "burn-files")

SETTINGS = struct.pack("<13i", 0, 1, 1, 0, 1, 1, 0, 1, 32768, 2147483647, 0, 0, 1)


def stamps(count, values):
    return struct.pack("<H", count) + b"".join(struct.pack("<II", a, b) for a, b in values)


def new_class(name, schema=1):
    return struct.pack("<HHH", 0xFFFF, schema, len(name)) + name


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old != "README.md":
            os.remove(os.path.join(OUT, old))
    write("settings.bin", b"\x00" + SETTINGS)
    write("settings-at-edges.bin", b"\x00" + struct.pack("<13i", *([-2147483648, -1, 2147483647] * 4), 0))
    write("settings-cut-short.bin", b"\x00" + SETTINGS[:30])
    write("settings-empty.bin", b"\x00")
    write("stamps-two.bin", b"\x01" + stamps(2, [(1, 2), (0xFFFFFFFF, 0)]))
    write("stamps-none.bin", b"\x01" + stamps(0, []))
    write("stamps-count-beyond-file.bin", b"\x01" + stamps(0xFFFF, [(1, 2)]))
    write("stamps-half-a-stamp.bin", b"\x01" + stamps(2, [(1, 2)]) + b"\x07\x00\x00")
    write("stamps-count-cut.bin", b"\x01\x05")
    write("stamp-object.bin", b"\x02" + new_class(b"CBurnStampArray") + stamps(1, [(5, 6)]))
    write("stamp-object-wrong-class.bin", b"\x02" + new_class(b"CStringArray", 0) + b"\x00")
    write("stamp-object-wrong-schema.bin", b"\x02" + new_class(b"CBurnStampArray", 7) + stamps(0, []))
    write("stamp-object-null.bin", b"\x02" + b"\x00\x00")
    write("stamps-then-settings.bin", b"\x03" + stamps(1, [(9, 9)]) + SETTINGS)
    write("stamps-then-settings-cut.bin", b"\x03" + stamps(1, [(9, 9)]) + SETTINGS[:51])


if __name__ == "__main__":
    main()
