"""Checks what the demonstration leaves: the DXF file, its picture and the surface file.

    demo_check.py DXF SVG INTERVAL OMB SURVEY BREAKLINE

Prints "polylines N", "audit_errors N", "off_level N" (vertices whose z is no multiple of the
interval), "svg_ok 0|1", and of the surface file (read here byte by byte from its layout):
"omb_ok 0|1" (version word, one surface named SITE), "omb_points N" (its TIN point count),
"omb_tin 0|1", "omb_grid_cells N" (nx times ny when a grid is stored) and "omb_missing N"
(survey points that are not among the stored points); of the contours against the breakline:
"break_crossings N" (plan crossings of a contour segment with a breakline segment) and
"break_off N" (crossings whose contour level differs from the breakline's own elevation there by
more than 1e-6); "index_wrong N" (contours not in colour 1 on a multiple of 5 intervals, or not in
colour 5 elsewhere); "labels N" and "label_off N" (labels whose value is no contour level).
"""
import struct
import sys
import xml.etree.ElementTree as ET

import ezdxf

dxf, svg, interval = sys.argv[1], sys.argv[2], float(sys.argv[3])
doc = ezdxf.readfile(dxf)
auditor = doc.audit()
polylines = [e for e in doc.modelspace() if e.dxftype() == "POLYLINE"]
off = 0
for p in polylines:
    for v in p.vertices:
        k = v.dxf.location.z / interval
        if abs(k - round(k)) > 1e-9:
            off += 1
print("polylines", len(polylines))
print("audit_errors", len(auditor.errors))
print("off_level", off)
try:
    root = ET.parse(svg).getroot()
    print("svg_ok", 1 if root.tag.endswith("svg") and len(root.findall(".//{http://www.w3.org/2000/svg}polyline")) > 0 else 0)
except ET.ParseError:
    print("svg_ok", 0)


omb, survey = sys.argv[4], sys.argv[5]
data = open(omb, "rb").read()
version, count = struct.unpack_from("<II", data, 0)
record = struct.unpack_from("<I", data, 8)[0]
name_at = struct.unpack_from("<I", data, record)[0]
name = data[name_at:data.index(b"\0", name_at)]
point_count, pcount = struct.unpack_from("<II", data, record + 112)
nx, ny = struct.unpack_from("<ii", data, record + 140)
points_at, _, runs_at = struct.unpack_from("<III", data, record + 148)
grid_at = struct.unpack_from("<I", data, record + 188)[0]
print("omb_ok", 1 if version == 0x0A000B05 and count == 1 and name == b"SITE" else 0)
print("omb_points", pcount)
print("omb_tin", 1 if runs_at else 0)
print("omb_grid_cells", nx * ny if grid_at else 0)
stored = {struct.unpack_from("<3d", data, points_at + 24 * k) for k in range(point_count)}
missing = 0
for line in open(survey):
    x, y, z = (float(v) for v in line.split()[:3])
    missing += (x, y, z) not in stored
print("omb_missing", missing)


def crossing(a, b, c, d):
    """Parameter t on a-b and u on c-d where the plan segments cross, or None."""
    den = (b[0] - a[0]) * (d[1] - c[1]) - (b[1] - a[1]) * (d[0] - c[0])
    if den == 0:
        return None
    t = ((c[0] - a[0]) * (d[1] - c[1]) - (c[1] - a[1]) * (d[0] - c[0])) / den
    u = ((c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0])) / den
    return (t, u) if 0 <= t <= 1 and 0 <= u <= 1 else None


breakline = [tuple(float(v) for v in line.split()[:3]) for line in open(sys.argv[6]) if len(line.split()) >= 3]
crossings = off_break = 0
levels = set()
index_wrong = 0
for p in polylines:
    pts = [tuple(v.dxf.location) for v in p.vertices]
    level = pts[0][2]
    levels.add(round(level, 9))
    k = level / interval
    want = 1 if abs(k / 5 - round(k / 5)) < 1e-9 else 5
    index_wrong += p.dxf.color != want
    for a, b in zip(pts, pts[1:]):
        for c, d in zip(breakline, breakline[1:]):
            tu = crossing(a, b, c, d)
            if tu:
                crossings += 1
                z = c[2] + tu[1] * (d[2] - c[2])
                off_break += abs(z - level) > 1e-6
print("break_crossings", crossings)
print("break_off", off_break)
print("index_wrong", index_wrong)
texts = [e for e in doc.modelspace() if e.dxftype() == "TEXT"]
print("labels", len(texts))
print("label_off", sum(round(float(t.dxf.text), 9) not in levels for t in texts))
