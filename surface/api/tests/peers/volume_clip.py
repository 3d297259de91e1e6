#!/usr/bin/python3
"""Exact volumes between triangulated surfaces, by clipping with GEOS (through GDAL's OGR).

Reads a case file:
    T n          then n lines "x1 y1 z1 x2 y2 z2 x3 y3 z3": the top surface's triangles
    B n          (optional) the same for the second surface
    L z          (optional) the comparison elevation (used when no B is given; default 0)
    P n          (optional) then n lines "x y": the area polygon
Prints "positive negative plan_area": the volume where the top lies above the compared
surface or elevation, the volume where it lies below (0 or less), and the plan area taken in.

Every triangle (with a second surface: every intersection of a top and a second triangle,
found through a grid index over the second surface) is cut at the zero line of the height
difference, and each part clipped by the area polygon with GEOS. The height difference is
linear over each piece, so its volume is the piece's area times the height at its centroid.
"""
import sys
from collections import defaultdict

from osgeo import ogr


def read_case(path):
    top, bottom, level, poly = [], None, 0.0, None
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        key, n = lines[i][0], lines[i][1]
        i += 1
        if key in ("T", "B"):
            tris = [tuple(map(float, lines[i + k])) for k in range(int(n))]
            i += int(n)
            if key == "T":
                top = tris
            else:
                bottom = tris
        elif key == "L":
            level = float(n)
        elif key == "P":
            poly = [tuple(map(float, lines[i + k][:2])) for k in range(int(n))]
            i += int(n)
    return top, bottom, level, poly


class Plane:
    """z = a (x - ox) + b (y - oy) + c of a triangle, in coordinates about the origin."""

    def __init__(self, t, ox, oy):
        x1, y1, z1 = t[0] - ox, t[1] - oy, t[2]
        x2, y2, z2 = t[3] - ox, t[4] - oy, t[5]
        x3, y3, z3 = t[6] - ox, t[7] - oy, t[8]
        d = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)
        self.a = ((z2 - z1) * (y3 - y1) - (z3 - z1) * (y2 - y1)) / d
        self.b = ((x2 - x1) * (z3 - z1) - (x3 - x1) * (z2 - z1)) / d
        self.c = z1 - self.a * x1 - self.b * y1

    def z(self, x, y):
        return self.a * x + self.b * y + self.c


def local_tri(t, ox, oy):
    return [(t[0] - ox, t[1] - oy), (t[3] - ox, t[4] - oy), (t[6] - ox, t[7] - oy)]


