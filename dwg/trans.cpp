// Coordinate transforms between the world system (WCS), the drawing's current user system
// (UCS), the display system of the current view (DCS) and the system of an entity (ECS, by
// the arbitrary-axis rule). The variables are read straight from the drawing's header buffer.
#include <cmath>

#include "dwgint.h"

namespace {

// The axes are unit vectors in world coordinates. While world is true, dwg_trans ignores the
// frame, so a builder that fills in an origin or axes must also clear the flag or its values have
// no effect.
struct Frame {
  double origin[3] = {0, 0, 0};
  double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  bool world = true;
};

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Cross(const double a[3], const double b[3], double out[3]) {
  double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  dwg_copypoint(out, r);
}
// Normalises in place; false for a zero vector.
bool Unit(double v[3]) {
  double len = std::sqrt(Dot(v, v));
  if (len == 0.0) return false;
  for (int i = 0; i < 3; ++i) v[i] /= len;
  return true;
}

// Reads `count` doubles of a header variable; false when the row is missing or outside.
bool HeaderReals(DwgDrawing* d, const char* name, double* out, int count) {
  const DwgSysvarRow* row = dwg_findsysvar(name);
  // The whole run of 8-byte reals must fit in the header: at offset 100, three reals need a size
  // of at least 124.
  if (!row || row->storageClass != 0 || row->offset < 0 ||
      row->offset + 8 * count > d->header.size)
    return false;
  for (int i = 0; i < count; ++i) out[i] = dwg_rdreal(d->header.data + row->offset + 8 * i);
  return true;
}

bool UcsFrame(DwgDrawing* d, Frame* f) {
  double xd[3], yd[3], z[3];
  if (!HeaderReals(d, "UCSORG", f->origin, 3) || !HeaderReals(d, "UCSXDIR", xd, 3) ||
      !HeaderReals(d, "UCSYDIR", yd, 3))
    return false;
  f->world = false;
  // Z is derived before X and Y are normalised. A zero direction gives a zero product, and the
  // next test then keeps the default axes.
  Cross(xd, yd, z);
  if (!Unit(xd) || !Unit(yd) || !Unit(z)) return true;  // world axes, UCS origin
  dwg_copypoint(f->x, xd);
  dwg_copypoint(f->z, z);
  // Y is rebuilt from Z and X, so the axes are perpendicular even when the stored pair is not.
  // dwg_trans relies on this, as it inverts a frame by dot products alone.
  Cross(z, xd, f->y);
  return true;
}

bool DcsFrame(DwgDrawing* d, Frame* f) {
  double z[3], twist;
  if (!HeaderReals(d, "TARGET", f->origin, 3) || !HeaderReals(d, "VIEWDIR", z, 3) ||
      !HeaderReals(d, "VIEWTWIST", &twist, 1))
    return false;
  f->world = false;
  if (!Unit(z)) { z[0] = 0; z[1] = 0; z[2] = 1; }
  // This is world Z crossed with the view direction, which keeps X horizontal. A vertical
  // direction makes it zero, so the next line picks an X: for z = (0, 0, -1), x is (-1, 0, 0) and
  // y becomes (0, 1, 0).
  double x[3] = {-z[1], z[0], 0}, y[3];
  if (!Unit(x)) { x[0] = z[2] >= 0 ? 1 : -1; x[1] = 0; x[2] = 0; }
  Cross(z, x, y);
  double c = std::cos(twist), s = std::sin(twist);
  // Turns both axes by minus the twist, in radians, about the view direction. At a quarter turn
  // the new X is -y and the new Y is x.
  for (int i = 0; i < 3; ++i) {
    f->x[i] = c * x[i] - s * y[i];
    f->y[i] = s * x[i] + c * y[i];
  }
  dwg_copypoint(f->z, z);
  return true;
}

// The stored extrusion direction of an entity, or null for (0, 0, 1).
const double* EntityNormal(const DwgEntity* e) {
  // Erased and unlisted entities also give null, which EcsFrame treats as the world Z direction.
  if (!e || !e->data || (e->type & DWG_T_ERASED)) return nullptr;
  switch (e->type) {
    case DWG_T_LINE: return static_cast<const DwgLineData*>(e->data)->extrusion;
    case DWG_T_POINT: return static_cast<const DwgPointData*>(e->data)->extrusion;
    case DWG_T_CIRCLE: return static_cast<const DwgCircleData*>(e->data)->extrusion;
    case DWG_T_SHAPE: return static_cast<const DwgShapeData*>(e->data)->extrusion;
    case DWG_T_TEXT: return static_cast<const DwgTextData*>(e->data)->extrusion;
    case DWG_T_ARC: return static_cast<const DwgArcData*>(e->data)->extrusion;
    case DWG_T_TRACE:
    case DWG_T_SOLID: return static_cast<const DwgTraceData*>(e->data)->extrusion;
    case DWG_T_INSERT: return static_cast<const DwgInsertData*>(e->data)->extrusion;
    case DWG_T_ATTDEF: return static_cast<const DwgAttdefData*>(e->data)->extrusion;
    case DWG_T_ATTRIB: return static_cast<const DwgAttribData*>(e->data)->extrusion;
    case DWG_T_POLYLINE: return static_cast<const DwgPolylineData*>(e->data)->extrusion;
    case DWG_T_DIMENSION: return static_cast<const DwgDimensionData*>(e->data)->extrusion;
    default: return nullptr;
  }
}

// ECS by the arbitrary-axis rule; false when its X axis has length 0.
bool EcsFrame(const double normal[3], Frame* f) {
  double n[3] = {0, 0, 1};
  if (normal) dwg_copypoint(n, normal);
  if (!Unit(n)) { n[0] = 0; n[1] = 0; n[2] = 1; }
  if (n[2] == 1.0) return true;  // counts as the WCS
  f->world = false;
  const double wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
  // Close to the Z axis, world Z crossed with n would nearly vanish, so world Y replaces it. For n
  // = (0, 0, -1), X is (-1, 0, 0) and Y is (0, 1, 0), which puts the ECS point (5, 2, 0) at (-5,
  // 2, 0) in the world.
  bool small = std::fabs(n[0]) < 0.015625 && std::fabs(n[1]) < 0.015625;
  Cross(small ? wy : wz, n, f->x);
  if (!Unit(f->x)) return false;
  Cross(n, f->x, f->y);
  dwg_copypoint(f->z, n);
  return true;
}

// A short, an entity name or a 3D vector selects the system. Other shorts and other codes leave
// the default frame, which means the WCS.
bool BuildFrame(const DwgResbuf* side, DwgDrawing* d, Frame* f) {
  if (side->code == DWG_RTSHORT) {
    if (side->value.shortValue == 1) return UcsFrame(d, f);
    if (side->value.shortValue == 2) return DcsFrame(d, f);
    return true;
  }
  if (side->code == DWG_RTENAME) return EcsFrame(EntityNormal(side->value.entityName.entity), f);
  if (side->code == DWG_RT3DPOINT) return EcsFrame(side->value.point, f);
  return true;
}

}  // namespace

