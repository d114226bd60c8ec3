"""Checks the skirt meshes of a drawing against the grid they hang from.

Arguments: the DXF file, the grid file ("nx ny x0 y0 cs" on the first line, then the node values
row by row from the origin, "nan" for a blank node) and the base elevation.

ezdxf reads the drawing and audits it; every polygon mesh must hold M x N vertices with N = 2, a
column being a node of the grid on top and the same position at the base. The meshes are joined
into chains (a mesh that starts where the last one ended continues it until the chain is back at
its start). shapely's unary_union of the squares of the usable cells (four corners with values)
gives the rings of the region's edge; split into unit steps they must be the chains' steps,
each once. Output, one line:
  audit E meshes K badmeshes B chains C open O rings R same S chainlens L... rings R...
"""
import sys
from collections import Counter

import ezdxf
from shapely.geometry import box
from shapely.ops import unary_union

dxf, gridfile, base = sys.argv[1], sys.argv[2], float(sys.argv[3])
with open(gridfile) as f:
    nx, ny, x0, y0, cs = f.readline().split()
    nx, ny, x0, y0, cs = int(nx), int(ny), float(x0), float(y0), float(cs)
    values = [float(v) for v in f.read().split()]
assert len(values) == (nx + 1) * (ny + 1)


def z(i, j):
    return values[j * (nx + 1) + i]


def has(i, j):
    return z(i, j) == z(i, j)  # not nan


def node_of(x, y):
    i, j = round((x - x0) / cs), round((y - y0) / cs)
    return (i, j) if abs(x0 + i * cs - x) < 1e-6 * cs and abs(y0 + j * cs - y) < 1e-6 * cs else None


doc = ezdxf.readfile(dxf)
audit = len(doc.audit().errors)
meshes, bad = [], 0
for e in doc.modelspace():
    if e.dxftype() != "POLYLINE" or not e.is_polygon_mesh:
        continue
    vertices = [tuple(v.dxf.location) for v in e.vertices]
    m, n = e.dxf.m_count, e.dxf.n_count
    columns = []
    ok = n == 2 and m * n == len(vertices)
    for k in range(0, len(vertices) - 1, 2):
        top, low = vertices[k], vertices[k + 1]
        node = node_of(top[0], top[1])
        ok = ok and node is not None and top[:2] == low[:2] and abs(low[2] - base) < 1e-9
        ok = ok and node is not None and has(*node) and abs(top[2] - z(*node)) <= 1e-6 * max(1.0, abs(top[2]))
        columns.append(node)
    bad += not ok
    meshes.append(columns)

chains, current = [], None
for columns in meshes:
    if current and current[-1] == columns[0] and current[0] != current[-1]:
        current += columns[1:]
    else:
        current = list(columns)
        chains.append(current)
unclosed = sum(c[0] != c[-1] for c in chains)


def step_key(a, b):
    return tuple(sorted((a, b)))


chain_steps = Counter()
for c in chains:
    for a, b in zip(c, c[1:]):
        chain_steps[step_key(a, b)] += 1

cells = [box(i, j, i + 1, j + 1) for j in range(ny) for i in range(nx)
         if has(i, j) and has(i + 1, j) and has(i, j + 1) and has(i + 1, j + 1)]
region = unary_union(cells)
polygons = [] if region.is_empty else list(getattr(region, "geoms", [region]))
rings = [p.exterior for p in polygons] + [r for p in polygons for r in p.interiors]
ring_steps = Counter()
for r in rings:
    xy = [(round(x), round(y)) for x, y in r.coords]
    for (ax, ay), (bx, by) in zip(xy, xy[1:]):
        count = abs(bx - ax) + abs(by - ay)
        dx, dy = (bx > ax) - (bx < ax), (by > ay) - (by < ay)
        for s in range(count):
            ring_steps[step_key((ax + s * dx, ay + s * dy), (ax + (s + 1) * dx, ay + (s + 1) * dy))] += 1

same = int(chain_steps == ring_steps and all(v == 1 for v in chain_steps.values()))
chain_lengths = sorted(len(c) - 1 for c in chains)
ring_lengths = sorted(round(r.length) for r in rings)
print("audit", audit, "meshes", len(meshes), "badmeshes", bad, "chains", len(chains), "open", unclosed,
      "rings", len(rings), "same", same, "chainlens", *chain_lengths, "ringlens", *ring_lengths)
