"""Writes an R12 drawing with ezdxf for the entity point reader and prints, one line
"x y z" each, the world points the reader must take from it (option coorsys on, no step):
OCS points mapped by ezdxf, SOLID corners in ezdxf's outline order; then one more line, the
world centre of the arc (radius 4, extrusion 0.6 0 0.8)."""
import sys

import ezdxf

doc = ezdxf.new("R12")
blk = doc.blocks.new("MARK", base_point=(0, 0))
blk.add_line((0, 0), (1, 1))
msp = doc.modelspace()
expected = []

for i, (x, y, z) in enumerate([(0, 0, 10), (40, 0, 12), (40, 30, 15), (0, 30, 11), (20, 15, 18)]):
    msp.add_point((x, y, z))
    expected.append((x, y, z))
line = msp.add_line((5, 5, 11), (35, 8, 13))
expected += [tuple(line.dxf.start), tuple(line.dxf.end)]
tilt = (0.6, 0.0, 0.8)
arc = msp.add_arc((10, 20, 3), 4, 30, 160, dxfattribs={"extrusion": tilt})
expected += [tuple(arc.start_point), tuple(arc.end_point)]
circle = msp.add_circle((25, 12, 2), 3, dxfattribs={"extrusion": tilt})
expected.append(tuple(circle.ocs().to_wcs(circle.dxf.center)))
poly = msp.add_polyline2d([(12, 2, 0, 0, 0.5), (18, 4, 0, 0, 0), (22, 2, 0, 0, 0)],
                          format="xyseb")
expected += [tuple(v.dxf.location) for v in poly.vertices]
poly3 = msp.add_polyline3d([(30, 20, 14), (33, 24, 16), (36, 21, 15)])
expected += [tuple(v.dxf.location) for v in poly3.vertices]
face = msp.add_3dface([(2, 25, 12), (6, 25, 13), (6, 28, 14), (2, 28, 15)])
expected += [tuple(face.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2", "vtx3")]
solid = msp.add_solid([(26, 26, 0), (29, 26, 0), (26, 29, 0), (29, 29, 0)])
expected += [tuple(v) for v in solid.vertices()]
text = msp.add_text("spot", dxfattribs={"height": 0.5, "insert": (15, 25, 16)})
expected.append(tuple(text.dxf.insert))
ref = msp.add_blockref("MARK", (8, 12, 17))
expected.append(tuple(ref.dxf.insert))
doc.saveas(sys.argv[1])
expected.append(tuple(arc.ocs().to_wcs(arc.dxf.center)))
for p in expected:
    print("%.17g %.17g %.17g" % tuple(float(c) for c in p))
