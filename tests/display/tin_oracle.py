# Contour lines of a triangulation by matplotlib's tricontour: for each level the number of
# lines and their lengths. Input file: "n t", n lines "x y z", t lines "a b c" (triangles),
# then a line of levels. Output: one line per level, "level count length...".
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.tri as mtri
from matplotlib._tri import TriContourGenerator

with open(sys.argv[1]) as f:
    n, t = (int(v) for v in f.readline().split())
    pts = np.array([f.readline().split() for _ in range(n)], dtype=float)
    tris = np.array([f.readline().split() for _ in range(t)], dtype=int)
    levels = [float(v) for v in f.readline().split()]
tri = mtri.Triangulation(pts[:, 0], pts[:, 1], tris)
gen = TriContourGenerator(tri.get_cpp_triangulation(), pts[:, 2])
for level in levels:
    result = gen.create_contour(level)
    segs, codes = result[0], result[1]
    lines = []
    for s, c in zip(segs, codes):
        starts = list(np.nonzero(c == 1)[0]) + [len(c)]
        for a, b in zip(starts[:-1], starts[1:]):
            piece = s[a:b]
            if c[b - 1] == 79:  # closed: the last point repeats the first
                piece = np.vstack([piece[:-1], piece[:1]])
            lines.append(piece)
    lengths = sorted(float(np.sum(np.hypot(np.diff(l[:, 0]), np.diff(l[:, 1])))) for l in lines)
    print(repr(level), len(lines), " ".join(repr(v) for v in lengths))
