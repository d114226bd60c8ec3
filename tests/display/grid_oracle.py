# Contour lines of a grid by contourpy: for each level the number of lines and their lengths.
# Input file: "nx ny x0 y0 cs", then the (nx+1)(ny+1) node values row by row ("nan" for a
# blank node), then a line of levels. Output: one line per level, "level count length...".
import sys
import numpy as np
import contourpy

with open(sys.argv[1]) as f:
    nx, ny, x0, y0, cs = f.readline().split()
    nx, ny, x0, y0, cs = int(nx), int(ny), float(x0), float(y0), float(cs)
    values = np.array(f.readline().split(), dtype=float).reshape(ny + 1, nx + 1)
    levels = [float(v) for v in f.readline().split()]
x = x0 + cs * np.arange(nx + 1)
y = y0 + cs * np.arange(ny + 1)
z = np.ma.masked_invalid(values)
gen = contourpy.contour_generator(x, y, z, name="serial", line_type="Separate", corner_mask=False)
for level in levels:
    lines = gen.lines(level)
    lengths = sorted(float(np.sum(np.hypot(np.diff(l[:, 0]), np.diff(l[:, 1])))) for l in lines)
    print(repr(level), len(lines), " ".join(repr(v) for v in lengths))
