#!/usr/bin/python3
"""Contour lines of a triangulation with matplotlib's tricontour.

Reads a case file:
    V n        then n lines "x y z": the vertices
    T m        then m lines "a b c": the triangles, as vertex numbers
    L k        then k lines: the levels
Prints, for every contour line matplotlib finds: "C level count", then count lines "x y".
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.tri as mtri  # noqa: E402


def main():
    with open(sys.argv[1]) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    xs, ys, zs, tris, levels = [], [], [], [], []
    while i < len(lines):
        key, n = lines[i][0], int(lines[i][1])
        block = lines[i + 1:i + 1 + n]
        i += 1 + n
        if key == "V":
            for x, y, z in block:
                xs.append(float(x))
                ys.append(float(y))
                zs.append(float(z))
        elif key == "T":
            tris = [[int(v) for v in row] for row in block]
        elif key == "L":
            levels = [float(row[0]) for row in block]
    tri = mtri.Triangulation(xs, ys, tris)
    fig, ax = plt.subplots()
    cs = ax.tricontour(tri, zs, levels=levels)
    out = []
    for level, segs in zip(cs.levels, cs.allsegs):
        for seg in segs:
            out.append("C %.17g %d" % (level, len(seg)))
            out.extend("%.17g %.17g" % (p[0], p[1]) for p in seg)
    plt.close(fig)
    print("\n".join(out))


if __name__ == "__main__":
    main()
