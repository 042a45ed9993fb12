#!/usr/bin/env python3
# Writes the seed corpus of fuzz_bluez_properties into fuzz/corpus/bluez_properties/: D-Bus message
# bodies in the target's input form (signature, NUL, then the values), shaped as the daemon sends them.
import pathlib
import struct

SIZES = {"y": "<B", "b": "<B", "n": "<h", "q": "<H", "i": "<i", "u": "<I", "x": "<q", "t": "<Q", "d": "<d"}


def text(value):
    data = value.encode()
    return bytes([len(data)]) + data


def encode(signature, value):
    """The bytes of VALUE of the single complete type SIGNATURE."""
    kind = signature[0]
    if kind in SIZES:
        return struct.pack(SIZES[kind], value)
    if kind in "sog":
        return text(value)
    if kind == "v":
        inner, inner_value = value
        return text(inner) + encode(inner, inner_value)
    if kind == "a":
        element = signature[1:]
        items = list(value.items()) if element.startswith("{") else value
        return bytes([len(items)]) + b"".join(encode(element, item) for item in items)
    if kind == "{":
        key_type, value_type = signature[1], signature[2:-1]
        return encode(key_type, value[0]) + encode(value_type, value[1])
    raise ValueError(signature)


def seed(signature, *values):
    types = split(signature)
    return signature.encode() + b"\0" + b"".join(encode(t, v) for t, v in zip(types, values))


def split(signature):
    types, at = [], 0
    while at < len(signature):
        end = at + length(signature[at:])
        types.append(signature[at:end])
        at = end
    return types


def length(signature):
    kind = signature[0]
    if kind == "a":
        return 1 + length(signature[1:])
    if kind in "({":
        close, at = ")" if kind == "(" else "}", 1
        while signature[at] != close:
            at += length(signature[at:])
        return at + 1
    return 1


ADAPTER = {"Address": ("s", "00:1A:7D:DA:71:13"), "Name": ("s", "lab"), "Alias": ("s", "Lab computer"),
           "Class": ("u", 0x10C), "Powered": ("b", 1), "Discoverable": ("b", 0)}
DEVICE = {"Address": ("s", "00:0A:3A:54:12:34"), "Name": ("s", "Caf\u00e9 phone"), "Class": ("u", 0x5A020C),
          "RSSI": ("n", -60), "Adapter": ("o", "/org/bluez/hci0")}
ODD_DEVICE = {"Address": ("u", 5), "Class": ("s", "not a number"), "RSSI": ("i", -60), "Powered": ("y", 1),
              "UUIDs": ("as", ["0000110b-0000-1000-8000-00805f9b34fb"])}
# What a Low Energy advertiser holds: its address type, power levels, appearance and the advertised
# data, with manufacturer data entries of the documented (ay) and of another type.
LE_DEVICE = {"Address": ("s", "C1:A2:B3:C4:D5:E6"), "AddressType": ("s", "random"), "Name": ("s", "Watch"),
             "RSSI": ("n", -58), "TxPower": ("n", -4), "Appearance": ("q", 0x00C2),
             "ManufacturerData": ("a{qv}", {0x004C: ("ay", [0x02, 0x15, 0x00]), 0x0075: ("s", "odd")}),
             "UUIDs": ("as", ["0000180d-0000-1000-8000-00805f9b34fb", "not a uuid"]),
             "AdvertisingFlags": ("ay", [0x06]),
             "ServiceData": ("a{sv}", {"0000fd6f-0000-1000-8000-00805f9b34fb": ("ay", [0x01])}),
             "AdvertisingData": ("a{yv}", {0xFF: ("ay", [0x4C, 0x00])})}

seeds = {
    "managed-objects": seed("a{oa{sa{sv}}}", {
        "/org/bluez": {"org.bluez.AgentManager1": {}},
        "/org/bluez/hci0": {"org.bluez.Adapter1": ADAPTER, "org.freedesktop.DBus.Properties": {}},
        "/org/bluez/hci0/dev_00_0A_3A_54_12_34": {"org.bluez.Device1": DEVICE}}),
    "interfaces-added": seed("oa{sa{sv}}", "/org/bluez/hci0/dev_00_0A_3A_54_12_34",
                             {"org.bluez.Device1": DEVICE}),
    "properties-changed": seed("sa{sv}as", "org.bluez.Device1", {"RSSI": ("n", -50), "Name": ("s", "New")},
                               ["Alias"]),
    "types-not-documented": seed("oa{sa{sv}}", "/org/bluez/hci0/dev_00_0A_3A_54_12_35",
                                 {"org.bluez.Device1": ODD_DEVICE}),
    "nested-variant": seed("sa{sv}", "org.bluez.Adapter1", {"Powered": ("v", ("b", 1))}),
    "wrong-shape": seed("a{sv}", {"Address": ("s", "00:1A:7D:DA:71:13")}),
    "le-device-added": seed("oa{sa{sv}}", "/org/bluez/hci0/dev_C1_A2_B3_C4_D5_E6", {"org.bluez.Device1": LE_DEVICE}),
    "le-advertisement-changed": seed("sa{sv}as", "org.bluez.Device1", {
        "RSSI": ("n", -61), "ManufacturerData": ("a{qv}", {0x004C: ("ay", [0x10, 0x05, 0x01])})}, []),
}

folder = pathlib.Path(__file__).resolve().parent / "bluez_properties"
folder.mkdir(exist_ok=True)
for name, data in seeds.items():
    (folder / name).write_bytes(data)
