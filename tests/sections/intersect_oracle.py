"""Independent meeting points of path segments for the section intersection tests.

stdin: one segment per line, "x1 y1 x2 y2 bulge" (bulge 0 for a straight segment).
stdout: "i j x y" for every point where segments i < j meet. Straight pairs are solved
exactly with sympy; pairs with an arc use shapely on the arcs drawn as dense linestrings.
"""
import math
import sys

import sympy
from shapely.geometry import LineString, MultiPoint, Point


def arc_coords(x1, y1, x2, y2, b, steps=20000):
    theta = 4.0 * math.atan(b)
    chord = math.hypot(x2 - x1, y2 - y1)
    r = chord / (2.0 * abs(math.sin(theta / 2.0)))
    mx, my = (x1 + x2) / 2.0, (y1 + y2) / 2.0
    # The centre lies on the chord's bisector, on the left of the chord for a
    # counter-clockwise arc of less than a half turn.
    nx, ny = -(y2 - y1) / chord, (x2 - x1) / chord
    off = (chord / 2.0) / math.tan(theta / 2.0)
    cx, cy = mx + nx * off, my + ny * off
    a0 = math.atan2(y1 - cy, x1 - cx)
    pts = [(cx + r * math.cos(a0 + theta * k / steps), cy + r * math.sin(a0 + theta * k / steps))
           for k in range(steps + 1)]
    pts[0], pts[-1] = (x1, y1), (x2, y2)
    return pts


def points_of(geom):
    if geom.is_empty:
        return []
    if isinstance(geom, Point):
        return [(geom.x, geom.y)]
    if isinstance(geom, MultiPoint):
        return [(g.x, g.y) for g in geom.geoms]
    if hasattr(geom, "geoms"):
        out = []
        for g in geom.geoms:
            out.extend(points_of(g))
        return out
    return []  # overlaps are not meeting points


def main():
    segs = [tuple(float(v) for v in line.split()) for line in sys.stdin if line.strip()]
    for i in range(len(segs)):
        for j in range(i + 1, len(segs)):
            a, b = segs[i], segs[j]
            if a[4] == 0 and b[4] == 0:
                sa = sympy.Segment(sympy.Point(*[sympy.Rational(v) for v in a[:2]]),
                                   sympy.Point(*[sympy.Rational(v) for v in a[2:4]]))
                sb = sympy.Segment(sympy.Point(*[sympy.Rational(v) for v in b[:2]]),
                                   sympy.Point(*[sympy.Rational(v) for v in b[2:4]]))
                found = [(float(p.x), float(p.y)) for p in sa.intersection(sb)
                         if isinstance(p, sympy.Point)]
            else:
                la = LineString(arc_coords(*a) if a[4] else [a[:2], a[2:4]])
                lb = LineString(arc_coords(*b) if b[4] else [b[:2], b[2:4]])
                found = points_of(la.intersection(lb))
            for x, y in found:
                print(f"{i} {j} {x:.17g} {y:.17g}")


main()