DWG_EXPORT int dwg_trans(const double point[3], const DwgResbuf* from, const DwgResbuf* to,
                         int displacement, double result[3], DwgDrawing* drawing) {
  if (!point || !from || !to || !result || !drawing || !drawing->header.data) return DWG_FAIL;
  double p[3];
  dwg_copypoint(p, point);
  // Equal system numbers return before any header variable is read, so they succeed even if the
  // rows are missing.
  if (from->code == DWG_RTSHORT && to->code == DWG_RTSHORT &&
      from->value.shortValue == to->value.shortValue) {
    dwg_copypoint(result, p);
    return DWG_OK;
  }
  Frame a, b;
  // Both frames are built before result is touched, so a failure leaves the caller's array as it
  // was.
  if (!BuildFrame(from, drawing, &a) || !BuildFrame(to, drawing, &b)) return DWG_FAIL;
  if (!a.world) {
    double w[3];
    for (int i = 0; i < 3; ++i)
      w[i] = p[0] * a.x[i] + p[1] * a.y[i] + p[2] * a.z[i] + (displacement ? 0 : a.origin[i]);
    dwg_copypoint(p, w);
  }
  // With orthonormal axes the inverse is a dot product with each axis. For a UCS at (10, 0, 0)
  // with world axes, the WCS point (12, 3, 0) becomes (2, 3, 0), while as a displacement it stays
  // (12, 3, 0) because origins are skipped.
  if (!b.world) {
    if (!displacement)
      for (int i = 0; i < 3; ++i) p[i] -= b.origin[i];
    double l[3] = {Dot(p, b.x), Dot(p, b.y), Dot(p, b.z)};
    dwg_copypoint(p, l);
  }
  dwg_copypoint(result, p);
  return DWG_OK;
}
