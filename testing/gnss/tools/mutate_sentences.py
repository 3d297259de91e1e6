#!/usr/bin/env python3
"""Writes sentences a receiver should not send: the text lines of the recorded logs with a few
bytes changed, dropped or added (separators, braces, quotes, signs, blanks, bytes from 0x80 up),
most of them with their checksum made right again so that the parsers read their fields.
The same seed gives the same file.
    mutate_sentences.py LOG_FOLDER OUTPUT [COUNT]"""
import glob
import random
import sys

folder, output = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
random.seed(7)
lines = []
for name in sorted(glob.glob(folder + '/*.log')):
    for line in open(name, 'rb').read().split(b'\n'):
        line = line.rstrip(b'\r')
        if line.startswith(b'$'):
            lines.append(line)
alphabet = b'0123456789.,*;{}"-+ \xb0\xa0eExXNSEWMAG$'
out = []
for _ in range(count):
    line = bytearray(random.choice(lines))
    for _ in range(random.randint(0, 4)):
        if not line:
            break
        at, op = random.randrange(len(line)), random.random()
        if op < 0.4:
            line[at] = random.choice(alphabet)
        elif op < 0.7:
            del line[at]
        else:
            line.insert(at, random.choice(alphabet))
    if random.random() < 0.7 and b'*' in line:
        star = line.rindex(b'*')
        x = 0
        for c in line[1:star]:
            x ^= c
        line = line[:star + 1] + b'%02X' % x
    out.append(bytes(line))
open(output, 'wb').write(b'\r\n'.join(out) + b'\r\n')
