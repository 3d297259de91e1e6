#!/usr/bin/python3
"""Times matplotlib's tricontour on a triangulation given as raw files.

    tricontour_bench.py FOLDER   reads FOLDER/xyz.f64 (x, y, z per vertex), FOLDER/tri.i32 (three
                                 vertex numbers per triangle) and FOLDER/levels.f64
Prints "seconds vertices": the time of building the triangulation and tracing every level, and
the number of vertices of the lines it found.
"""
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.tri as mtri  # noqa: E402
from matplotlib import _tri  # noqa: E402  (the tracer behind tricontour, without the drawing)
import numpy as np  # noqa: E402


def main():
    folder = sys.argv[1]
    xyz = np.fromfile(folder + "/xyz.f64", dtype=np.float64).reshape(-1, 3)
    tri = np.fromfile(folder + "/tri.i32", dtype=np.int32).reshape(-1, 3)
    levels = np.fromfile(folder + "/levels.f64", dtype=np.float64)
    t0 = time.perf_counter()
    triangulation = mtri.Triangulation(xyz[:, 0], xyz[:, 1], tri)
    generator = _tri.TriContourGenerator(triangulation.get_cpp_triangulation(), xyz[:, 2])
    vertices = 0
    for level in levels:
        result = generator.create_contour(level)
        segs = result[0]
        vertices += sum(len(s) for s in segs)
    seconds = time.perf_counter() - t0
    print("%.3f %d" % (seconds, vertices))


if __name__ == "__main__":
    main()
