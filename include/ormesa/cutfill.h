// Cut and fill of triangles and quadrilaterals against the plane z = 0.
//
// Positive z is cut, negative z is fill; fill is carried as a negative number. A point is
// three doubles x, y, z. Nothing here keeps state or allocates.
#pragma once

// Splits the triangle where its edges cross z = 0 when it has a corner strictly below and
// one strictly above 0: writes 2 or 3 sub-triangles (3 points each) into `pieces` and
// returns their count; 0 (nothing written) otherwise.
int SplitAtZero(const double* p0, const double* p1, const double* p2, double pieces[3][3][3]);
// Signed volume of the prism between the triangle and z = 0: signed plan area (positive for
// counter-clockwise corners) times the z of the centroid.
double PrismVolume(const double* p0, const double* p1, const double* p2);
// Plan area of the triangle, never negative (three of its differences taken in single
// precision).
double PlanArea(const double* p0, const double* p1, const double* p2);
// The mean of the three points; returns 0.
int TriangleCentroid(const double* p0, const double* p1, const double* p2, double* centroid);
// Cut (>= 0) and fill (<= 0) of a triangle; returns cut + fill. With `signedMode` 1 a
// triangle that does not cross 0 puts its signed prism volume into cut when >= 0, else fill.
double TriangleCutFill(const double* p0, const double* p1, const double* p2, double* cut,
                       double* fill, int signedMode);
// Cut and fill of the quadrilateral p0 p1 p2 p3 (ring order, or a rectangle's corners in any
// order; p3 equal to p2 gives the triangle p0 p1 p2); returns cut + fill.
double QuadCutFill(const double* p0, const double* p1, const double* p2, const double* p3,
                   double* cut, double* fill);
// Cut and fill of a grid cell of size dx by dy with the node values z00 (lower left), z10
// (lower right), z11 (upper right) and z01 (upper left), taken in the cell's own frame;
// returns cut + fill.
double CellCutFill(double z00, double z10, double z11, double z01, double dx, double dy,
                   double* cut, double* fill);
