#!/usr/bin/env python3
"""Writes Programs/DemoNMEA.txt: the demo receiver's recording, a walk of two minutes around a
rectangle of about 40 m by 25 m at one epoch a second (ZDA, GGA, GSA, three GSV, RMC and VTG),
RTK fixed with a few float epochs at each corner. Run it again after changing the walk."""
import math
import os

LAT0, LON0, ALT, SEP = 49.274166, -123.185333, 35.2, -17.4
CORNERS = [(0.0, 0.0), (40.0, 0.0), (40.0, 25.0), (0.0, 25.0)]  # east, north in metres
SPEED = 1.2  # m/s
SATS = [(2, 56, 323), (4, 41, 24), (5, 15, 318), (9, 15, 254), (10, 43, 192), (12, 31, 317),
        (13, 6, 81), (17, 31, 85), (24, 2, 246), (28, 14, 150), (29, 57, 214)]
USED = [2, 4, 5, 9, 10, 12, 17, 28, 29]


def sentence(body):
    x = 0
    for c in body:
        x ^= ord(c)
    return "$%s*%02X\r\n" % (body, x)


def nmea_angle(value, positive, negative):
    hemi = positive if value >= 0 else negative
    value = abs(value)
    deg = int(value)
    minutes = (value - deg) * 60.0
    width = 2 if positive == "N" else 3
    return "%0*d%010.7f" % (width, deg, minutes), hemi


def walk(seconds):
    perimeter = [(CORNERS[i], CORNERS[(i + 1) % 4]) for i in range(4)]
    lengths = [math.dist(a, b) for a, b in perimeter]
    total = sum(lengths)
    for t in range(seconds):
        s = (t * SPEED) % total
        for (a, b), length in zip(perimeter, lengths):
            if s <= length:
                f = s / length
                e, n = a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])
                course = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360.0
                corner = s < 3.0
                yield t, e, n, course, corner
                break
            s -= length


def main():
    out = []
    for t, e, n, course, corner in walk(120):
        lat = LAT0 + n / 111_200.0
        lon = LON0 + e / (111_200.0 * math.cos(math.radians(LAT0)))
        hh, mm, ss = 12, 30 + (t // 60), t % 60
        tod = "%02d%02d%02d.00" % (hh, mm, ss)
        la, ns = nmea_angle(lat, "N", "S")
        lo, ew = nmea_angle(lon, "E", "W")
        quality = 5 if corner else 4
        out.append(sentence("GPZDA,%s,05,03,2024,00,00" % tod))
        out.append(sentence("GPGGA,%s,%s,%s,%s,%s,%d,09,0.9,%.3f,M,%.1f,M,1.0,0042" %
                            (tod, la, ns, lo, ew, quality, ALT + 0.01 * math.sin(t / 7.0), SEP)))
        out.append(sentence("GPGSA,A,3,%s,1.6,0.9,1.3" % ",".join("%02d" % p for p in USED + [0] * 3)
                            .replace(",00", ",")))
        for i in range(3):
            group = SATS[i * 4:(i + 1) * 4]
            fields = ",".join("%02d,%02d,%03d,%02d" % (p, el, az, 30 + (p * 7 + t) % 20) for p, el, az in group)
            out.append(sentence("GPGSV,3,%d,%02d,%s" % (i + 1, len(SATS), fields)))
        knots = SPEED / 0.5144444444444445
        out.append(sentence("GPRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,050324,,,R" % (tod, la, ns, lo, ew, knots, course)))
        out.append(sentence("GPVTG,%.1f,T,,M,%.2f,N,%.2f,K,R" % (course, knots, SPEED * 3.6)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Programs", "DemoNMEA.txt")
    with open(path, "w", newline="") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
