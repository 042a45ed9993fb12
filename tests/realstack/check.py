#!/usr/bin/env python3
"""Checks, from the host, what the guest of scripts/realstack brought back.

The program's session files (read through orvelle-inventory and, for the raw service records and the
Low Energy properties, parsed here) against independent readings of the same stack: btmgmt and
hciconfig for the radios, sdptool for the peer's service records, the advertising data the guest
gave the peer and the tag; what the main window showed; the program's log lines for every fault
phase; its exit on SIGTERM; and a pass over BR/EDR alone that must look as before Low Energy.
Prints one line per check and a closing "N passed, N failed" line; exits 1 when any check failed.
"""
import ctypes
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

# What the guest's advertisements carry (tests/realstack/guest.sh): the peer a sports watch's
# appearance, data of company 0x05F1 and the Battery Service; the tag, with a private address, a
# generic tag's appearance and the same service.
PEER_APPEARANCE = 0x00C1
COMPANY = 0x05F1
PEER_MAKER_DATA = bytes([0x01, 0x02, 0x03, 0x04])
BATTERY_SERVICE = "{0000180F-0000-1000-8000-00805F9B34FB}"
TAG_NAME = "Realstack Tag"
# The Bluetooth SIG's names of those values.
TAG_APPEARANCE_TEXT = "Tag"
BATTERY_SERVICE_TEXT = "Battery"
REGISTRY_UUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}")
# The properties that only a device seen over Low Energy has in the session file.
LE_PROPERTIES = ("Transports", "AddressType", "TxPower", "Appearance", "ManufacturerData.Strings",
                 "ServiceUUIDs.Strings")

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

# --- The session file's device records ------------------------------------------------------------

def device_block(session_text, address_text):
    """The text of the record of the device at ADDRESS_TEXT, from its Address line to its end; None when
    the session has none."""
    start = session_text.find(f"Address = '{address_text}'")
    if start < 0:
        return None
    end = re.compile(r"^\s*end$", re.M).search(session_text, start)
    return session_text[start:end.start() if end else len(session_text)]


def property_value(block, name):
    """The value text of the one-line property NAME of a record, None when it is left out."""
    match = re.search(rf"^\s*{re.escape(name)} = (.*)$", block, re.M)
    return match.group(1).strip() if match else None


def company_name(identifier):
    """The company's name as BlueZ's libbluetooth gives it."""
    library = ctypes.CDLL("libbluetooth.so.3")
    library.bt_compidtostr.restype = ctypes.c_char_p
    return library.bt_compidtostr(identifier).decode()


# --- What the main window showed ------------------------------------------------------------------

def window_rows(text):
    """The device list's rows that realstack_device_list printed, each a dictionary of column title to
    cell text, and its filter tree as (category, node text) pairs."""
    rows, filters = [], []
    for line in text.splitlines():
        if re.fullmatch(r"row \d+", line):
            rows.append({})
        elif line.startswith("filter "):
            filters.append(tuple(line[len("filter "):].split("=", 1)))
        elif "=" in line and rows:
            title, cell = line.split("=", 1)
            rows[-1][title] = cell
    return rows, filters


def is_resolvable_private(address):
    """A random address whose two top bits are 01."""
    return int(address.strip("()").split(":")[0], 16) >> 6 == 0b01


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

