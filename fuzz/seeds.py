#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/seed_*.

Documents come from the reader's conformance corpus (tests/reader/corpus/*.txt); value
texts are written here by hand. Each target's input layout is described at the top of its
fuzz_<target>.cpp. Run from anywhere: python3 fuzz/seeds.py
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            i += 2
            if n == "n":
                out += b"\n"
            elif n == "r":
                out += b"\r"
            elif n == "t":
                out += b"\t"
            elif n == "x":
                out.append(int(text[i:i + 2], 16))
                i += 2
            else:
                out += n.encode()
            continue
        out += c.encode()
        i += 1
    return bytes(out)


def reader_cases():
    """(name, options words, document bytes, ok) of every conformance case."""
    for path in sorted((ROOT / "tests" / "reader" / "corpus").glob("*.txt")):
        name, options, doc = None, [], None
        for line in path.read_text(encoding="utf-8").splitlines():
            if line.startswith("case "):
                name, options, doc = line[5:], [], None
            elif line.startswith("options"):
                options = line.split()[1:]
            elif line.startswith("input "):
                doc = unescape(line[6:])
            elif line.startswith("end ") and doc is not None:
                yield path.stem, options, doc, line.startswith("end ok")
                doc = None


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed_" + name)).write_bytes(data)


def main():
    docs = []
    for index, (file, options, doc, ok) in enumerate(reader_cases()):
        tag = "%s_%03d" % (file, index)
        flags = (1 if "recover" in options else 0) | (2 if "check_version" in options else 0)
        # reader: flags, plan length, plan, document
        write("reader", tag, bytes([flags, 0]) + doc)
        if index % 4 == 0:
            write("reader", tag + "_pieces", bytes([flags, 3, 1, 7, 200]) + doc)
        # roundtrip: check_version flag, document
        if ok:
            write("roundtrip", tag, bytes([flags >> 1]) + doc)
        docs.append(doc)
        # dom: path area length, paths, flags, document
        paths = b".a\n.a[0]\n.s.b\nm[1][0]\n.a.b[1][2]"
        write("dom", tag, struct.pack("<H", len(paths)) + paths + bytes([index & 1]) + doc)

    # stream: the layouts of the four modes are described in fuzz_stream.cpp.
    frame = lambda payload: b"WXF1" + struct.pack("<Q", len(payload)) + payload
    write("stream", "frames", bytes([0, 0, 0, 0]) + frame(b".a=1;") + frame(b"") +
          frame(b".b=[1,2];"))
    write("stream", "frames_bad", bytes([0, 1, 40, 2, 5, 1]) + frame(b".a=;.a") + frame(b"x") +
          frame(b".c=2;") + b"WXF")
    write("stream", "frames_stop", bytes([0, 2, 0, 0]) + frame(b".a=1;") * 3)
    write("stream", "demux_doc", bytes([1, 0, 0, 0]) +
          b".m=\x00\x01\x05\x00\x03\x03abc\x00;.n=\x00\x01\x02\x00\x01\x00\x00;")
    write("stream", "demux_filter", bytes([1, 1, 4, 0]) +
          b".n=\x00\x01\x01\x00\xff\x00;.m=\x00\x01\x04\x00\x07\x02ab\x00;")
    write("stream", "mux", bytes([2, 0, 3, 5, 10, 0, 0, 0xC5, 3, 0, 7, 1, 0xF5]) +
          bytes(range(8)) + bytes([0, 0, 1]) + b".a=1;")
    write("stream", "mux_pretty", bytes([2, 1, 1, 0xAC, 0, 0, 1]) + b"x")
    write("stream", "demux_chunks", bytes([3, 0, 3, 4, 0]) + b"\x03\x03ab" +
          bytes([3, 0]) + b"c\x80\x01" + bytes([2, 0]) + b"\x01\x02")

    # units: mode 0 (unit text), 1 (unit record), 2 (annotation text)
    for i, text in enumerate([b"k~m/s^2", b"k~g*m\xc2\xb2/s\xc2\xb2", b"k~$EUR", b"no_unit",
                              b"\xc2\xb0C", b"Ki~B/s", b"(m*s)^-2", b"mol/(m^3*s)", b"%",
                              b"m^10", b"k~W*h"]):
        write("units", "unit_%02d" % i, bytes([0, 0]) + text)
    # a record: count, then eight factors of (identifier, exponent, prefix kind, index)
    factor = lambda uid, exp, kind, index: struct.pack("<HbBB", uid, exp, kind, index)
    write("units", "record", bytes([1, 0, 3]) + factor(1, 1, 0, 15) + factor(3, -2, 0, 0) +
          factor(177, 1, 0, 3) + factor(0, 1, 0, 0) * 5)
    write("units", "record_binary", bytes([1, 0, 2]) + factor(90, 1, 1, 3) + factor(3, -1, 0, 0) +
          factor(0, 0, 0, 0) * 6)
    for i, text in enumerate([b"uint:64,_16", b"float_fix:64,q16,k~m", b"datetime:gps",
                              b"sint:32768", b"float:256,_16", b"float_dec:32,$EUR",
                              b"utf8", b"bool", b"datetime:64,tai"]):
        write("units", "annotation_%02d" % i, bytes([2, 0]) + text)

    # scalar: mode, width (16 bits), base index, text
    for i, text in enumerate([b"255", b"-128", b"18446744073709551616", b"+7fff", b"zz",
                              b"1.5e-3", b"0x1p-1074", b"inf", b"9" * 80, b"-0"]):
        for mode in range(4):
            write("scalar", "t%02d_m%d" % (i, mode),
                  bytes([mode]) + struct.pack("<H", 64 + 8 * i) + bytes([i]) + text)

    # bigint: base index, second base index, a 32-bit small number, divisor length, divisor
    # text, text (indexes: 8 is base 10, 14 base 16, 61 base 64, 62 base 85)
    for i, text in enumerate([b"0", b"-1", b"123456789012345678901234567890", b"zzzz",
                              b"+ffffffffffffffffffffffffffffffff", b"-" + b"9" * 200,
                              b"1" + b"0" * 9865]):
        divisor = b"98765432109"
        write("bigint", "v%02d" % i, bytes([8, 8]) + struct.pack("<I", 12345 + i) +
              bytes([len(divisor)]) + divisor + text)
    write("bigint", "b64", bytes([61, 62, 7, 0, 0, 0, 1]) + b"!" + b"SGVsbG8+/w")
    write("bigint", "b85", bytes([62, 14, 33, 0, 0, 0, 2]) + b"-7" + b"u!u!-+")

    # bigfloat: a 16-bit precision word, a mode byte (0 text, 0x80 text in base 16, 1 IEEE,
    # 2 decimal, 3 fixed point), then text or pattern bytes
    for i, text in enumerate([b"0.1", b"-2.5e+300", b"1e-400", b"123456789.987654321e99",
                              b"4.9406564584124654e-324", b"1" * 60 + b"e-20", b"1e9865"]):
        write("bigfloat", "text_%02d" % i, struct.pack("<H", 53 + 40 * i) + bytes([0]) + text)
    write("bigfloat", "text_hex", struct.pack("<H", 0x8000 + 112) + bytes([0x80]) + b"-0x1.8p-16382")
    for mode in range(1, 3):
        write("bigfloat", "pattern_%d" % mode,
              struct.pack("<H", 300) + bytes([mode]) + bytes(range(1, 100)))
    write("bigfloat", "fixed", struct.pack("<H", 64) + bytes([3]) + struct.pack("<H", 16) +
          struct.pack("<q", -12345) + bytes(range(32)) + struct.pack("<H", 84) + b"-0.5e3")

    # time: a mode byte (0 dates, 1 MJDs, 2 Easter, 3 second counts, 4 GNSS, 5 banking days),
    # then values: a kind byte below 128 picks an edge and the next byte moves it, a kind of
    # 128 or more takes the next eight bytes as the value
    raw = lambda v: bytes([200]) + struct.pack("<q", v)
    edge = lambda k, delta=0: bytes([k, delta & 0xFF])
    write("time", "dates", bytes([0]) + raw(2024) + raw(2) + raw(29) + raw(0))
    write("time", "dates_edge", bytes([0]) + edge(1) + raw(13) + raw(0) + raw(1) + edge(0))
    write("time", "mjds", bytes([1]) + edge(6, 3))
    write("time", "mjds_edge", bytes([1]) + edge(7, -2))
    write("time", "easter", bytes([2]) + raw(2025))
    write("time", "easter_edge", bytes([2]) + edge(9, -1))
    write("time", "seconds", bytes([3]) + raw(1861920036) + raw(36204) + raw(40587) + raw(3600) +
          raw(1))
    write("time", "seconds_edge", bytes([3]) + edge(0, 5) + edge(12) + edge(13) + edge(1) + edge(2))
    write("time", "gnss", bytes([4]) + raw(1500) + raw(2200) + raw(36204))
    write("time", "gnss_edge", bytes([4]) + edge(1) + edge(20) + edge(2))
    write("time", "banking", bytes([5]) + raw(2024) + raw(12) + raw(24) + raw(0) + raw(4))


if __name__ == "__main__":
    main()
