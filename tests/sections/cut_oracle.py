"""Independent geometry for the section cut tests.

hull: stdin "x y" per line; stdout the convex hull's vertices "x y" (scipy.spatial.ConvexHull,
counter-clockwise).
split: stdin first line the hull as "x y x y ...", then one path vertex "x y" per line;
stdout "inside outside": the lengths of the path inside and outside the polygon (shapely).
"""
import sys


def hull():
    import numpy as np
    from scipy.spatial import ConvexHull
    pts = np.array([[float(v) for v in line.split()] for line in sys.stdin if line.strip()])
    h = ConvexHull(pts)
    for k in h.vertices:
        print("%.17g %.17g" % (pts[k][0], pts[k][1]))


def split():
    from shapely.geometry import LineString, Polygon
    lines = [line.split() for line in sys.stdin if line.strip()]
    ring = [float(v) for v in lines[0]]
    poly = Polygon(list(zip(ring[0::2], ring[1::2])))
    path = LineString([(float(a), float(b)) for a, b in lines[1:]])
    inside = path.intersection(poly).length
    print("%.17g %.17g" % (inside, path.length - inside))


if __name__ == "__main__":
    {"hull": hull, "split": split}[sys.argv[1]]()