def clip_half(poly, h, sign):
    """The part of a convex polygon where sign * h >= 0 (Sutherland-Hodgman on one line)."""
    out = []
    n = len(poly)
    for k in range(n):
        p, q = poly[k], poly[(k + 1) % n]
        hp, hq = sign * h(*p), sign * h(*q)
        if hp >= 0:
            out.append(p)
        if (hp > 0 and hq < 0) or (hp < 0 and hq > 0):
            t = hp / (hp - hq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out if len(out) >= 3 else []


def ring_geometry(pts):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in pts:
        ring.AddPoint_2D(x, y)
    ring.AddPoint_2D(*pts[0])
    g = ogr.Geometry(ogr.wkbPolygon)
    g.AddGeometry(ring)
    return g


def polygon_parts(g):
    """Exterior and hole rings of every polygon in a geometry, as point lists with a sign."""
    out = []
    if g is None or g.IsEmpty():
        return out
    name = g.GetGeometryName()
    if name == "POLYGON":
        for r in range(g.GetGeometryCount()):
            ring = g.GetGeometryRef(r)
            out.append(([ring.GetPoint_2D(k) for k in range(ring.GetPointCount())], 1 if r == 0 else -1))
    elif name in ("MULTIPOLYGON", "GEOMETRYCOLLECTION"):
        for k in range(g.GetGeometryCount()):
            out.extend(polygon_parts(g.GetGeometryRef(k)))
    return out


def ring_moments(pts):
    """Signed area and first moments of a ring."""
    a = mx = my = 0.0
    for k in range(len(pts) - 1):
        x1, y1 = pts[k]
        x2, y2 = pts[k + 1]
        w = x1 * y2 - x2 * y1
        a += w / 2
        mx += (x1 + x2) * w / 6
        my += (y1 + y2) * w / 6
    return a, mx, my


def integrate(pieces, h):
    """Area and integral of the linear h over polygon rings [(points, sign)]."""
    area = vol = 0.0
    for pts, sign in pieces:
        if pts[0] != pts[-1]:
            pts = pts + [pts[0]]
        a, mx, my = ring_moments(pts)
        if a < 0:
            a, mx, my = -a, -mx, -my
        a *= sign
        mx *= sign
        my *= sign
        area += a
        if a != 0:
            vol += a * h(mx / a, my / a)
    return area, vol


def measure(part, h, area_geom):
    """Area and volume of a convex part (local point list), clipped by the area polygon."""
    if not part:
        return 0.0, 0.0
    if area_geom is None:
        return integrate([(part, 1)], h)
    g = ring_geometry(part).Intersection(area_geom)
    return integrate(polygon_parts(g), h)


def main():
    top, bottom, level, poly = read_case(sys.argv[1])
    xs = [t[k] for t in top for k in (0, 3, 6)]
    ys = [t[k] for t in top for k in (1, 4, 7)]
    ox, oy = min(xs), min(ys)
    area_geom = ring_geometry([(x - ox, y - oy) for x, y in poly]) if poly else None
    positive = negative = plan = 0.0

    def add(tri_points, h):
        nonlocal positive, negative, plan
        up = clip_half(tri_points, h, 1)
        down = clip_half(tri_points, h, -1)
        a, v = measure(up, h, area_geom)
        positive += v
        plan += a
        a, v = measure(down, h, area_geom)
        negative += v
        plan += a

    if bottom is None:
        for t in top:
            p = Plane(t, ox, oy)
            add(local_tri(t, ox, oy), lambda x, y, p=p: p.z(x, y) - level)
    else:
        # Grid index over the second surface's triangles by their plan boxes.
        cell = max(max(xs) - ox, max(ys) - oy) / 64 or 1.0
        index = defaultdict(list)
        boxes = []
        for j, t in enumerate(bottom):
            lt = local_tri(t, ox, oy)
            bx = (min(p[0] for p in lt), min(p[1] for p in lt), max(p[0] for p in lt), max(p[1] for p in lt))
            boxes.append(bx)
            for gx in range(int(bx[0] // cell), int(bx[2] // cell) + 1):
                for gy in range(int(bx[1] // cell), int(bx[3] // cell) + 1):
                    index[(gx, gy)].append(j)
        for t in top:
            lt = local_tri(t, ox, oy)
            bx = (min(p[0] for p in lt), min(p[1] for p in lt), max(p[0] for p in lt), max(p[1] for p in lt))
            near = set()
            for gx in range(int(bx[0] // cell), int(bx[2] // cell) + 1):
                for gy in range(int(bx[1] // cell), int(bx[3] // cell) + 1):
                    near.update(index.get((gx, gy), ()))
            p1 = Plane(t, ox, oy)
            g1 = ring_geometry(lt)
            for j in near:
                b = boxes[j]
                if b[0] > bx[2] or b[2] < bx[0] or b[1] > bx[3] or b[3] < bx[1]:
                    continue
                common = g1.Intersection(ring_geometry(local_tri(bottom[j], ox, oy)))
                parts = [pts for pts, sign in polygon_parts(common) if sign == 1]
                p2 = Plane(bottom[j], ox, oy)
                for pts in parts:
                    if pts[0] == pts[-1]:
                        pts = pts[:-1]
                    if len(pts) >= 3:
                        add(pts, lambda x, y, p1=p1, p2=p2: p1.z(x, y) - p2.z(x, y))
    print("%.17g %.17g %.17g" % (positive, negative, plan))


if __name__ == "__main__":
    main()
