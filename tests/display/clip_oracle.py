# The first and last point of the part of a line string inside a polygon (shapely).
# Arguments: "x y x y ..." of the line, "x y x y ..." of the polygon.
import sys
from shapely.geometry import LineString, Polygon

def pairs(text):
    v = [float(t) for t in text.split()]
    return list(zip(v[0::2], v[1::2]))

piece = LineString(pairs(sys.argv[1])).intersection(Polygon(pairs(sys.argv[2])))
c = list(piece.coords)
print(c[0][0], c[0][1], c[-1][0], c[-1][1])
