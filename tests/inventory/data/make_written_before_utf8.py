#!/usr/bin/env python3
"""Writes written_before_utf8.dat: a session as the program wrote it while its texts were
Windows-1252, each byte of a text or record escaped through the Windows-1252 table (its five holes
filled with the C1 controls of the same value). The texts use letters outside ASCII, a C1 control and
the euro sign; the record holds every byte value. Run from this folder."""

HOLES = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def unit(byte):
    """The UTF-16 unit of a byte through the table."""
    return byte if byte < 0x80 or byte in HOLES else ord(bytes([byte]).decode("cp1252"))


def string(data, level):
    """The escaped and wrapped form of DATA (bytes) at nesting LEVEL, 64 units a line."""
    if not data:
        return "''"
    level += 1
    brk = "\r\n" + "  " * level
    out = brk if len(data) > 64 else ""
    i = line = 0
    plain = lambda b: 0x20 <= b <= 0x7F and b != 0x27
    while i < len(data):
        if plain(data[i]):
            j = i + 1
            while j < len(data) and j < line + 64 and plain(data[j]):
                j += 1
            out += "'" + data[i:j].decode("ascii") + "'"
            i = j
        else:
            out += "#%d" % unit(data[i])
            i += 1
        if i - line >= 64 and i < len(data):
            out += " +" + brk
            line = i
    return out


def strings(entries, level):
    out = "("
    for entry in entries:
        out += "\r\n" + "  " * (level + 1) + string(entry, level + 1)
    return out + ")"


cp = lambda text: text.encode("cp1252")
record = bytes(range(256))
lines = [
    "object TSessionState",
    "  DeviceList = <",
    "    item",
    "      Name = " + string(cp("J\u00fcrgen\u2019s Caf\u00e9 \u20ac5") + b"\x81", 3),
    "      Address = " + string(b"(00:0A:3A:54:12:34)", 3),
    "      Type = dtPhone",
    "      MajorClass = 2",
    "      MinorClass = 3",
    "      FirstSeen = 1133946400",
    "      LastSeen = 1133946800",
    "      SeenCount = 3",
    "      RawSDPStream = " + string(record, 3),
    "      RawSDPRecords.Strings = " + strings([record, b"\x35\x03\x09\x01\x00"], 3),
    "      Location = " + string(cp("B\u00fcro \u00e0 c\u00f4t\u00e9"), 3),
    "    end>",
    "  LocationList.Strings = " + strings([cp("B\u00fcro \u00e0 c\u00f4t\u00e9"), b"Lab"], 1),
    "  Location = " + string(cp("B\u00fcro \u00e0 c\u00f4t\u00e9"), 1),
    "  Log.Strings = " + strings([cp("12/07/05 at 09:13:20: Found new device: (00:0A:3A:54:12:34)"),
                                   cp("12/07/05 at 09:06:40: Scan started in location B\u00fcro \u00e0 c\u00f4t\u00e9")], 1),
    "  FoundSound = " + string(cp("/home/j\u00fcrgen/T\u00f6ne/\u0160um.wav"), 1),
    "end",
]
with open("written_before_utf8.dat", "wb") as file:
    file.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
