#!/usr/bin/env python3
"""Reads two saves of the program settings with configparser (interpolation off) and checks
that every GNSS group and INSTRUMENT hold the same keys in the same order with the same values.
Protected values ("tw1:") are opened with the key file through cryptography's AESGCM and
compared opened; the file named last holds "group key value" lines the opened values must
equal. Prints OK, or one line per difference naming group and key (never a value)."""
import base64
import configparser
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def read(path):
    data = open(path, 'rb').read()
    text = data[3:].decode('utf-8') if data.startswith(b'\xef\xbb\xbf') else data.decode('cp1252')
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read_string(text)
    return parser


def unseal(value, key):
    if not value.startswith('tw1:'):
        return value
    blob = base64.b64decode(value[4:])
    return AESGCM(key).decrypt(blob[:12], blob[12:], None).decode('cp1252')


def main():
    first, second, key_path, expected_path = sys.argv[1:5]
    key = open(key_path, 'rb').read()
    a, b = read(first), read(second)
    problems = []
    groups = [g for g in a.sections() if g == 'INSTRUMENT' or (g.startswith('GNSS') and len(g) == 6)]
    if groups != [g for g in b.sections() if g == 'INSTRUMENT' or (g.startswith('GNSS') and len(g) == 6)]:
        problems.append('groups differ')
    for g in groups:
        if g not in b:
            continue
        if list(a[g].keys()) != list(b[g].keys()):
            problems.append(g + ': key order differs')
        for k in a[g]:
            try:
                if unseal(a[g][k], key) != unseal(b[g].get(k, ''), key):
                    problems.append(g + ' ' + k + ': values differ')
            except Exception:
                problems.append(g + ' ' + k + ': does not open')
    for line in open(expected_path, encoding='utf-8').read().splitlines():
        g, k, v = line.split(' ', 2)
        raw = a[g].get(k, '') if g in a else ''
        if v and not raw.startswith('tw1:'):
            problems.append(g + ' ' + k + ': stored in the clear')
        try:
            if unseal(raw, key) != v:
                problems.append(g + ' ' + k + ': opened value differs')
        except Exception:
            problems.append(g + ' ' + k + ': does not open')
    print('\n'.join(problems) if problems else 'OK')


main()
