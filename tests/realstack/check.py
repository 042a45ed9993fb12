#!/usr/bin/env python3
"""Checks, from the host, what the guest of scripts/realstack brought back.

The program's session file (read through orvelle-inventory and, for the raw service records, parsed
here) against independent readings of the same stack: btmgmt and hciconfig for the radios, sdptool
for the peer's service records; the program's log lines for every fault phase; its exit on SIGTERM.
Prints one line per check and a closing "N passed, N failed" line; exits 1 when any check failed.
"""
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

LOGS = Path(sys.argv[1])
BUILD = Path(sys.argv[2])
INVENTORY = BUILD / "tools" / "orvelle-inventory"

# The log text that each fault phase must produce (the README's table and its time-out text), after
# the lead-in of the failed step.
LOOKUP = "Unable to start device lookup."
SERVICES = "Unable to fetch service information."
TIMED_OUT = "did not properly respond"
PHASE_TEXTS = {
    "mute-peer": (SERVICES, TIMED_OUT),
    "daemon-stopped-activatable": (LOOKUP, "The Bluetooth service is not running."),
    "daemon-stopped": (LOOKUP, "The Bluetooth service is not running."),
    "daemon-frozen": (LOOKUP, TIMED_OUT),
    "powered-off": (LOOKUP, "The Bluetooth adapter is powered off. Switch it on, for example with bluetoothctl power on."),
    "controllers-removed": (LOOKUP, "No Bluetooth adapter was found. Plug one in, or unblock it with rfkill."),
}

results = []


def check(name, passed, detail=""):
    results.append(bool(passed))
    print(f"{'PASS' if passed else 'FAIL'}: {name}" + (f" ({detail})" if detail and not passed else ""))


# --- The session file's string lists -------------------------------------------------------------

TOKEN = re.compile(r"'((?:[^']|'')*)'|#(\d+)|(\+)|(\))|(\S)")


def string_list(session_text, key):
    """The items of the string list KEY = ( ... ) of a session file, as bytes (code page text)."""
    start = session_text.index(key + " = (") + len(key) + 4
    items, current, joined = [], None, False
    for match in TOKEN.finditer(session_text, start):
        quoted, code, plus, close, other = match.groups()
        if close is not None:
            break
        if other is not None:
            raise ValueError(f"unexpected {other!r} in {key}")
        if plus:
            joined = True
            continue
        piece = quoted.replace("''", "'").encode("latin-1") if quoted is not None else bytes([int(code)])
        # Adjacent pieces belong to one item; a line break without "+" starts the next.
        gap = session_text[previous_end:match.start()] if current is not None else ""
        if current is not None and not joined and "\n" in gap:
            items.append(current)
            current = None
        current = (current or b"") + piece
        joined = False
        previous_end = match.end()
    if current is not None:
        items.append(current)
    return items


# --- SDP data elements ---------------------------------------------------------------------------

def encode_size(type_code, body):
    size = len(body)
    if size < 0x100:
        return bytes([type_code << 3 | 5, size]) + body
    if size < 0x10000:
        return bytes([type_code << 3 | 6]) + size.to_bytes(2, "big") + body
    return bytes([type_code << 3 | 7]) + size.to_bytes(4, "big") + body


INTEGER_TYPES = {"uint8": (1, 1), "uint16": (1, 2), "uint32": (1, 4), "uint64": (1, 8), "uint128": (1, 16),
                 "int8": (2, 1), "int16": (2, 2), "int32": (2, 4), "int64": (2, 8), "int128": (2, 16)}
SIZE_INDEX = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}


