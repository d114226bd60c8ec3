# Even-odd inside test of points against rings by shapely: prints per point 1 inside, 0
# outside, -1 within 1e-7 of an edge. Input file: ring lines "x y x y ...", a line "--",
# then one point "x y" per line.
import sys
from shapely.geometry import Point, Polygon

rings, points, part = [], [], 0
for line in open(sys.argv[1]):
    if line.strip() == "--":
        part = 1
        continue
    v = [float(t) for t in line.split()]
    if part == 0:
        rings.append(Polygon(list(zip(v[0::2], v[1::2]))))
    else:
        points.append(Point(v[0], v[1]))
out = []
for p in points:
    if any(r.exterior.distance(p) < 1e-7 for r in rings):
        out.append("-1")
    else:
        out.append(str(sum(1 for r in rings if r.contains(p)) % 2))
print(" ".join(out))
