// Small models for the statistics tests: lattices of points on a function, their TIN and a
// grid of the same function, put into a surface record.
#pragma once
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ormesa/surface.h"
#include "ormesa/tin.h"

using Surface = std::vector<double>;  // x, y, z per point

// Points on an (nx + 1) x (ny + 1) lattice from (x0, y0) with step h, in sweep order.
inline Surface Lattice(int nx, int ny, double x0, double y0, double h, double (*f)(double, double)) {
    Surface p;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + i * h, y = y0 + j * h;
            p.insert(p.end(), {x, y, f(x, y)});
        }
    return p;
}

inline double PlaneX(double x, double) { return x; }
// Sum of a function of x and one of y: both diagonals of a cell give the same volume.
inline double Curved(double x, double y) { return 3 + std::sin(x) + 0.5 * y * y; }

// Gives the surface these points and their TIN, and makes it current.
inline void SetTin(SurfaceRecord& s, const Surface& pts) {
    const uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    s.Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
    std::memcpy(s.Points, pts.data(), pts.size() * sizeof(double));
    s.PointCount = s.PCount = n;
    TinArrays tin;
    if (BuildTinArrays(s.Points, n, false, TinBuildHooks{}, tin) != TIN_COMPLETE) return;
    s.TinRunEnds = tin.runEnds;
    s.TinNeighbours = tin.neighbours;
    s.TriangleCount = tin.triangleCount;
    CurrentSurface = &s;
}

// Gives the surface a grid of nx x ny cells of size h from (x0, y0).
inline void SetGrid(SurfaceRecord& s, int nx, int ny, double x0, double y0, double h, double (*f)(double, double)) {
    s.CCount[0] = nx, s.CCount[1] = ny;
    s.CSize[0] = s.CSize[1] = h;
    s.Gextents[0] = x0, s.Gextents[1] = y0, s.Gextents[3] = x0 + nx * h, s.Gextents[4] = y0 + ny * h;
    s.Grid = static_cast<float*>(std::malloc(sizeof(float) * size_t(nx + 1) * size_t(ny + 1)));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) s.Grid[j * (nx + 1) + i] = static_cast<float>(f(x0 + i * h, y0 + j * h));
    CurrentSurface = &s;
}