def encode_xml_element(element):
    """The data element encoding of one value of sdptool's XML, sizes in their shortest form."""
    tag, value = element.tag, element.get("value")
    if tag in INTEGER_TYPES:
        type_code, width = INTEGER_TYPES[tag]
        number = int(value, 16) if value.lower().startswith("0x") else int(value)
        return bytes([type_code << 3 | SIZE_INDEX[width]]) + (number & ((1 << 8 * width) - 1)).to_bytes(width, "big")
    if tag == "uuid":
        digits = value.replace("-", "")[2:] if value.startswith("0x") else value.replace("-", "")
        width = len(digits) // 2
        return bytes([3 << 3 | SIZE_INDEX[width]]) + bytes.fromhex(digits)
    if tag in ("text", "url"):
        body = bytes.fromhex(value) if element.get("encoding") == "hex" else value.encode("utf-8")
        return encode_size(4 if tag == "text" else 8, body)
    if tag == "boolean":
        return bytes([5 << 3, 1 if value == "true" else 0])
    if tag == "nil":
        return b"\x00"
    if tag in ("sequence", "alternate"):
        return encode_size(6 if tag == "sequence" else 7, b"".join(encode_xml_element(child) for child in element))
    raise ValueError(f"unknown sdptool element {tag}")


def encode_xml_record(record):
    body = b""
    for attribute in record.findall("attribute"):
        body += bytes([0x09]) + int(attribute.get("id"), 16).to_bytes(2, "big")
        body += encode_xml_element(attribute[0])
    return encode_size(6, body)


def record_handle(record):
    # A record starts with attribute 0x0000 (uint32): sequence header, 09 00 00, 0A, four bytes.
    header = 2 if record[0] & 7 == 5 else 3 if record[0] & 7 == 6 else 5
    assert record[header:header + 4] == b"\x09\x00\x00\x0a", record[:12].hex()
    return int.from_bytes(record[header + 4:header + 8], "big")


def uses_l2cap(record):
    return b"\x19\x01\x00" in record


# --- Checks --------------------------------------------------------------------------------------

