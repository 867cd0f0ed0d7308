#!/usr/bin/env python3
"""Writes the corpus of audio compilation files that the fuzz test replays: a sound file of
every shape the layout allows, and one file per fault a loader must survive."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def text(s):
    b = s.encode()
    if len(b) < 255:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b


def tree(names):
    # A chain of folders, each the only child of the one before.
    out = b"\x00"
    for i, name in enumerate(names):
        flags = 1 if i + 1 < len(names) else 0
        out += struct.pack("<I", len(name)) + name.encode() + struct.pack("<I", 1) + bytes([flags])
    return out


def track(name, length, marks=(), pause=0, folder=3, isrc=""):
    out = text(name) + text(name.upper()) + text(isrc)
    out += struct.pack("<III", 150, 150 + length, length)
    out += struct.pack("<I", len(marks)) + b"".join(struct.pack("<I", m) for m in marks)
    out += struct.pack("<H", pause) + struct.pack("<III", 0, 0, folder)
    return out


def document(tracks, count=None, stamps=1, names=("", "home", "music")):
    out = text("KeloCDAV1.0.0")
    for s in ("Title", "Artist", "(c)", "Producer", "4006381333931", "2026", "comment"):
        out += text(s)
    out += struct.pack("<HHH", 0, 0, 0) + bytes([0, 0, 0])
    out += struct.pack("<H", stamps) + b"".join(struct.pack("<II", i, i) for i in range(stamps))
    out += tree(names)
    out += struct.pack("<H", len(tracks) if count is None else count) + b"".join(tracks)
    out += struct.pack("<13i", 0, 1, 1, 1, 1, 1, 0, 0, 32768, 2147483647, 0, 0, 1)
    return out


def main():
    os.makedirs(HERE, exist_ok=True)
    files = {
        "three-tracks.kda": document([track("a.wav", 1000, (200 * 2352, 400 * 2352), 0, 3, "DEA129912345"),
                                      track("b.wav", 100, (), 65536 - 75),
                                      track("c.wav", 4500)]),
        "empty.kda": document([], stamps=0, names=()),
        # A count of index positions far beyond what the file holds.
        "index-count-overrun.kda": document([track("a.wav", 1000, ())])
        .replace(struct.pack("<I", 0) + struct.pack("<H", 0) + struct.pack("<III", 0, 0, 3),
                 struct.pack("<I", 0xFFFFFFF0) + struct.pack("<H", 0) + struct.pack("<III", 0, 0, 3)),
        # A track count beyond the records that follow.
        "track-count-overrun.kda": document([track("a.wav", 1000)], count=0xFFFF),
        # A text whose 32-bit length runs past the end of the file.
        "text-length-overrun.kda": text("KeloCDAV1.0.0") + b"\xff\xff\xff" + struct.pack("<I", 0x7FFFFFF0) + b"abc",
        "burn-stamp-overrun.kda": document([], stamps=3)[:-60],
        "folder-id-unknown.kda": document([track("a.wav", 1000, folder=77)]),
        "mark-behind-track.kda": document([track("a.wav", 10, (0xFFFFFFFF, 5000 * 2352))]),
        "many-marks.kda": document([track("a.wav", 1000, tuple(2352 * k for k in range(1, 150)))]),
        "wrong-magic.kda": b"\x0dKeloCDAV0.9.9" + document([])[14:],
        "cut-in-track.kda": document([track("a.wav", 1000)])[:-70],
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
