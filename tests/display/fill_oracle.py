# The x intervals of scan lines through a region of rings joined by the even-odd rule
# (shapely: the symmetric difference of the rings' polygons, cut by each horizontal line).
# Arguments: "y y y ..." of the scan lines, then one "x y x y ..." per ring (closed or not).
# Output: one line per scan line, its interval ends in ascending order ("x0 x1 x2 x3 ...").
import sys
from functools import reduce
from shapely.geometry import LineString, Polygon


def pairs(text):
    v = [float(t) for t in text.split()]
    return list(zip(v[0::2], v[1::2]))


rows = [float(t) for t in sys.argv[1].split()]
region = reduce(lambda a, b: a.symmetric_difference(b), (Polygon(pairs(r)) for r in sys.argv[2:]))
x0, _, x1, _ = region.bounds
for y in rows:
    cut = LineString([(x0 - 1, y), (x1 + 1, y)]).intersection(region)
    pieces = getattr(cut, "geoms", [cut])
    spans = sorted(sorted(c[0] for c in p.coords) for p in pieces if p.geom_type == "LineString" and p.length > 0)
    merged = []
    for a, b in ((s[0], s[-1]) for s in spans):
        if merged and abs(a - merged[-1][1]) < 1e-12:
            merged[-1][1] = b
        else:
            merged.append([a, b])
    print(" ".join("%.17g %.17g" % (a, b) for a, b in merged))
