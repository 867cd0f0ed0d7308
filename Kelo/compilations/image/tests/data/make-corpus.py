#!/usr/bin/env python3
"""Writes the image-reader corpus: small disc image files (.kdg), whole ones and damaged ones.

Each damaged file carries one fault in its name; ImageCompilationTest.cpp says what each one
broke and which record the reader must give for it. The ISO files hold a minimal ISO 9660 file
system whose layout the relocation tests know:

  sector 16 primary descriptor, 17 (varies), 18 terminator or boot record
  sector 19 type L path table, 20 type M path table
  sector 21 root directory: ".", "..", "SUB" (directory, sector 22), "A.TXT;1" (sector 23, 5
            bytes), "EMPTY.TXT;1" (no data: length 0)
  sector 22 SUB: ".", ".."
  sector 23 the 5 bytes "hello"
  sector 24 El Torito boot catalog (when there is a boot record)
"""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def both32(v):
    return le32(v) + be32(v)


def both16(v):
    return struct.pack("<H", v) + struct.pack(">H", v)


def chunk(cid, data, length=None):
    return cid + be32(len(data) if length is None else length) + data


def tinf(records):
    return chunk(b"TINF", b"".join(be32(s) + be32(l) + struct.pack(">HH", f, m)
                                   for s, l, f, m in records))


def image(data, chunks, first_chunk=None):
    body = data + b"".join(chunks)
    return body + b"KELO" + be32(len(data) if first_chunk is None else first_chunk)


