"""Reads a DXF file with ezdxf and prints what the tests compare, one fact a line:
audit N | entity TYPE HANDLE LAYER X Y Z | sub TYPE HANDLE X Y Z | layer NAME | style NAME |
ltype NAME | header NAME VALUE | vport NAME LLX LLY URX URY."""
import sys

import ezdxf


def point(e):
    for name in ("start", "center", "insert", "location", "vtx0", "defpoint"):
        if e.dxf.hasattr(name):
            p = e.dxf.get(name)
            return "%r %r %r" % (p[0], p[1], p[2] if len(p) > 2 else 0.0)
    return "- - -"


def main(path):
    doc = ezdxf.readfile(path)
    print("audit", len(doc.audit().errors))
    for layout in (doc.modelspace(), doc.layouts.active_layout()):
        for e in layout:
            print("entity", e.dxftype(), e.dxf.handle, e.dxf.layer, point(e))
            subs = list(e.vertices) + [e.seqend] if e.dxftype() == "POLYLINE" else []
            if e.dxftype() == "INSERT":
                subs = list(e.attribs) + ([e.seqend] if e.attribs else [])
            for s in subs:
                print("sub", s.dxftype(), s.dxf.handle, point(s))
    for t, name in ((doc.layers, "layer"), (doc.styles, "style"), (doc.linetypes, "ltype")):
        for r in t:
            print(name, r.dxf.name)
    for v in doc.viewports:
        print("vport", v.dxf.name, v.dxf.lower_left[0], v.dxf.lower_left[1],
              v.dxf.upper_right[0], v.dxf.upper_right[1])
    for name in ("$ACADVER", "$HANDSEED", "$CLAYER", "$CELTYPE", "$TEXTSTYLE", "$HANDLING"):
        print("header", name, doc.header.get(name, "-"))


if __name__ == "__main__":
    main(sys.argv[1])
