"""Reads a drawing with ezdxf and prints its polyface meshes: one line "mesh V F" per mesh
(vertex and face counts), then one line per face with the x y z of its corners in order;
first a line "audit N" with the number of errors ezdxf's audit finds."""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
print("audit", len(doc.audit().errors))
for e in doc.modelspace():
    if e.dxftype() != "POLYLINE" or not e.is_poly_face_mesh:
        continue
    faces = list(e.faces())
    vertices = [v for v in e.vertices if v.is_poly_face_mesh_vertex]
    print("mesh", len(vertices), len(faces))
    for face in faces:
        corners = [v.dxf.location for v in face[:-1]]
        print(" ".join("%r %r %r" % (p.x, p.y, p.z) for p in corners))