def bcd(n):
    return ((n // 10) << 4) | (n % 10)


def cue_entry(ctl, track, index, msf):
    return bytes([ctl << 4 | 1, track, index, 0, 0, bcd(msf // 4500), bcd(msf // 75 % 60),
                  bcd(msf % 75)])


def daoi(first, last, tracks, catalog=b"1234567890123", toc=0, finalize=1, size=None):
    body = b"".join(bytes(12) + struct.pack(">H", bs) + bytes([mode, flags, 0, 1]) +
                    be32(i0) + be32(i1) + be32(end) for bs, mode, flags, i0, i1, end in tracks)
    n = 22 + len(body)
    return be32(n if size is None else size) + catalog + bytes([0, toc, finalize, first, last]) + body


def pattern(n, seed):
    return bytes((seed + i * 7 + i // 2048) & 0xFF for i in range(n))


# ---- Whole images ------------------------------------------------------------------------------

TAO_DATA = pattern(4 * 2048, 1) + pattern(2 * 2352, 2)
TAO_TRACKS = [(0, 4 * 2048, 0, 0), (4 * 2048, 2 * 2352, 0, 7)]


def tao(tracks=TAO_TRACKS, data=TAO_DATA, extra=()):
    return image(data, [tinf(tracks), chunk(b"RELO", bytes(4)), chunk(b"TOCT", b"\x00\x00"),
                        *extra, chunk(b"END!", b"")])


# Disc-at-once: track 1 Mode 1 with 2 pregap and 3 data blocks, track 2 audio with 1 and 2.
DAO_DATA = pattern(5 * 2048, 3) + pattern(3 * 2352, 4)
T2 = 5 * 2048
DAO_TRACKS = [(2048, 0, 0, 0, 2 * 2048, T2), (2352, 7, 0, T2, T2 + 2352, T2 + 3 * 2352)]
# Cue entries at MSF block counts 0, 2, 5, 6 and the lead-out at 8.
DAO_CUE = (cue_entry(4, 0, 0, 0) + cue_entry(4, 1, 0, 0) + cue_entry(4, 1, 1, 2) +
           cue_entry(0, 2, 0, 5) + cue_entry(0, 2, 1, 6) + cue_entry(0, 0xAA, 1, 8))


def dao(tracks=DAO_TRACKS, cue=DAO_CUE, data=DAO_DATA, **kw):
    return image(data, [chunk(b"CUES", cue), chunk(b"DAOI", daoi(1, len(tracks), tracks, **kw)),
                        chunk(b"END!", b"")])


# ---- A minimal ISO 9660 file system ------------------------------------------------------------

def dir_record(extent, length, name, directory):
    rec = bytes([0, 0]) + both32(extent) + both32(length) + bytes(7) + \
        bytes([2 if directory else 0, 0, 0]) + both16(1) + bytes([len(name)]) + name
    if len(rec) % 2:
        rec += b"\x00"
    return bytes([len(rec)]) + rec[1:]


def descriptor(kind, root_extent=21):
    d = bytearray(2048)
    d[0] = kind
    d[1:6] = b"CD001"
    d[6] = 1
    d[40:48] = b"KELOTEST"
    d[80:88] = both32(26)
    d[120:124] = both16(1)
    d[124:128] = both16(1)
    d[128:132] = both16(2048)
    d[132:140] = both32(10)
    d[140:144] = le32(19)
    d[148:152] = be32(20)
    d[156:190] = dir_record(root_extent, 2048, b"\x00", True)
    d[881] = 1  # file structure version
    return bytes(d)


def terminator():
    d = bytearray(2048)
    d[0] = 255
    d[1:6] = b"CD001"
    d[6] = 1
    return bytes(d)


def boot_record(catalog):
    d = bytearray(2048)
    d[1:6] = b"CD001"
    d[6] = 1
    d[7:30] = b"EL TORITO SPECIFICATION"
    d[71:75] = le32(catalog)
    return bytes(d)


def boot_catalog():
    validation = bytearray(32)
    validation[0] = 1
    validation[30] = 0x55
    validation[31] = 0xAA
    words = sum(struct.unpack("<16H", bytes(validation))) & 0xFFFF
    validation[28:30] = struct.pack("<H", (0x10000 - words) & 0xFFFF)
    default = bytearray(32)
    default[0] = 0x88
    default[6:8] = struct.pack("<H", 4)
    default[8:12] = le32(23)
    return bytes(validation) + bytes(default) + bytes(2048 - 64)


def sector(data):
    return data + bytes(2048 - len(data))


def iso(sector17=None, sector18=None, sub_extent=22, catalog=False):
    sectors = [bytes(2048)] * 16
    sectors.append(descriptor(1))
    sectors.append(sector17 if sector17 is not None else terminator())
    sectors.append(sector18 if sector18 is not None else terminator())
    sectors.append(sector(bytes([1, 0]) + le32(21) + struct.pack("<H", 1) + b"\x00\x00"))
    sectors.append(sector(bytes([1, 0]) + be32(21) + struct.pack(">H", 1) + b"\x00\x00"))
    root = (dir_record(21, 2048, b"\x00", True) + dir_record(21, 2048, b"\x01", True) +
            dir_record(sub_extent, 2048, b"SUB", True) + dir_record(23, 5, b"A.TXT;1", False) +
            dir_record(0, 0, b"EMPTY.TXT;1", False))
    sectors.append(sector(root))
    sectors.append(sector(dir_record(22, 2048, b"\x00", True) + dir_record(21, 2048, b"\x01", True)))
    sectors.append(sector(b"hello"))
    sectors.append(boot_catalog() if catalog else bytes(2048))
    sectors.append(bytes(2048))
    return b"".join(sectors)


def raw_mode1(iso_bytes):
    """The blocks as raw Mode 1 sectors: sync, header, the data and (zero) EDC/ECC."""
    out = b""
    for n in range(len(iso_bytes) // 2048):
        msf = n + 150
        header = bytes([0] + [0xFF] * 10 + [0, bcd(msf // 4500), bcd(msf // 75 % 60),
                                             bcd(msf % 75), 1])
        out += header + iso_bytes[n * 2048:(n + 1) * 2048] + bytes(288)
    return out


def iso_image(iso_bytes, mode=0):
    return image(iso_bytes, [tinf([(0, len(iso_bytes), 0, mode)]), chunk(b"END!", b"")])


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    good_tao = tao()
    write("tao-two-tracks.kdg", good_tao)
    write("dao-two-tracks.kdg", dao())
    write("tiny-foreign.kdg", b"abc")
    write("tao-hfsi-front-data.kdg", tao(extra=[chunk(b"HFSI", le32(0) + pattern(1536, 9)),
                                                chunk(b"HFSI", le32(7) + b"dropped")]))
    write("iso-plain.kdg", iso_image(iso()))
    write("iso-el-torito.kdg", iso_image(iso(sector17=boot_record(24), catalog=True)))
    write("iso-shared-path-table.kdg", iso_image(iso(sector17=descriptor(2))))

    # Damaged: each breaks one rule of the reader.
    write("empty.kdg", b"")
    write("truncated-tail.kdg", good_tao[:-3])
    write("tail-only-end.kdg", image(b"", [chunk(b"END!", b"")]))
    write("no-end-chunk.kdg", image(TAO_DATA, [tinf(TAO_TRACKS)]))
    write("first-chunk-beyond-file.kdg", image(TAO_DATA, [chunk(b"END!", b"")], 0x7FFFFFF0))
    write("first-chunk-in-tail.kdg", image(TAO_DATA, [chunk(b"END!", b"")], len(TAO_DATA) + 12))
    write("huge-chunk-length.kdg", image(TAO_DATA, [tinf(TAO_TRACKS),
                                                    chunk(b"JUNK", b"", 0xFFFFFFF0)]))
    write("huge-cue-length.kdg", image(DAO_DATA, [chunk(b"CUES", DAO_CUE, 0x7FFFFFFF)]))
    write("huge-hfsi-length.kdg", image(TAO_DATA, [tinf(TAO_TRACKS),
                                                   chunk(b"HFSI", le32(0), 0xFFFFFFFF)]))
    write("huge-tinf-length.kdg", image(TAO_DATA, [chunk(b"TINF", b"", 0xFFFFFFF4)]))
    write("tinf-over-99-tracks.kdg", tao(tracks=[(0, 2048, 0, 0)] * 100))
    write("tinf-track-beyond-data.kdg", tao(tracks=[(0, 4 * 2048, 0, 0), (4 * 2048, 3 * 2352, 0, 7)]))
    write("tinf-start-wraps.kdg", tao(tracks=[(0xFFFFF000, 0x2000, 0, 0)]))
    write("tinf-tracks-overlap.kdg", tao(tracks=[(0, 4 * 2048, 0, 0), (3 * 2048, 2 * 2352, 0, 7)]))
    write("tinf-mode-4.kdg", tao(tracks=[(0, 4 * 2048, 0, 4)]))
    write("tinf-mode-14.kdg", tao(tracks=[(0, 4 * 2048, 0, 14)]))
    write("tinf-mode-300.kdg", tao(tracks=[(0, 4 * 2048, 0, 300)]))
    write("daoi-length-mismatch.kdg", dao(size=112))
    write("daoi-shorter-than-header.kdg", image(DAO_DATA, [chunk(b"CUES", DAO_CUE),
                                                           chunk(b"DAOI", be32(10) + bytes(6)),
                                                           chunk(b"END!", b"")]))
    big = [DAO_TRACKS[0]] * 200
    write("daoi-track-200.kdg", image(DAO_DATA, [chunk(b"CUES", DAO_CUE),
                                                 chunk(b"DAOI", daoi(1, 200, big)),
                                                 chunk(b"END!", b"")]))
    write("daoi-no-tracks.kdg", image(DAO_DATA, [chunk(b"CUES", DAO_CUE),
                                                 chunk(b"DAOI", daoi(2, 1, [])),
                                                 chunk(b"END!", b"")]))
    write("hfsi-shorter-than-index.kdg", tao(extra=[chunk(b"HFSI", b"\x00\x00")]))
    write("toct-at-tail.kdg", image(TAO_DATA, [tinf(TAO_TRACKS), b"TOCT" + be32(2)]))
    bad_index = bytearray(DAO_CUE)
    bad_index[8 * 2 + 2] = 0xA1
    write("cue-index-not-bcd.kdg", dao(cue=bytes(bad_index)))
    write("cue-time-backwards.kdg", dao(cue=DAO_CUE[:8 * 3] + cue_entry(0, 2, 0, 0) +
                                        DAO_CUE[8 * 4:]))
    write("cue-without-index-1.kdg", dao(cue=DAO_CUE[:8 * 4] + DAO_CUE[8 * 5:]))
    write("cue-longer-than-image.kdg", dao(cue=DAO_CUE[:8 * 5] + cue_entry(0, 0xAA, 1, 62)))
    reversed_tracks = [(2048, 0, 0, 2 * 2048, 0, T2), DAO_TRACKS[1]]
    write("dao-offsets-reversed.kdg", dao(tracks=reversed_tracks))
    beyond = [DAO_TRACKS[0], (2352, 7, 0, T2, T2 + 2352, T2 + 30 * 2352)]
    write("dao-end-beyond-data.kdg", dao(tracks=beyond))
    overlap = [DAO_TRACKS[0], (2352, 7, 0, T2 - 2048, T2 + 2352, T2 + 3 * 2352)]
    write("dao-tracks-overlap.kdg", dao(tracks=overlap))
    mode4 = [(2048, 4, 0, 0, 2 * 2048, T2), DAO_TRACKS[1]]
    write("dao-mode-4.kdg", dao(tracks=mode4))
    write("iso-directory-loop.kdg", iso_image(iso(sub_extent=21)))
    write("iso-boot-record-in-sector-18.kdg",
          iso_image(iso(sector17=descriptor(2), sector18=boot_record(24), catalog=True)))
    write("iso-raw-mode-1.kdg", iso_image(raw_mode1(iso()), mode=5))
    return 0


if __name__ == "__main__":
    sys.exit(main())