def check_classic_peer(label, session_path, peer_text, browsed_name):
    """The peer as BR/EDR shows it, in the session at SESSION_PATH: name, class and type against
    btmgmt's reading of its controller, its service records byte for byte against sdptool's reading
    BROWSED_NAME."""
    hci1 = (LOGS / "btmgmt-hci1.txt").read_text()
    peer_name = re.search(r"^\s*name (.*)$", hci1, re.M).group(1)
    peer_class = int(re.search(r"class (0x[0-9a-f]+)", hci1).group(1), 16)
    listed = json.loads(subprocess.run([INVENTORY, "list", session_path, "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    devices = {device["address"]: device for device in listed}
    device = devices.get(peer_text)
    check(f"{label}: the peer is in the inventory", device is not None, f"devices: {list(devices)}")
    if device:
        check(f"{label}: the peer's name", device["name"] == peer_name, f"{device['name']!r} != {peer_name!r}")
        # Computer major class 1, minor class 1: a desktop workstation.
        check(f"{label}: the peer's class", (peer_class >> 8 & 0x1F, peer_class >> 2 & 0x3F) == (1, 1) and
              device["class"] == "Desktop Computer", f"{device['class']} for 0x{peer_class:06x}")
        check(f"{label}: the peer's type", device["type"] == "dtWorkstation", device["type"])

    # The service records, byte for byte, against sdptool's reading of the same server.
    session = session_path.read_text(encoding="latin-1")
    block = device_block(session, peer_text) or ""
    recorded = string_list(block, "RawSDPRecords.Strings") if "RawSDPRecords.Strings" in block else []
    recorded_by_handle = {record_handle(record): record for record in recorded}
    reading = LOGS / browsed_name
    browsed = re.findall(r"<record>.*?</record>", reading.read_text() if reading.exists() else "", re.S)
    expected = {}
    for text in browsed:
        record = ElementTree.fromstring(text)
        encoded = encode_xml_record(record)
        if uses_l2cap(encoded):
            expected[record_handle(encoded)] = encoded
    check(f"{label}: the peer's service records are those sdptool lists",
          expected and sorted(recorded_by_handle) == sorted(expected) and len(recorded) == len(recorded_by_handle),
          f"program {sorted(map(hex, recorded_by_handle))}, sdptool {sorted(map(hex, expected))}")
    for handle, record in sorted(expected.items()):
        got = recorded_by_handle.get(handle)
        check(f"{label}: service record 0x{handle:08x} byte for byte", got == record,
              f"program {got.hex() if got else None}, sdptool {record.hex()}")
    for name in ("Serial Port", "Dial-Up Networking", "OBEX Object Push"):
        check(f"{label}: the peer offers {name}", device is not None and name in device["services"])


def check_le_peer(session, peer_text):
    """The peer's Low Energy properties in the session: what its advertisement carries."""
    block = device_block(session, peer_text) or ""
    check("le: the peer was seen over both transports", property_value(block, "Transports") == "[ltBREDR, ltLE]",
          property_value(block, "Transports"))
    # A public address is the construction value, left out.
    check("le: the peer's address type is public", property_value(block, "AddressType") is None,
          property_value(block, "AddressType"))
    check(f"le: the peer's appearance is 0x{PEER_APPEARANCE:04X}",
          property_value(block, "Appearance") == str(PEER_APPEARANCE), property_value(block, "Appearance"))
    maker = string_list(block, "ManufacturerData.Strings") if "ManufacturerData.Strings" in block else []
    check("le: the peer's manufacturer data", maker == [COMPANY.to_bytes(2, "little") + PEER_MAKER_DATA],
          [entry.hex() for entry in maker])
    # The daemon adds the UUIDs of the peer's extended inquiry response to those it advertises.
    services = string_list(block, "ServiceUUIDs.Strings") if "ServiceUUIDs.Strings" in block else []
    check("le: the peer's service UUIDs", BATTERY_SERVICE.encode() in services and
          all(REGISTRY_UUID.fullmatch(uuid.decode("latin-1")) for uuid in services), services)
    # The inquiry response carries the peer's transmit power level, which hciconfig reads.
    level = re.search(r"level: (-?\d+)", (LOGS / "peer-inqtpl.txt").read_text())
    check("le: the peer's TX power", level and property_value(block, "TxPower") == level.group(1),
          f"{property_value(block, 'TxPower')} for {level.group(1) if level else None}")


def check_window(peer_text):
    """What the main window showed while both advertised: the peer with its advertisement's data, and
    the tag as a private device, with the data it advertises."""
    text = (LOGS / "device-list.txt").read_text() if (LOGS / "device-list.txt").exists() else ""
    rows, filters = window_rows(text)
    peer = next((row for row in rows if peer_text in row.get("Name", "")), None)
    tag = next((row for row in rows if TAG_NAME in row.get("Name", "")), None)
    check("window: the peer is shown", peer is not None, f"{len(rows)} rows")
    check("window: the tag is shown", tag is not None, f"{len(rows)} rows")
    maker = company_name(COMPANY)
    if peer:
        # The class of device wins over the appearance.
        check("window: the peer's type and flags", "Desktop" in peer.get("Type/Flags", "") and
              re.search(r"\bLE\b", peer.get("Type/Flags", "")), peer.get("Type/Flags"))
        signal = peer.get("Signal/Maker", "")
        check("window: the peer's signal and maker", re.search(r"-\d+ dBm", signal) and maker in signal, signal)
    tag_address = ""
    if tag:
        tag_address = re.search(r"\([0-9A-F:]{17}\)", tag["Name"]).group(0)
        check("window: the tag's address is resolvable private", is_resolvable_private(tag_address), tag_address)
        flags = tag.get("Type/Flags", "")
        check("window: the tag's type (its appearance) and flags", TAG_APPEARANCE_TEXT in flags and
              "Private" in flags and re.search(r"\bLE\b", flags), flags)
        # The emulated controllers report no signal strength over LE (127, not available).
        check("window: the tag shows no made-up signal", "127" not in tag.get("Signal/Maker", ""),
              tag.get("Signal/Maker"))
    check("window: the filter tree counts the advertised service",
          any(category.startswith("Service") and BATTERY_SERVICE_TEXT in node for category, node in filters),
          filters)
    check("window: the filter tree lists the maker", any(maker in node for _, node in filters), filters)
    return tag_address


def check_private_left_out(label, session, log_text, tag_address):
    """The tag is in no session file, and every device announced as new is one the file keeps (a
    private address may have changed during the run)."""
    check(f"{label}: the tag is not saved", TAG_NAME not in session and
          (not tag_address or tag_address not in session))
    announced = [match.group(1) for line in log_text for match in [re.search(r"Found new device: (\S+)", line)]
                 if match]
    unsaved = [address for address in announced if device_block(session, address) is None]
    check(f"{label}: only saved devices are announced", not unsaved, ", ".join(unsaved))


def check_log(label, log_text, allowed):
    unexpected = [line for line in log_text if "Unable" in line or "rror" in line
                  if not any(text in line for text in allowed)]
    check(f"{label}: no other error in the log", not unexpected, "; ".join(unexpected))


def check_exit(label, name):
    """Exit on SIGTERM within a few seconds, with status 0."""
    path = LOGS / name
    exit_line = path.read_text().split() if path.exists() else ["status", "-1", "seconds", "-1"]
    status, seconds = int(exit_line[1]), int(exit_line[3])
    check(f"{label}: the program exits 0 on SIGTERM within 5 s", status == 0 and 0 <= seconds <= 5,
          " ".join(exit_line))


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
    check_classic_peer("auto", session_path, peer_text, "sdptool-browse.xml")
    check_le_peer(session, peer_text)
    # The mute peer answers inquiries only: a classic device, recorded as before Low Energy.
    mute = re.search(r"addr (\S+)", (LOGS / "btmgmt-hci2.txt").read_text()).group(1)
    mute_block = device_block(session, f"({mute})") or ""
    found = [name for name in LE_PROPERTIES if property_value(mute_block, name) is not None or
             f"{name} = (" in mute_block]
    check("le: the mute peer has no Low Energy property", mute_block and not found, ", ".join(found))
    tag_address = check_window(peer_text)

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
    check_log("auto", log_text, [PHASE_TEXTS[phase][1] for phase in phases if phase in PHASE_TEXTS])
    check_exit("auto", "program.exit")
    # The program heard the tag (whose private address may have changed since the window saw it) while
    # it advertised, and kept it out of the file and the log.
    scan_end = next((int(start) for name, start in marks if name == "terminate"), len(trace))
    private = {address for address in re.findall(r"Saw device (\S+)", trace[:scan_end])
               if is_resolvable_private(address)}
    check("le: the program saw the tag", private, "no resolvable private address in the trace")
    check_private_left_out("auto", session, log_text, tag_address)
    window_path = LOGS / "Window.dat"
    if window_path.exists():
        window_session = window_path.read_text(encoding="latin-1")
        window_log = [line.decode("latin-1") for line in string_list(window_session, "Log.Strings")]
        check_private_left_out("window", window_session, window_log, tag_address)
        check_log("window", window_log, [])
    else:
        check("window: the main window saved its session", False)

    # Over BR/EDR alone: the peer as before, no record with a Low Energy property, no advertiser.
    bredr_path = LOGS / "Orvelle-bredr.dat"
    check("bredr: the program saved its session", bredr_path.exists())
    if bredr_path.exists():
        bredr = bredr_path.read_text(encoding="latin-1")
        check_classic_peer("bredr", bredr_path, peer_text, "sdptool-browse-bredr.xml")
        found = [name for name in LE_PROPERTIES if re.search(rf"^\s*{re.escape(name)} = ", bredr, re.M)]
        check("bredr: no record has a Low Energy property", not found, ", ".join(found))
        bredr_log = [line.decode("latin-1") for line in string_list(bredr, "Log.Strings")]
        check_log("bredr", bredr_log, [])
        check_private_left_out("bredr", bredr, bredr_log, tag_address)
    bredr_start = next((int(start) for name, start in marks if name == "bredr"), len(trace))
    heard = set(re.findall(r"Saw device (\S+)", trace[bredr_start:]))
    check("bredr: the program heard the peer alone", heard == {peer_text}, ", ".join(sorted(heard)))
    check_exit("bredr", "program-bredr.exit")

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
