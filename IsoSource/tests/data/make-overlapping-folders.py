#!/usr/bin/env python3
"""Writes previous-sessions/folders-overlapping-one-area.bin: a root of 64 folders whose extents
start one sector apart inside one area of 1 MB of file records, each as long as the rest of the
area, so that every folder lists nearly all of it again (64 x 30,000 entries from 1 MB). The
first four bytes are the session's first sector (0), the rest the image."""
import os
import struct

SECTOR = 2048
AREA = 21          # first sector of the area
AREA_SECTORS = 512
FOLDERS = 64


def record(extent, size, flags, name):
    pad = 1 if len(name) % 2 == 0 else 0
    rec = bytearray(33 + len(name) + pad)
    rec[0] = len(rec)
    rec[2:10] = struct.pack("<I", extent) + struct.pack(">I", extent)
    rec[10:18] = struct.pack("<I", size) + struct.pack(">I", size)
    rec[18:25] = bytes([97, 6, 15, 13, 30, 0, 0])
    rec[25] = flags
    rec[28:32] = struct.pack("<H", 1) + struct.pack(">H", 1)
    rec[32] = len(name)
    rec[33:33 + len(name)] = name
    return bytes(rec)


image = bytearray((AREA + AREA_SECTORS) * SECTOR)
for sector, kind in ((16, 1), (17, 255)):
    at = sector * SECTOR
    image[at:at + 7] = bytes([kind]) + b"CD001" + bytes([1])
root = record(20, SECTOR, 2, b"\0")
image[16 * SECTOR + 156:16 * SECTOR + 156 + len(root)] = root
at = 20 * SECTOR
for rec in [record(20, SECTOR, 2, b"\0"), record(20, SECTOR, 2, b"\1")] + [
        record(AREA + k, (AREA_SECTORS - k) * SECTOR, 2, b"D%02d" % k) for k in range(FOLDERS)]:
    image[at:at + len(rec)] = rec
    at += len(rec)
for sector in range(AREA, AREA + AREA_SECTORS):
    at = sector * SECTOR
    rec = record(18, 1, 0, b"A;1")
    while at % SECTOR + len(rec) <= SECTOR:
        image[at:at + len(rec)] = rec
        at += len(rec)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "previous-sessions",
                   "folders-overlapping-one-area.bin")
with open(out, "wb") as f:
    f.write(struct.pack("<I", 0) + bytes(image))
