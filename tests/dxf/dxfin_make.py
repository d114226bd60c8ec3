"""Writes the import tests' input files with ezdxf into a folder:
full.dxf    a new R12 drawing with its full tables: layers, linetypes, two styles on one shape
            font, a block with an attribute definition, lines, points, an aligned text, 2D and
            3D polylines, an insert with an attribute, and $CLAYER / $CELTYPE set;
points.dxf  an ENTITIES-only file of the r12 stream writer: points, a line, a 3D polyline;
Then prints 'ok'."""
import os
import sys

import ezdxf
from ezdxf.addons import r12writer


def full(path):
    doc = ezdxf.new("R12")
    doc.layers.add("ROAD", color=1)
    doc.layers.add("PTS", color=3)
    doc.styles.add("ROMANS", font="romans.shx")
    doc.styles.add("LABELS", font="romans.shx")
    blk = doc.blocks.new("MARK", base_point=(0, 0))
    blk.add_line((0, 0), (1, 1))
    blk.add_attdef("TAG", insert=(0.5, 0.5), dxfattribs={"height": 0.2})
    msp = doc.modelspace()
    msp.add_line((1, 2, 0), (4, 6, 0), dxfattribs={"layer": "ROAD", "linetype": "DASHED"})
    for i in range(5):
        msp.add_point((i * 1.5, i * 0.5, 10 + i), dxfattribs={"layer": "PTS"})
    msp.add_text("Level 12.5", dxfattribs={"layer": "0", "height": 0.5, "style": "ROMANS",
                                           "halign": 2, "align_point": (10, 5, 0), "insert": (0, 0, 0)})
    msp.add_polyline2d([(0, 0), (3, 0), (3, 3)], dxfattribs={"layer": "ROAD"})
    msp.add_polyline3d([(0, 0, 1), (2, 1, 2), (4, 0, 3)], dxfattribs={"layer": "PTS"})
    ins = msp.add_blockref("MARK", (7, 7), dxfattribs={"layer": "ROAD"})
    ins.add_attrib("TAG", "42", insert=(7.5, 7.5))
    doc.header["$CLAYER"] = "ROAD"
    doc.header["$CELTYPE"] = "DASHED"
    doc.saveas(path)


def points(path):
    with r12writer(path) as w:
        for i in range(12):
            w.add_point((i % 4 * 10.0, i // 4 * 10.0, 100.0 + i))
        w.add_line((0, 0), (30, 20), layer="EDGE")
        w.add_polyline([(0, 0, 1), (5, 5, 2), (10, 0, 3)])


if __name__ == "__main__":
    out = sys.argv[1]
    full(os.path.join(out, "full.dxf"))
    points(os.path.join(out, "points.dxf"))
    print("ok")
