"""Checks what the demonstration leaves: the DXF file and its picture.

    demo_check.py DXF SVG INTERVAL

Prints "polylines N", "audit_errors N", "off_level N" (vertices whose z is no multiple of the
interval) and "svg_ok 0|1".
"""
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
