#!/usr/bin/env python3
# Writes the crafted inputs of the archive fuzz entry point into archives/ (see its README).
# The first byte of each picks the reader: 0 objects, 1 strings/times/counts, 2 text lines.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "archives")
W = lambda v: struct.pack("<H", v)
D = lambda v: struct.pack("<I", v)


def new_class(name, schema=0):
    return W(0xFFFF) + W(schema) + W(len(name)) + name


def string(b):
    if len(b) < 0xFF:
        return bytes([len(b)]) + b
    if len(b) < 0xFFFE:
        return b"\xff" + W(len(b)) + b
    return b"\xff" + W(0xFFFF) + D(len(b)) + b


def count(n):
    return W(n) if n < 0xFFFF else W(0xFFFF) + D(n)


cases = {}
OBJ, VAL, LINE = b"\x00", b"\x01", b"\x02"
# Objects. Indexes: 1 is the first class, 2 the first object, and so on.
cases["string-array-two.bin"] = OBJ + new_class(b"CStringArray") + count(2) + string(b"a") + string(b"bc")
cases["object-array-refers-to-itself.bin"] = OBJ + new_class(b"CObArray") + count(2) + W(2) + W(0)
cases["object-array-nested-and-shared.bin"] = (
    OBJ + new_class(b"CObArray") + count(3)
    + new_class(b"CStringList") + count(1) + string(b"x")  # class 3, object 4
    + W(4) + W(0x8000 | 3) + count(0))
cases["map-string-to-object-duplicate-keys.bin"] = (
    OBJ + new_class(b"CMapStringToOb") + count(3)
    + string(b"k") + W(0) + string(b"K") + W(2) + string(b"k") + W(0x8000 | 1) + count(0))
cases["map-string-to-string.bin"] = OBJ + new_class(b"CMapStringToString") + count(2) + string(b"a") + string(b"1") + string(b"b") + string(b"2")
cases["number-arrays.bin"] = (OBJ + new_class(b"CDWordArray") + count(2) + D(1) + D(0xFFFFFFFF)
                              + new_class(b"CWordArray") + count(1) + W(7)
                              + new_class(b"CByteArray") + count(3) + b"\x01\x02\x03")
cases["unknown-class.bin"] = OBJ + new_class(b"CNoSuchClass") + count(0)
cases["class-name-longer-than-file.bin"] = OBJ + W(0xFFFF) + W(0) + W(0x7FFF) + b"CObArray"
cases["wrong-schema.bin"] = OBJ + new_class(b"CObArray", 5) + count(0)
cases["class-tag-names-object.bin"] = OBJ + new_class(b"CObArray") + count(1) + W(0x8000 | 2)
cases["object-index-beyond-table.bin"] = OBJ + new_class(b"CObArray") + count(1) + W(0x7FFE)
cases["big-object-tag-beyond-table.bin"] = OBJ + new_class(b"CObArray") + count(1) + W(0x7FFF) + D(0xFFFFFFFF)
cases["reference-to-class-as-object.bin"] = OBJ + new_class(b"CObArray") + count(1) + W(1)
cases["element-count-beyond-file.bin"] = OBJ + new_class(b"CDWordArray") + count(0xFFFFFFFF) + D(1)
cases["string-count-beyond-file.bin"] = OBJ + new_class(b"CStringList") + count(0x10000) + string(b"x")
cases["map-count-beyond-file.bin"] = OBJ + new_class(b"CMapStringToString") + count(0x7FFFFFFF)
cases["reference-to-failed-object.bin"] = (
    OBJ + new_class(b"CObArray") + count(2) + new_class(b"CWordArray") + count(5) + W(1))
nested = OBJ + new_class(b"CObArray") + count(1)
for _ in range(12000):
    nested += W(0x8000 | 1) + count(1)
cases["object-arrays-nested-12000-deep.bin"] = nested + W(0)
cases["empty-objects.bin"] = OBJ
cases["truncated-tag.bin"] = OBJ + b"\xff"
# Values: each preceded by a pick byte (0 string, 1 time, 2 time span, 3 count).
cases["strings-of-each-length-form.bin"] = (
    VAL + b"\x00" + string(b"short") + b"\x00" + string(b"m" * 300) + b"\x00" + string(b"") )
cases["string-length-beyond-file.bin"] = VAL + b"\x00" + b"\xff" + W(0xFFFF) + D(0xFFFFFFF0) + b"abc"
cases["wide-string.bin"] = VAL + b"\x00" + b"\xff\xfe\xff" + bytes([3]) + "é€x".encode("utf-16-le")
cases["wide-string-odd-surrogate.bin"] = VAL + b"\x00" + b"\xff\xfe\xff" + bytes([2]) + b"\x00\xd8\x41\x00"
cases["wide-string-length-beyond-file.bin"] = VAL + b"\x00" + b"\xff\xfe\xff\xff" + W(0xFFFF) + D(0x7FFFFFFF)
cases["wide-string-length-mark-twice.bin"] = VAL + b"\x00" + b"\xff\xfe\xff\xff\xfe\xff\x01A\x00"
cases["nul-inside-string.bin"] = VAL + b"\x00" + string(b"a\x00b")
cases["times-at-edges.bin"] = (VAL + b"\x01" + D(0) + b"\x01" + D(0xFFFFFFFF) + b"\x01" + D(0x7FFFFFFF)
                               + b"\x01" + D(0x80000000) + b"\x02" + D(0x80000000) + b"\x02" + D(0x7FFFFFFF))
cases["counts-at-edges.bin"] = VAL + b"\x03" + W(0xFFFE) + b"\x03" + W(0xFFFF) + D(0xFFFFFFFF) + b"\x03" + W(0xFFFF)
# Lines.
cases["lines-mixed-ends.bin"] = LINE + b"one\r\ntwo\nthree\rfour\n\n" + b"x" * 40 + b"\nlast"
cases["line-with-nul.bin"] = LINE + b"a\x00b\nc"
cases["line-only-cr.bin"] = LINE + b"\r"

os.makedirs(here, exist_ok=True)
for name, data in cases.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
