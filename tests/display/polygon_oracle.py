# Checks polygons prepared as a boundary against shapely. One argument per polygon:
# "IN;OUT;CONVEX;EXTENTS;TOLERANCE CURVEFAC" with IN and OUT as "x y x y ..." (the ring given
# and the ring made, neither closed), CONVEX 0 or 1 (the flag made), EXTENTS "xmin ymin xmax
# ymax" and the tolerance made with the closeness factor. Prints one line per polygon: "ok",
# or what is wrong.
#
# Expected: the given ring without the vertices that do not turn it (simplify(0) of the ring
# normalized to start at its lowest corner, which is never such a vertex); nothing left when
# no area remains; the flag set when the area equals the convex hull's; a convex ring turned
# counter-clockwise and any other ring in its given order; the extents are shapely's bounds,
# the tolerance their width plus height times the factor.
import sys
from shapely.geometry import Polygon


def pairs(text):
    v = [float(t) for t in text.split()]
    return list(zip(v[0::2], v[1::2]))


for case in sys.argv[1:]:
    given, made, convex, extents, tolerance = case.split(";")
    ring, out = Polygon(pairs(given)), pairs(made)
    problems = []
    if ring.area == 0:
        if out:
            problems.append("%d vertices left of a ring without area" % len(out))
        print("; ".join(problems) if problems else "ok")
        continue
    clean = ring.normalize().simplify(0)
    want = len(clean.exterior.coords) - 1
    if len(out) != want:
        problems.append("%d vertices, not %d" % (len(out), want))
    elif not Polygon(out).equals(clean):
        problems.append("the ring %s is not %s" % (out, list(clean.exterior.coords)))
    is_convex = abs(ring.area - ring.convex_hull.area) < 1e-9 * ring.area
    if int(convex) != is_convex:
        problems.append("convex flag %s" % convex)
    if len(out) >= 3:
        ccw = Polygon(out).exterior.is_ccw
        if ccw != (True if is_convex else ring.exterior.is_ccw):
            problems.append("counter-clockwise %s" % ccw)
    if any(abs(a - b) > 1e-12 for a, b in zip(map(float, extents.split()), ring.bounds)):
        problems.append("extents %s, not %s" % (extents, ring.bounds))
    tol, factor = map(float, tolerance.split())
    x0, y0, x1, y1 = ring.bounds
    if abs(tol - (x1 - x0 + y1 - y0) * factor) > 1e-12:
        problems.append("tolerance %g" % tol)
    print("; ".join(problems) if problems else "ok")
