#!/usr/bin/env python3
"""An independent weighted least-squares mean of the positions in a gpsd check file: the TPV
records with lat, lon, altHAE, eph and epv, projected with cs2cs on the given system, sigma
north = east = eph and up = epv, over the averaging window (the first epoch and the newest
always stay; from the 16th epoch on, the epoch at a running index 1..14 makes room). The
normal equations are built per observation row and solved with Gauss-Jordan elimination;
the variance factor is v'Pv over the redundancy 3n - 3, at least 1. Prints one line per epoch:
northing easting elevation sigma_n sigma_e sigma_u."""
import json
import subprocess
import sys


def fixes(path):
    out = []
    for line in open(path):
        line = line.strip()
        if not line.startswith('{'):
            continue
        r = json.loads(line)
        if r.get('class') == 'TPV' and all(k in r for k in ('lat', 'lon', 'altHAE', 'eph', 'epv')):
            out.append(r)
    return out


def project(records, system):
    text = ''.join('%.9f %.9f %.4f\n' % (r['lat'], r['lon'], r['altHAE']) for r in records)
    res = subprocess.run(['cs2cs', '-f', '%.10f', 'EPSG:4326', system], input=text, capture_output=True,
                         text=True, check=True)
    return [[float(v) for v in line.split()[:3]] for line in res.stdout.splitlines()]


def solve(window):
    # A (3n x 3) unit rows, P diagonal; N = A'PA, u = A'PL; X = N^-1 u by Gauss-Jordan.
    origin = window[0][0]
    n_mat = [[0.0] * 3 for _ in range(3)]
    u = [0.0] * 3
    rows = []
    for grid, sig in window:
        for a in range(3):
            row = [1.0 if j == a else 0.0 for j in range(3)]
            p = 1.0 / (sig[a] * sig[a])
            l = grid[a] - origin[a]
            rows.append((row, p, l))
            for i in range(3):
                u[i] += row[i] * p * l
                for j in range(3):
                    n_mat[i][j] += row[i] * p * row[j]
    aug = [n_mat[i] + [1.0 if j == i else 0.0 for j in range(3)] for i in range(3)]
    for c in range(3):
        piv = aug[c][c]
        aug[c] = [v / piv for v in aug[c]]
        for r in range(3):
            if r != c:
                f = aug[r][c]
                aug[r] = [aug[r][k] - f * aug[c][k] for k in range(6)]
    inv = [row[3:] for row in aug]
    x = [sum(inv[i][j] * u[j] for j in range(3)) for i in range(3)]
    vpv = 0.0
    for row, p, l in rows:
        v = l - sum(row[j] * x[j] for j in range(3))
        vpv += v * p * v
    n = len(window)
    s0 = max(1.0, vpv / (3 * n - 3)) if n > 1 else 1.0
    return [origin[i] + x[i] for i in range(3)], [(inv[i][i] * s0) ** 0.5 for i in range(3)]


def main():
    records = fixes(sys.argv[1])
    grids = project(records, sys.argv[2])
    window, index = [], 1
    for r, g in zip(records, grids):
        sig = [r['eph'] or 0.001, r['eph'] or 0.001, r['epv'] or 0.001]
        window.append((g, sig))
        if len(window) < 16:
            index = 1
        else:
            del window[index]
            index += 1
            if index > 14:
                index = 1
        mean, sigma = solve(window)
        print('%.10f %.10f %.10f %.12f %.12f %.12f' % tuple(mean + sigma))


main()
