"""The mixed drawing of the drape test, made and checked with ezdxf, shapely and matplotlib.

    drape_mixed.py make DRAWING.dxf PATHS.json
        writes an R12 drawing of lines, arcs, circles (one on a downward extrusion), a 2D
        polyline with bulges on a downward extrusion too, a 3D polyline, a 3D face and a text,
        each on a layer of its own, and the plan path of every line-work entity in world
        coordinates (ezdxf's own OCS mapping and flattening) as JSON.
    drape_mixed.py check DRAPED.dxf PATHS.json POINTS.txt STEP MESHBASE
        reads the draped drawing: ezdxf's audit, the sources gone, one 3D polyline per source on
        its layer in its colour and closed like it, every vertex on the source's plan path
        (within the sagitta of the arc chords) at the height matplotlib's linear interpolation
        of the surface points gives (MESHBASE outside the hull), the face corners and the text
        on the surface. Prints "audit N bad M polylines K" and one line per fault found.
"""
import json
import sys

import ezdxf
from ezdxf.path import make_path
import numpy as np

# layer: (colour of the layer, colour of the entity or None for BYLAYER)
LAYERS = {
    "L_LINE": (7, 1), "L_OUT": (7, 1), "L_ARC": (7, 2), "L_ARC0": (7, 3), "L_CIRCLE": (7, 4),
    "L_FLIP": (7, 5), "L_PLINE": (6, None), "L_3D": (7, 6), "L_FACE": (7, 2), "L_TEXT": (7, 3),
}
CLOSED = {"L_CIRCLE", "L_FLIP", "L_PLINE"}


def make(path, paths_file):
    doc = ezdxf.new("R12")
    for name, (color, _) in LAYERS.items():
        doc.layers.add(name, color=color)
    msp = doc.modelspace()

    def attrs(layer, **more):
        a = {"layer": layer}
        if LAYERS[layer][1] is not None:
            a["color"] = LAYERS[layer][1]
        a.update(more)
        return a

    down = (0, 0, -1)
    msp.add_line((5, 7, 3), (93, 61, 9), dxfattribs=attrs("L_LINE"))
    msp.add_line((85, 90, 0), (130, 97, 0), dxfattribs=attrs("L_OUT"))
    msp.add_arc((50, 50), 20, 30, 300, dxfattribs=attrs("L_ARC"))
    msp.add_arc((30, 70), 10, 300, 60, dxfattribs=attrs("L_ARC0"))
    msp.add_circle((60, 30), 12, dxfattribs=attrs("L_CIRCLE"))
    msp.add_circle((-40, 60), 8, dxfattribs=attrs("L_FLIP", extrusion=down))
    msp.add_polyline2d([(-20, 20, 0, 0, 0.5), (-40, 25, 0, 0, 0), (-45, 45, 0, 0, -1), (-30, 50, 0, 0, 0)],
                       format="xyseb", close=True, dxfattribs=attrs("L_PLINE", extrusion=down))
    msp.add_polyline3d([(70, 70, 1), (80, 75, 2), (88, 62, 3)], dxfattribs=attrs("L_3D"))
    msp.add_3dface([(20, 80, 0), (30, 80, 0), (30, 90, 0), (120, 90, 0)], dxfattribs=attrs("L_FACE"))
    msp.add_text("spot", dxfattribs=attrs("L_TEXT", insert=(70, 40, 0), height=1))
    out = {}
    for e in msp:
        if e.dxftype() in ("LINE", "ARC", "CIRCLE", "POLYLINE"):
            p = make_path(e)
            out[e.dxf.layer] = [(v.x, v.y) for v in p.flattening(0.0005)]
    doc.saveas(path)
    json.dump(out, open(paths_file, "w"))


def check(path, paths_file, points_file, step, meshbase):
    from matplotlib.tri import LinearTriInterpolator, Triangulation
    from shapely.geometry import LineString, Point

    pts = np.loadtxt(points_file)
    f = LinearTriInterpolator(Triangulation(pts[:, 0], pts[:, 1]), pts[:, 2])

    def z_at(x, y):
        v = f(x, y)
        return meshbase if np.ma.is_masked(v) else float(v)

    doc = ezdxf.readfile(path)
    audit = len(doc.audit().errors)
    msp = doc.modelspace()
    paths = json.load(open(paths_file))
    bad = []
    for e in msp:
        if e.dxftype() in ("LINE", "ARC", "CIRCLE") or (e.dxftype() == "POLYLINE" and not e.is_3d_polyline):
            bad.append("source kept on " + e.dxf.layer)
    drapes = [e for e in msp if e.dxftype() == "POLYLINE" and e.is_3d_polyline]
    sagitta = 0.25 * step + 1e-7
    for layer, path_xy in paths.items():
        mine = [e for e in drapes if e.dxf.layer == layer]
        if len(mine) != 1:
            bad.append("%s: %d polylines" % (layer, len(mine)))
            continue
        e = mine[0]
        want = LAYERS[layer][1]
        if e.dxf.get("color", 256) != (256 if want is None else want):
            bad.append("%s: colour %s" % (layer, e.dxf.get("color", 256)))
        if e.is_closed != (layer in CLOSED):
            bad.append("%s: closed %s" % (layer, e.is_closed))
        line = LineString(path_xy)
        vertices = [v.dxf.location for v in e.vertices]
        if len(vertices) < 3:
            bad.append("%s: %d vertices" % (layer, len(vertices)))
        for v in vertices:
            d = line.distance(Point(v.x, v.y))
            if d > sagitta:
                bad.append("%s: vertex %.6f %.6f off the path by %g" % (layer, v.x, v.y, d))
            if abs(v.z - z_at(v.x, v.y)) > 1e-6:
                bad.append("%s: vertex %.6f %.6f z %.9f, want %.9f" % (layer, v.x, v.y, v.z, z_at(v.x, v.y)))
    faces = [e for e in msp if e.dxftype() == "3DFACE"]
    texts = [e for e in msp if e.dxftype() == "TEXT"]
    if len(faces) != 1 or len(texts) != 1:
        bad.append("faces %d texts %d" % (len(faces), len(texts)))
    for face in faces:
        for name in ("vtx0", "vtx1", "vtx2", "vtx3"):
            c = face.dxf.get(name)
            if abs(c.z - z_at(c.x, c.y)) > 1e-6:
                bad.append("face corner %s z %g, want %g" % (name, c.z, z_at(c.x, c.y)))
    for text in texts:
        c = text.dxf.insert
        if abs(c.z - z_at(c.x, c.y)) > 1e-6:
            bad.append("text z %g, want %g" % (c.z, z_at(c.x, c.y)))
    print("audit", audit, "bad", len(bad), "polylines", len(drapes))
    for b in bad:
        print(b)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))
