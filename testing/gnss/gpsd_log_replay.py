#!/usr/bin/python3
"""Replays a receiver log on a pseudo-terminal with gpsd's own replay library (the one gpsfake
feeds its pseudo-terminals with), without a gpsd daemon.

    gpsd_log_replay.py LOG SPEED DELAY FLAG [crlf] [paced]

Prints the pseudo-terminal's device path and cycles the log, DELAY seconds a packet, as gpsfake
does, until the file FLAG exists (the reader has connected); then writes every packet of the
log once more from its start, prints "done" and keeps the terminal open until FLAG is removed
(at most 60 s). With "crlf" every text line ends in CR LF, as NMEA 0183 puts sentences on the
wire (most captures of gpsd's suite kept only the LF). With "paced", the reader sets the pace of
that last pass: FLAG holds the number of packets it has taken in (-1 before the pass). The
script writes a line "#" (no sentence) and prints "start BYTES" before the pass, and after
packet N (from 1) the line "#" again and "fed N BYTES" (BYTES: all it has written to the
terminal so far); it starts the pass once FLAG holds 0 and writes packet N + 1 once FLAG holds
N. A reader that has taken in those bytes has handled the packet before the "#". Exit status 3
when the library is not installed.
"""
import os
import sys
import time

try:
    import gps.fake
except ImportError:
    print("gps.fake missing", flush=True)
    sys.exit(3)


def taken(flag):
    """The number of packets the reader says it has taken in."""
    try:
        with open(flag) as f:
            return int(f.read().strip() or -1)
    except (OSError, ValueError):
        return -1


def main():
    log, speed, delay, flag = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    load = gps.fake.TestLoad(log)
    load.delay = delay
    options = sys.argv[5:]
    paced = "paced" in options
    if "crlf" in options and load.textual:
        load.sentences = [line.rstrip(b"\r\n") + b"\r\n" for line in load.sentences]
    terminal = gps.fake.FakePTY(load, speed=speed)
    written = [0]
    write = terminal.write

    def counted(line):
        write(line)
        written[0] += len(line)

    terminal.write = counted

    def handed(what, n):
        """The marker line and what was written, then the reader's go-ahead for packet n + 1."""
        counted(b"#\r\n")
        print(what % written[0], flush=True)
        deadline = time.time() + 60
        while taken(flag) < n:
            if not os.path.exists(flag) or time.time() > deadline:
                sys.exit(2)
            time.sleep(0.0002)

    print(terminal.byname, flush=True)
    deadline = time.time() + 30
    while not os.path.exists(flag):
        if time.time() > deadline:
            sys.exit(2)
        terminal.feed()
    terminal.index = 0
    if paced:
        handed("start %d", 0)
    for n in range(1, len(load.sentences) + 1):
        terminal.feed()
        if paced:
            handed("fed %d %%d" % n, n)
    terminal.drain()
    print("done", flush=True)
    deadline = time.time() + 60
    while os.path.exists(flag) and time.time() < deadline:
        time.sleep(0.02)


if __name__ == "__main__":
    main()
