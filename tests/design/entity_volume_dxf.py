"""Writes the drawing of the entity volume tests with ezdxf: two 3D faces (a square above
zero, a triangle crossing it), a 2 x 3 polygon mesh on a plane crossing zero and a polyface
mesh of two triangles. Prints the same geometry as triangles,
one line "x0 y0 z0 x1 y1 z1 x2 y2 z2" each (planar quadrilaterals halved), for the exact
cut and fill oracle."""
import sys

import ezdxf

doc = ezdxf.new("R12")
msp = doc.modelspace()
triangles = []

square = [(0, 0, 2), (1, 0, 2), (1, 1, 2), (0, 1, 2)]
msp.add_3dface(square)
triangles += [square[:3], [square[0], square[2], square[3]]]

crossing = [(3, 0, -1), (5, 0, 1), (3, 2, 1)]
msp.add_3dface(crossing + [crossing[2]])
triangles.append(crossing)


def plane(x, y):
    return 0.5 * (x - 11) + 0.25 * y - 0.5


mesh = msp.add_polymesh(size=(2, 3))
grid = {}
for m in range(2):
    for n in range(3):
        p = (10 + n, 4 * m, plane(10 + n, 4 * m))
        mesh.set_mesh_vertex((m, n), p)
        grid[m, n] = p
for n in range(2):
    triangles += [[grid[0, n], grid[0, n + 1], grid[1, n + 1]], [grid[0, n], grid[1, n + 1], grid[1, n]]]

face = msp.add_polyface()
a, b, c, d = (20, 0, 1.5), (24, 0, -0.5), (24, 3, 2.5), (20, 3, -1)
face.append_faces([[a, b, c], [a, c, d]])
triangles += [[a, b, c], [a, c, d]]

doc.saveas(sys.argv[1])
for t in triangles:
    print(" ".join(repr(float(v)) for p in t for v in p))
