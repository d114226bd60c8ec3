"""Exact cut and fill of triangles, as an independent check of the volume kernel.

Reads lines "x0 y0 z0 x1 y1 z1 x2 y2 z2" (decimal numbers) on standard input and prints,
per line, the integrals of max(z, 0) and min(z, 0) of the linear interpolant over the
triangle in plan, computed symbolically with sympy over the unit simplex.
"""
import sys

import sympy as sp

u, v = sp.symbols("u v", real=True)


def cut_fill(c):
    p = [[sp.Rational(t) for t in c[i:i + 3]] for i in (0, 3, 6)]
    jac = abs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]))
    z = p[0][2] + u * (p[1][2] - p[0][2]) + v * (p[2][2] - p[0][2])
    def integral(f):
        inner = sp.integrate(sp.piecewise_fold(f), (v, 0, 1 - u))
        return sp.nsimplify(sp.integrate(sp.piecewise_fold(inner), (u, 0, 1)))
    return jac * integral(sp.Max(z, 0)), jac * integral(sp.Min(z, 0))


for line in sys.stdin:
    if line.strip():
        cut, fill = cut_fill(line.split())
        print(repr(float(cut)), repr(float(fill)))
