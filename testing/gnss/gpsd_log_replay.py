#!/usr/bin/python3
"""Replays a receiver log on a pseudo-terminal with gpsd's own replay library (the one gpsfake
feeds its pseudo-terminals with), without a gpsd daemon.

    gpsd_log_replay.py LOG SPEED DELAY FLAG [crlf]

Prints the pseudo-terminal's device path and cycles the log, DELAY seconds a packet, as gpsfake
does, until the file FLAG exists (the reader has connected); then writes every packet of the
log once more from its start, prints "done" and keeps the terminal open until FLAG is removed
(at most 60 s). With "crlf" every text line ends in CR LF, as NMEA 0183 puts sentences on the
wire (most captures of gpsd's suite kept only the LF). Exit status 3 when the library is not
installed.
"""
import os
import sys
import time

try:
    import gps.fake
except ImportError:
    print("gps.fake missing", flush=True)
    sys.exit(3)


def main():
    log, speed, delay, flag = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    load = gps.fake.TestLoad(log)
    load.delay = delay
    if len(sys.argv) > 5 and sys.argv[5] == "crlf" and load.textual:
        load.sentences = [line.rstrip(b"\r\n") + b"\r\n" for line in load.sentences]
    terminal = gps.fake.FakePTY(load, speed=speed)
    print(terminal.byname, flush=True)
    deadline = time.time() + 30
    while not os.path.exists(flag):
        if time.time() > deadline:
            sys.exit(2)
        terminal.feed()
    terminal.index = 0
    for _ in range(len(load.sentences)):
        terminal.feed()
    terminal.drain()
    print("done", flush=True)
    deadline = time.time() + 60
    while os.path.exists(flag) and time.time() < deadline:
        time.sleep(0.02)


if __name__ == "__main__":
    main()
