# Checks the host's pictures after the surface views. Arguments: the points file (x y z a line)
# and then, per picture, its file name and the view direction expected ("dx dy dz"). For each
# picture one line: "NAME ok", or "NAME" and what is wrong.
#
# The surface is drawn as faces over its points; the picture's frame "view" is the screen's
# window. The zoom window is the points' extents widened by m = max(0.1 x the x extent, 10) on
# every side, and the screen shows it whole at its aspect: the drawing lies inside the view,
# with a gap of m on both sides along one axis and at least m, centred, along the other.
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
TOL = 1e-6

pts = [tuple(float(t) for t in line.split()[:2]) for line in open(sys.argv[1]) if line.strip()]
lo = [min(p[k] for p in pts) for k in range(2)]
hi = [max(p[k] for p in pts) for k in range(2)]
margin = max(0.1 * (hi[0] - lo[0]), 10.0)

args = sys.argv[2:]
for k in range(0, len(args), 2):
    name, want = args[k], [float(t) for t in args[k + 1].split()]
    root = ET.parse(name).getroot()
    view = root.find(".//%srect[@id='view']" % NS)
    if view is None:
        print(name, "has no view frame")
        continue
    x, y = float(view.get("x")), -float(view.get("y"))
    vlo = [x, y - float(view.get("height"))]
    vhi = [x + float(view.get("width")), y]
    xs, ys = [], []
    for line in root.iter(NS + "polyline"):
        for pair in line.get("points").split():
            a, b = pair.split(",")
            xs.append(float(a))
            ys.append(-float(b))
    if not xs:
        print(name, "shows no surface")
        continue
    dlo, dhi = [min(xs), min(ys)], [max(xs), max(ys)]
    problems = []
    if any(dlo[a] < vlo[a] - TOL or dhi[a] > vhi[a] + TOL for a in range(2)):
        problems.append("drawing %s-%s outside the view %s-%s" % (dlo, dhi, vlo, vhi))
    if [round(v, 6) for v in dlo] != [round(v, 6) for v in lo] or [round(v, 6) for v in dhi] != [round(v, 6) for v in hi]:
        problems.append("drawing %s-%s is not the surface %s-%s" % (dlo, dhi, lo, hi))
    gaps = [(dlo[a] - vlo[a], vhi[a] - dhi[a]) for a in range(2)]
    tight = [abs(g[0] - margin) < TOL and abs(g[1] - margin) < TOL for g in gaps]
    loose = [g[0] > margin - TOL and abs(g[0] - g[1]) < TOL for g in gaps]
    if not any(tight) or not all(loose):
        problems.append("gaps %s do not fit the margin %g" % (gaps, margin))
    got = [float(t) for t in view.get("data-viewdir").split()]
    if any(abs(g - w) > TOL for g, w in zip(got, want)):
        problems.append("view direction %s, not %s" % (got, want))
    print(name, "; ".join(problems) if problems else "ok")
