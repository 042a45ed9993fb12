#!/usr/bin/env python3
"""A peer that is in range but never answers a connection: takes an emulated controller through the
HCI user channel (the kernel and the daemon then leave it alone), gives it a name and a class, turns
on inquiry and page scan, and then lets every connection request go unanswered until it is stopped.

    mute_peer.py INDEX NAME CLASS

Prints "ready" once the controller scans, and one line per connection request it ignores.
"""
import ctypes
import os
import socket
import struct
import sys

AF_BLUETOOTH = 31
BTPROTO_HCI = 1
HCI_CHANNEL_USER = 1
COMMAND_PACKET, EVENT_PACKET = 0x01, 0x04
COMMAND_COMPLETE, COMMAND_STATUS, CONNECTION_REQUEST = 0x0E, 0x0F, 0x04


def command(hci, ogf, ocf, parameters=b""):
    """Sends one HCI command and waits for its completion; fails on a non-zero status."""
    opcode = ogf << 10 | ocf
    os.write(hci, struct.pack("<BHB", COMMAND_PACKET, opcode, len(parameters)) + parameters)
    while True:
        packet = os.read(hci, 1024)
        if packet[0] != EVENT_PACKET:
            continue
        if packet[1] == COMMAND_COMPLETE and struct.unpack_from("<H", packet, 4)[0] == opcode:
            status = packet[6]
            break
        if packet[1] == COMMAND_STATUS and struct.unpack_from("<H", packet, 5)[0] == opcode:
            status = packet[3]
            break
    if status != 0:
        sys.exit(f"mute_peer: command 0x{opcode:04x} failed with status 0x{status:02x}")


def main():
    index, name, device_class = int(sys.argv[1]), sys.argv[2].encode(), int(sys.argv[3], 0)
    hci_socket = socket.socket(AF_BLUETOOTH, socket.SOCK_RAW | socket.SOCK_CLOEXEC, BTPROTO_HCI)
    address = struct.pack("<HHH", AF_BLUETOOTH, index, HCI_CHANNEL_USER)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.bind(hci_socket.fileno(), address, len(address)) != 0:
        sys.exit(f"mute_peer: cannot take hci{index}: {os.strerror(ctypes.get_errno())}")
    hci = hci_socket.fileno()
    command(hci, 0x03, 0x0003)  # Reset
    command(hci, 0x03, 0x0013, name.ljust(248, b"\0"))  # Write Local Name
    command(hci, 0x03, 0x0024, device_class.to_bytes(3, "little"))  # Write Class of Device
    command(hci, 0x03, 0x001A, b"\x03")  # Write Scan Enable: inquiry and page scan
    print("ready", flush=True)
    while True:
        packet = os.read(hci, 1024)
        if packet[:2] == bytes([EVENT_PACKET, CONNECTION_REQUEST]):
            print("connection request ignored", flush=True)


main()
