#!/usr/bin/env python3
"""Makes the corpus of MpegStreamFuzzer in mpeg-streams/. Each input is one byte (the size of the
reads the stream double hands out, less one) and an MPEG stream."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mpeg-streams")


def pack_header(scr, mux=3528):
    return bytes([0, 0, 1, 0xBA,
                  0x21 | ((scr >> 29) & 0x0E), (scr >> 22) & 0xFF,
                  ((scr >> 14) & 0xFE) | 1, (scr >> 7) & 0xFF, ((scr << 1) & 0xFE) | 1,
                  0x80 | ((mux >> 15) & 0x7F), (mux >> 7) & 0xFF, ((mux << 1) & 0xFE) | 1])


def packet(stream_id, payload):
    return bytes([0, 0, 1, stream_id, payload >> 8, payload & 0xFF]) + bytes([0x5A]) * payload


def vcd_pack(scr, stream_id, used):
    p = pack_header(scr) + packet(stream_id, used)
    return p + packet(0xBE, 2324 - len(p) - 6)


END = bytes([0, 0, 1, 0xB9])
good = (pack_header(0) + packet(0xBB, 12) + packet(0xBE, 2324 - 30 - 6)
        + vcd_pack(3600, 0xE0, 1500) + vcd_pack(7200, 0xC0, 1000) + END)

cases = {
    "vcd-three-packs.bin": bytes([6]) + good,
    "stuffed-sectors.bin": bytes([99]) + (pack_header(0) + packet(0xE0, 100)).ljust(2324, b"\0")
    + pack_header(90) + packet(0xC0, 100),
    "zero-padded-end.bin": bytes([255]) + good + bytes(700),
    "no-end-code.bin": bytes([0]) + pack_header(90) + packet(0xE0, 40),
    "mpeg2-pack.bin": bytes([3]) + bytes([0, 0, 1, 0xBA, 0x44]) + bytes(9),
    "elementary-video.bin": bytes([3]) + bytes([0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13]),
    "length-beyond-data.bin": bytes([16]) + pack_header(0) + bytes([0, 0, 1, 0xE0, 0xFF, 0xFF, 1]),
    "pack-beyond-sector.bin": bytes([200]) + pack_header(0) + packet(0xE0, 2000) + packet(0xC0, 400),
    "cut-in-packet.bin": bytes([1]) + (pack_header(0) + packet(0xE0, 100))[:-1],
    "garbage-behind-end.bin": bytes([9]) + good + bytes([0, 0, 0x42]),
    "bad-marker.bin": bytes([5]) + pack_header(0)[:8] + bytes([0x00]) + pack_header(0)[9:] + packet(0xE0, 4),
}
for name, data in cases.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
