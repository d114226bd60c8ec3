"""Compares the lines and polylines of two drawings with ezdxf: the second must hold the
first's lines and polylines reversed, in the same order. Prints "checked N" (entities
compared), then one line "FAIL ..." per difference.

A reversed entity keeps its layer, colour, linetype, thickness, elevation and extrusion. A
LINE runs from its end to its start. A polyline runs through the same vertices backwards (a
closed one comes back open with its first vertex repeated); each of its segments, found by
ezdxf's bulge helpers, keeps its arc midpoint and arc length and has its start and end widths
swapped."""
import math
import sys

import ezdxf
from ezdxf.math import Vec3, bulge_to_arc

TOL = 1e-9
failures = []


def fail(what, *values):
    failures.append("FAIL " + what + " " + " ".join(str(v) for v in values))


def near(a, b):
    return (Vec3(a) - Vec3(b)).magnitude <= TOL * max(1.0, Vec3(a).magnitude)


def drawn(path):
    doc = ezdxf.readfile(path)
    return [e for e in doc.modelspace() if e.dxftype() in ("LINE", "POLYLINE")]


def header(e):
    dxf = e.dxf
    values = {
        "layer": dxf.layer,
        "color": dxf.get("color", 256),
        "linetype": dxf.get("linetype", "BYLAYER"),
        "thickness": dxf.get("thickness", 0.0),
        "extrusion": tuple(Vec3(dxf.get("extrusion", (0, 0, 1)))),
    }
    if e.dxftype() == "POLYLINE" and not e.is_3d_polyline:
        values["elevation"] = Vec3(dxf.get("elevation", (0, 0, 0))).z
    return values


def segment(p, q, bulge):
    """Plan midpoint and length of the segment from p to q with this bulge."""
    if bulge == 0:
        return (Vec3(p) + Vec3(q)) * 0.5, (Vec3(q) - Vec3(p)).vec2.magnitude
    centre, start, end, radius = bulge_to_arc(Vec3(p).vec2, Vec3(q).vec2, bulge)
    sweep = (end - start) % math.tau
    middle = start + sweep / 2
    return Vec3(centre.x + radius * math.cos(middle), centre.y + radius * math.sin(middle)), radius * sweep


def vertices(e):
    """(point, bulge, start width, end width) per vertex; a closed polyline's first vertex
    repeated at the end."""
    out = []
    for v in e.vertices:
        start = v.dxf.get("start_width", e.dxf.get("default_start_width", 0.0))
        end = v.dxf.get("end_width", e.dxf.get("default_end_width", 0.0))
        out.append((Vec3(v.dxf.location), v.dxf.get("bulge", 0.0), start, end))
    if e.is_closed:
        out.append((out[0][0], 0.0, 0.0, 0.0))
    return out


def compare_polyline(k, a, b):
    if b.is_closed:
        fail("closed copy", k)
    if a.is_3d_polyline != b.is_3d_polyline:
        fail("kind", k, a.is_3d_polyline, b.is_3d_polyline)
    va, vb = vertices(a), vertices(b)
    if len(va) != len(vb):
        fail("vertex count", k, len(va), len(vb))
        return
    n = len(va)
    for i in range(n):
        if not near(va[i][0], vb[n - 1 - i][0]):
            fail("vertex", k, i, va[i][0], vb[n - 1 - i][0])
    if a.is_3d_polyline:
        return
    for i in range(n - 1):
        # Segment i of the original is segment n - 2 - i of the copy, run the other way.
        p, bulge, start, end = va[i]
        q = va[i + 1][0]
        rp, rbulge, rstart, rend = vb[n - 2 - i]
        rq = vb[n - 1 - i][0]
        mid, length = segment(p, q, bulge)
        rmid, rlength = segment(rp, rq, rbulge)
        if not near(mid, rmid) or abs(length - rlength) > TOL * max(1.0, length):
            fail("segment", k, i, mid, length, rmid, rlength)
        if abs(rbulge + bulge) > TOL:
            fail("bulge", k, i, bulge, rbulge)
        if abs(rstart - end) > TOL or abs(rend - start) > TOL:
            fail("widths", k, i, (start, end), (rstart, rend))


def main():
    before, after = drawn(sys.argv[1]), drawn(sys.argv[2])
    if len(before) != len(after):
        fail("entity count", len(before), len(after))
    for k, (a, b) in enumerate(zip(before, after)):
        if a.dxftype() != b.dxftype():
            fail("type", k, a.dxftype(), b.dxftype())
            continue
        if header(a) != header(b):
            fail("header", k, header(a), header(b))
        if a.dxftype() == "LINE":
            if not near(a.dxf.start, b.dxf.end) or not near(a.dxf.end, b.dxf.start):
                fail("line", k, a.dxf.start, a.dxf.end, b.dxf.start, b.dxf.end)
        else:
            compare_polyline(k, a, b)
    print("checked", min(len(before), len(after)))
    for line in failures:
        print(line)


main()
