#!/usr/bin/env python3
"""Writes GSOF report packets and the values they carry, from the public GSOF record layouts,
apart from the program's own decoder: <out>/<set>.bin holds type-0x40 packets (STX, status,
type, length, data, sum, ETX) with the report cut into pages, <out>/<set>.txt one "name value"
line per expected field. Sets: "receiver" (records 1, 2, 6, 8, 9, 11, 12, 14) and "board"
(records 1, 2, 6, 8, 9, 11, 12, 34, 35).

Usage: gsof_fixture.py OUTDIR
"""
import math
import struct
import sys


def record(rtype, body):
    return struct.pack(">BB", rtype, len(body)) + body


def packet(data, status=0):
    head = struct.pack(">BBBB", 2, status, 0x40, len(data)) + data
    return head + struct.pack(">BB", sum(head[1:]) & 0xFF, 3)


def pages(report, size, transmission):
    chunks = [report[i:i + size] for i in range(0, len(report), size)] or [b""]
    last = len(chunks) - 1
    return b"".join(packet(struct.pack(">BBB", transmission, i, last) + c) for i, c in enumerate(chunks))


def build(kind):
    v = {}
    week, tow_ms, svs = 2150, 302400500, 14
    # 1 position time: GPS ms of week (U32), week (U16), SVs used, flags 1, flags 2, init number
    r = record(1, struct.pack(">IHBBBB", tow_ms, week, svs, 0x01, 0x07, 0))
    v["week"], v["seconds"], v["used"], v["solution"] = week, tow_ms // 1000, svs, 0x8000
    # 2 lat, long, height: doubles, radians and metres (WGS-84)
    lat, lon, h = math.radians(-33.8688197), math.radians(151.2092955), 58.123
    r += record(2, struct.pack(">ddd", lat, lon, h))
    v["latitude"], v["longitude"], v["height"] = math.degrees(lat), math.degrees(lon), h
    # 6 ECEF delta: doubles
    r += record(6, struct.pack(">ddd", 1204.25, -3301.5, 812.125))
    v["dx"], v["dy"], v["dz"] = 1204.25, -3301.5, 812.125
    # 8 velocity: flags, horizontal speed (float m/s), heading (float rad), vertical velocity
    r += record(8, struct.pack(">Bfff", 1, 1.25, math.radians(271.5), 0.0))
    v["speed"], v["course"] = struct.unpack(">f", struct.pack(">f", 1.25))[0], \
        math.degrees(struct.unpack(">f", struct.pack(">f", math.radians(271.5)))[0])
    # 9 DOP: PDOP, HDOP, VDOP, TDOP floats
    r += record(9, struct.pack(">ffff", 1.75, 0.875, 1.5, 1.0))
    v["pdop"], v["hdop"], v["vdop"] = 1.75, 0.875, 1.5
    # 11 position VCV: position RMS, xx, xy, xz, yy, yz, zz (floats), unit variance, epochs
    r += record(11, struct.pack(">ffffffffH", 0.5, 0.25, 0.0625, -0.125, 0.375, 0.03125, 0.75, 1.0, 1))
    v["cxx"], v["cxy"], v["cxz"], v["cyy"], v["cyz"], v["czz"] = 0.25, 0.0625, -0.125, 0.375, 0.03125, 0.75
    # 12 position sigma: RMS, sigma east, sigma north, covariance east-north, sigma up,
    # semi-major, semi-minor, orientation, unit variance (floats), epochs
    r += record(12, struct.pack(">fffffffffH", 0.5, 0.0125, 0.025, 0.0, 0.0375, 0.03, 0.01, 12.0, 1.0, 1))
    v["sigmaEast"], v["sigmaNorth"], v["sigmaUp"] = 0.0125, 0.025, 0.0375
    if kind == "receiver":
        # 14 SV detailed info: count, then PRN, flags 1, flags 2, elevation, azimuth (U16), SNR L1, SNR L2
        sats = [(3, 0x47, 0, 61, 245, 176, 160), (17, 0x07, 0, 12, 31, 120, 100)]
        body = struct.pack(">B", len(sats))
        for s in sats:
            body += struct.pack(">BBBbHBB", *s)
        r += record(14, body)
    else:
        # 34 all SV detail: count, then PRN, system, flags 1, flags 2, elevation, azimuth (U16),
        # SNR L1, L2, L5 (quarters of a dB-Hz)
        sats = [(3, 0, 0x47, 0, 61, 245, 176, 160, 0), (5, 2, 0x07, 0, 12, 31, 120, 100, 0),
                (133, 1, 0x01, 0, 30, 200, 140, 0, 0)]
        body = struct.pack(">B", len(sats))
        for s in sats:
            body += struct.pack(">BBBBbHBBB", *s)
        r += record(34, body)
        # 35 base position and quality: flags (bit 3 valid), name (8), base id (U16), lat, lon
        # (radians), height (doubles)
        blat, blon = math.radians(-33.86), math.radians(151.2)
        r += record(35, struct.pack(">B8sHddd", 0x08, b"SYDN0001", 4711, blat, blon, 44.5))
        v["station"], v["refLatitude"], v["refLongitude"], v["refHeight"] = 4711, math.degrees(blat), \
            math.degrees(blon), 44.5
    v["satellites"] = len(sats)
    v["sat0prn"], v["sat0used"], v["sat0elevation"], v["sat0azimuth"], v["sat0signal"] = 3, 1, 61, 245, 44.0
    v["sat1used"] = 0
    # Position last, as the output set streams it: it publishes the whole report.
    pos = r.index(record(2, struct.pack(">ddd", lat, lon, h)))
    report = r[:pos] + r[pos + 26:] + r[pos:pos + 26]
    return pages(report, 96, 7), v


def main():
    out = sys.argv[1]
    for kind in ("receiver", "board"):
        data, values = build(kind)
        with open(f"{out}/{kind}.bin", "wb") as f:
            f.write(data)
        with open(f"{out}/{kind}.txt", "w") as f:
            for k, val in values.items():
                f.write(f"{k} {val!r}\n")


if __name__ == "__main__":
    main()
