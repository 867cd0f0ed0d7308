#!/usr/bin/env python3
"""Writes the corpus of the hybrid generator's inputs (HybridInputFuzz.cpp): the sizes and volume
name of the map sector, then a partition map as read from a disk, one file per case that the
README of the corpus names."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hybrid-inputs")


def header(iso_sectors, hfs_bytes, volume_id):
    vid = volume_id.encode()[:32]
    return struct.pack("<II", iso_sectors, hfs_bytes) + vid + bytes(32 - len(vid))


def descriptor(block_count):
    return (b"ER" + struct.pack(">HI", 512, block_count)).ljust(512, b"\0")


def entry(map_blocks, start, blocks, name, kind, data_blocks=None):
    e = b"PM" + b"\0\0" + struct.pack(">III", map_blocks, start, blocks)
    e += name.encode().ljust(32, b"\0") + kind.encode().ljust(32, b"\0")
    e += struct.pack(">III", 0, blocks if data_blocks is None else data_blocks, 0x13)
    return e.ljust(512, b"\0")


def good_map():
    return (descriptor(2 + 800) + entry(2, 1, 2, "drowning by numbers", "Apple_partition_map")
            + entry(2, 3, 800, "MacOS", "Apple_HFS"))


CASES = {
    "hybrid-small.bin": header(100, 800 * 1024, "KELO_HYBRID") + good_map(),
    "volume-id-fills-its-field.bin": header(100, 800 * 1024, "V" * 32) + good_map(),
    "sizes-at-the-top.bin": header(0xFFFFFFFF, 0xFFFFFFFF, "TOP") + good_map(),
    "no-iso-part.bin": header(0, 4096, "HFS_ONLY"),
    "disk-full-descriptor.bin": header(1, 512, "FULL") + descriptor(0xFFFFFFFF)
    + entry(2, 1, 2, "drowning by numbers", "Apple_partition_map")
    + entry(2, 0xFFFFFFFE, 1, "last", "Apple_HFS"),
    "start-at-the-top.bin": header(1, 512, "TOPSTART") + descriptor(5)
    + entry(2, 1, 2, "drowning by numbers", "Apple_partition_map")
    + entry(2, 0xFFFFFFFF, 1, "wraps", "Apple_HFS"),
    "map-blocks-at-the-top.bin": header(1, 512, "MAPTOP") + descriptor(5)
    + entry(2, 1, 0xFFFFFFFF, "drowning by numbers", "Apple_partition_map", 0xFFFFFFFF)
    + entry(2, 3, 1, "MacOS", "Apple_HFS"),
    "entry-count-at-the-top.bin": header(1, 512, "COUNT") + descriptor(5)
    + entry(0xFFFFFFFF, 1, 2, "drowning by numbers", "Apple_partition_map")
    + entry(0xFFFFFFFF, 3, 1, "MacOS", "Apple_HFS"),
    "entry-count-zero.bin": header(1, 512, "ZERO") + descriptor(5)
    + entry(0, 1, 2, "drowning by numbers", "Apple_partition_map"),
    "cut-in-an-entry.bin": header(1, 512, "CUT") + good_map()[:512 * 2 + 100],
    "header-only.bin": header(1, 512, "HEAD"),
}

os.makedirs(HERE, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
