#!/usr/bin/env python3
"""Writes the fuzz corpus of the ISO file-system reader into data/fuzz/.

An input is a disc from sector 16 on (input byte 0 is the first byte of sector 16): sectors
before 16 read as zeros, sectors past the input cannot be read. The session starts at 0, so the
descriptor set begins at the first input byte. Each input is named after what it breaks; the
README in the folder says what the reader must answer.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "fuzz")
SECTOR = 2048
DATE = bytes([97, 6, 15, 13, 30, 0, 0])


class Disc:
    def __init__(self, sectors=24):
        self.data = bytearray((sectors - 16) * SECTOR)

    def sector(self, n):
        start = (n - 16) * SECTOR
        if start + SECTOR > len(self.data):
            self.data.extend(bytes(start + SECTOR - len(self.data)))
        return start

    def put(self, sector, offset, extent, size, flags, name, system_use=b"", date=DATE):
        pad = 1 if len(name) % 2 == 0 else 0
        length = 33 + len(name) + pad + len(system_use)
        rec = bytearray(length)
        rec[0] = length
        rec[2:10] = struct.pack("<I", extent) + struct.pack(">I", extent)
        rec[10:18] = struct.pack("<I", size) + struct.pack(">I", size)
        rec[18:25] = date
        rec[25] = flags
        rec[28:32] = struct.pack("<H", 1) + struct.pack(">H", 1)
        rec[32] = len(name)
        rec[33:33 + len(name)] = name
        rec[33 + len(name) + pad:] = system_use
        at = self.sector(sector) + offset
        self.data[at:at + length] = rec
        return offset + length

    def raw(self, sector, offset, data):
        at = self.sector(sector) + offset
        self.data[at:at + len(data)] = data

    def descriptor(self, sector, kind, root=20, root_size=SECTOR):
        at = self.sector(sector)
        self.data[at:at + 7] = bytes([kind]) + b"CD001" + bytes([1])
        if kind in (1, 2):
            self.put(sector, 156, root, root_size, 2, b"\0")
        if kind == 2:
            self.data[at + 88:at + 91] = b"%/E"  # UCS-2 level 3

    def directory(self, extent, size, parent, parent_size=SECTOR):
        at = self.put(extent, 0, extent, size, 2, b"\0")
        return self.put(extent, at, parent, parent_size, 2, b"\1")

    def fill_to(self, sector, at, to):
        while to - at >= 34:
            length = min(to - at, 250)
            if 0 < to - at - length < 34:
                length = to - at - 34
            at = self.put(sector, at, 60, 1, 0, b"F", bytes(length - 34))
        assert at == to
        return at


def primary(root_size=SECTOR, joliet=False):
    d = Disc()
    d.descriptor(16, 1, 20, root_size)
    if joliet:
        d.descriptor(17, 2, 22)
        d.descriptor(18, 255)
    else:
        d.descriptor(17, 255)
    return d, d.directory(20, root_size, 20, root_size)


def sound_primary_and_joliet():
    d, at = primary(joliet=True)
    at = d.put(20, at, 30, 5, 0, b"README.TXT;1")
    d.put(20, at, 21, SECTOR, 2, b"SUB")
    at = d.directory(21, SECTOR, 20)
    d.put(21, at, 31, 7, 0, b"INNER.DAT;1")
    at = d.directory(22, SECTOR, 22)
    d.put(22, at, 30, 5, 0, "readme.txt".encode("utf-16-be"))
    return d


def two_sectors_with_padding():
    d, at = primary(root_size=2 * SECTOR)
    at = d.put(20, at, 30, 1, 0, b"A;1")
    d.put(21, 0, 31, 1, 0, b"B;1")
    return d


def record_past_sector_end():
    d, at = primary()
    at = d.fill_to(20, at, 2030)
    d.raw(20, at, bytes([40]))
    return d


def record_shorter_than_its_name():
    d, at = primary()
    d.raw(20, at, bytes([40] + [0] * 31 + [30]))
    return d


def record_in_the_last_sector_of_a_block():
    d = Disc()
    d.descriptor(16, 1, 23)
    d.descriptor(17, 255)
    at = d.directory(23, SECTOR, 23)
    at = d.fill_to(23, at, 2040)
    d.raw(23, at, bytes([255]))
    return d


def directory_lists_itself():
    d, at = primary()
    d.put(20, at, 21, SECTOR, 2, b"A")
    at = d.directory(21, SECTOR, 20)
    d.put(21, at, 21, SECTOR, 2, b"SELF")
    return d


def directory_lists_the_root():
    d, at = primary()
    d.put(20, at, 21, SECTOR, 2, b"A")
    at = d.directory(21, SECTOR, 20)
    d.put(21, at, 20, SECTOR, 2, b"UP")
    return d


def grandchild_lists_its_grandparent():
    d, at = primary()
    d.put(20, at, 21, SECTOR, 2, b"A")
    at = d.directory(21, SECTOR, 20)
    d.put(21, at, 22, SECTOR, 2, b"B")
    at = d.directory(22, SECTOR, 21)
    d.put(22, at, 21, SECTOR, 2, b"UP")
    return d


def twin_records_of_one_directory():
    # Every level lists the next twice; walked as listed, 2^levels paths.
    d, at = primary()
    d.put(20, d.put(20, at, 21, SECTOR, 2, b"A"), 21, SECTOR, 2, b"B")
    for level in range(21, 23):
        at = d.directory(level, SECTOR, level)
        d.put(level, d.put(level, at, level + 1, SECTOR, 2, b"A"), level + 1, SECTOR, 2, b"B")
    d.directory(23, SECTOR, 23)
    return d


def overlapping_directories_share_a_child():
    d, at = primary()
    at = d.put(20, at, 22, SECTOR, 2, b"A")
    d.put(20, at, 21, 2 * SECTOR, 2, b"B")
    d.directory(21, 2 * SECTOR, 20)
    at = d.directory(22, SECTOR, 20)
    d.put(22, at, 23, SECTOR, 2, b"X")
    d.directory(23, SECTOR, 23)
    return d


def root_size_beyond_the_address_space():
    d, _ = primary(root_size=0xFFFFFFFF)
    return d


def root_extent_beyond_the_address_space():
    d = Disc()
    d.descriptor(16, 1, 0x00300000)
    d.descriptor(17, 255)
    return d


def child_of_two_gigabytes_past_the_input():
    d, at = primary()
    d.put(20, at, 30, 0x7FFFF800, 2, b"HUGE")
    return d


def descriptors_without_a_terminator():
    d = Disc(40)
    for s in range(16, 40):
        d.descriptor(s, 1 + s % 2, 20)
    d.directory(20, SECTOR, 20)
    return d


def associated_files():
    d, at = primary(root_size=2 * SECTOR)
    at = d.put(20, at, 40, 100, 4, b"F;1")
    at = d.put(20, at, 41, 200, 0, b"F;1")
    at = d.fill_to(20, at, SECTOR - 36)
    d.put(20, at, 42, 300, 4, b"G;1")
    at = d.put(21, 0, 43, 400, 0, b"G;1")
    d.put(21, at, 44, 500, 4, b"H;1")
    return d


def apple_fields():
    aa = b"AA" + bytes([14, 2]) + b"TEXTttxt" + bytes([0x41, 0])
    d, at = primary()
    at = d.put(20, at, 30, 1, 1, b"ABC;1", aa)
    at = d.put(20, at, 31, 1, 0, b"ABCD;1", aa)
    d.put(20, at, 32, 1, 0, b"ABC;1", aa[:13])
    return d


def dates_out_of_range():
    d, at = primary()
    at = d.put(20, at, 30, 1, 0, b"A;1", date=bytes([255, 13, 32, 24, 60, 60, 200]))
    at = d.put(20, at, 31, 1, 0, b"B;1", date=bytes([0, 0, 0, 0, 0, 0, 0]))
    d.put(20, at, 32, 1, 0, b"C;1", date=bytes([255, 12, 31, 23, 59, 59, 52]))
    return d


def names_a_compilation_cannot_take():
    # Primary names that differ only in their version; Joliet names that differ only in case,
    # that hold separators, controls or U+FFFF, and the names "." and "..".
    d, at = primary(joliet=True)
    at = d.put(20, at, 30, 5, 0, b"NAME.TXT;1")
    d.put(20, at, 31, 5, 0, b"NAME.TXT;2")
    at = d.directory(22, SECTOR, 22)
    names = ["README", "readme", "Makefile", "makefile", "a/b", "a\\b", "a;b", "a\x01b",
             "a\uffffb", "..", "."]
    for n, name in enumerate(names):
        at = d.put(22, at, 32 + n, 5, 0, (name + ";1").encode("utf-16-be"))
    return d


def file_of_two_gigabytes():
    d, at = primary()
    d.put(20, at, 30, 0x80000000, 0, b"BIG.BIN;1")
    return d


def impossible_root_date():
    # Every date byte of the root's records 0xA5, as some writers leave them: the records of
    # both trees' roots (in the descriptors and the roots' "." and ".." records).
    d = sound_primary_and_joliet()
    impossible = bytes([0xA5] * 7)
    for sector, offset in ((16, 156), (17, 156), (20, 0), (20, 34), (22, 0), (22, 34)):
        d.raw(sector, offset + 18, impossible)
    return d


CASES = {
    "sound-primary-and-joliet.bin": sound_primary_and_joliet,
    "two-sectors-with-padding.bin": two_sectors_with_padding,
    "record-past-sector-end.bin": record_past_sector_end,
    "record-shorter-than-its-name.bin": record_shorter_than_its_name,
    "record-in-the-last-sector-of-a-block.bin": record_in_the_last_sector_of_a_block,
    "directory-lists-itself.bin": directory_lists_itself,
    "directory-lists-the-root.bin": directory_lists_the_root,
    "grandchild-lists-its-grandparent.bin": grandchild_lists_its_grandparent,
    "twin-records-of-one-directory.bin": twin_records_of_one_directory,
    "overlapping-directories-share-a-child.bin": overlapping_directories_share_a_child,
    "root-size-beyond-the-address-space.bin": root_size_beyond_the_address_space,
    "root-extent-beyond-the-address-space.bin": root_extent_beyond_the_address_space,
    "child-of-two-gigabytes-past-the-input.bin": child_of_two_gigabytes_past_the_input,
    "descriptors-without-a-terminator.bin": descriptors_without_a_terminator,
    "associated-files.bin": associated_files,
    "apple-fields.bin": apple_fields,
    "dates-out-of-range.bin": dates_out_of_range,
    "names-a-compilation-cannot-take.bin": names_a_compilation_cannot_take,
    "file-of-two-gigabytes.bin": file_of_two_gigabytes,
    "impossible-root-date.bin": impossible_root_date,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in CASES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes(make().data))
    with open(os.path.join(OUT, "empty.bin"), "wb"):
        pass