def main():
    failures_in_guest = (LOGS / "guest.failures").read_text() if (LOGS / "guest.failures").exists() else ""
    check("the guest ran every phase without a failed wait", not failures_in_guest, failures_in_guest.strip())

    session_path = LOGS / "Orvelle.dat"
    check("the program saved its session", session_path.exists())
    if not session_path.exists():
        return
    session = session_path.read_text(encoding="latin-1")
    peer = (LOGS / "peer.address").read_text().strip()
    peer_text = f"({peer})"

    # The peer as btmgmt reads it from the peer's own controller.
    hci1 = (LOGS / "btmgmt-hci1.txt").read_text()
    peer_name = re.search(r"^\s*name (.*)$", hci1, re.M).group(1)
    peer_class = int(re.search(r"class (0x[0-9a-f]+)", hci1).group(1), 16)
    listed = json.loads(subprocess.run([INVENTORY, "list", session_path, "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    devices = {device["address"]: device for device in listed}
    device = devices.get(peer_text)
    check("the peer is in the inventory", device is not None, f"devices: {list(devices)}")
    if device:
        check("the peer's name", device["name"] == peer_name, f"{device['name']!r} != {peer_name!r}")
        # Computer major class 1, minor class 1: a desktop workstation.
        check("the peer's class", (peer_class >> 8 & 0x1F, peer_class >> 2 & 0x3F) == (1, 1) and
              device["class"] == "Desktop Computer", f"{device['class']} for 0x{peer_class:06x}")
        check("the peer's type", device["type"] == "dtWorkstation", device["type"])

    # The service records, byte for byte, against sdptool's reading of the same server.
    block = session[session.index(f"Address = '{peer_text}'"):]
    recorded = string_list(block, "RawSDPRecords.Strings")
    recorded_by_handle = {record_handle(record): record for record in recorded}
    browsed = re.findall(r"<record>.*?</record>", (LOGS / "sdptool-browse.xml").read_text(), re.S)
    expected = {}
    for text in browsed:
        record = ElementTree.fromstring(text)
        encoded = encode_xml_record(record)
        if uses_l2cap(encoded):
            expected[record_handle(encoded)] = encoded
    check("the peer's service records are those sdptool lists",
          sorted(recorded_by_handle) == sorted(expected) and len(recorded) == len(recorded_by_handle),
          f"program {sorted(map(hex, recorded_by_handle))}, sdptool {sorted(map(hex, expected))}")
    for handle, record in sorted(expected.items()):
        got = recorded_by_handle.get(handle)
        check(f"service record 0x{handle:08x} byte for byte", got == record,
              f"program {got.hex() if got else None}, sdptool {record.hex()}")
    for name in ("Serial Port", "Dial-Up Networking", "OBEX Object Push"):
        check(f"the peer offers {name}", device is not None and name in device["services"])

    # The log: no error but the faults' own texts, and each fault's text after its lead-in.
    log = string_list(session, "Log.Strings")
    log_text = [line.decode("latin-1") for line in log]
    # Each phase's own stretch of the trace, from the offsets at which the guest started them.
    trace = (LOGS / "trace.log").read_bytes().decode("latin-1")
    marks = [line.split() for line in (LOGS / "phases").read_text().splitlines()]
    phases = [name for name, _ in marks]
    for (phase, start), (_, end) in zip(marks, marks[1:] + [("end", len(trace))]):
        if phase in PHASE_TEXTS:
            lead_in, text = PHASE_TEXTS[phase]
            stretch = trace[int(start):int(end)]
            check(f"{phase}: the trace shows {lead_in!r} with {text!r}",
                  re.search(re.escape(f"ERROR: {lead_in}") + r"\s+Error: [^\n]*" + re.escape(text), stretch))
            check(f"{phase}: the log shows it", any(f": {lead_in}" in line and text in line for line in log_text))
    allowed = [PHASE_TEXTS[phase][1] for phase in phases if phase in PHASE_TEXTS]
    unexpected = [line for line in log_text if "Unable" in line or "rror" in line
                  if not any(text in line for text in allowed)]
    check("no other error in the log", not unexpected, "; ".join(unexpected))

    # Exit on SIGTERM within a few seconds, with status 0.
    exit_line = (LOGS / "program.exit").read_text().split()
    status, seconds = int(exit_line[1]), int(exit_line[3])
    check("the program exits 0 on SIGTERM within 5 s", status == 0 and seconds <= 5, " ".join(exit_line))

    # The radio information window against btmgmt and hciconfig.
    radios = re.split(r"^radio \d+\n", (LOGS / "radio-info.txt").read_text(), flags=re.M)[1:]
    hciconfig = (LOGS / "hciconfig.txt").read_text()
    for index, radio in enumerate(radios):
        shown = dict(line.split("=", 1) for line in radio.splitlines() if "=" in line)
        info = (LOGS / f"btmgmt-hci{index}.txt").read_text()
        section = hciconfig.split(f"hci{index}:")[1].split("\nhci")[0]
        # A controller that is down answers no command: maker and version are then unknown.
        running = "UP RUNNING" in section
        settings = re.search(r"current settings: (.*)", info).group(1).split()
        facts = {
            "Address": re.search(r"addr (\S+)", info).group(1),
            "Name": re.search(r"^\s*name (.*)$", info, re.M).group(1),
            "ManufacturerId": re.search(r"Manufacturer: .* \((\d+)\)", section).group(1) if running else "65534",
            "Version": str(int(re.search(r"Subversion: (0x[0-9a-f]+)", section).group(1), 16)) if running else "0",
            "Discoverable": "Yes" if "discoverable" in settings else "No",
            "Connectable": "Yes" if "connectable" in settings else "No",
        }
        for label, value in facts.items():
            check(f"radio hci{index}: {label}", shown.get(label) == value, f"shown {shown.get(label)!r}, read {value!r}")


main()
passed = sum(results)
print(f"realstack: {passed} passed, {len(results) - passed} failed")
sys.exit(0 if all(results) else 1)
