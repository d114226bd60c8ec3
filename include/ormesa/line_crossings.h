// Line read-outs along a path of two legs A -> B -> C (in plan): where the path crosses the
// TIN of the current surface ("C:DPXNG", "OMI_DPXNG"), and a section through the surface by
// the current query method ("C:DPXSEC", "OMI_DPXSEC"). The path is draped with the drape
// primitives, collecting its nodes instead of drawing them; the typed forms list the nodes
// on the command line and draw temporary vectors along the path, the LISP forms answer a
// list (count, then (x y z label) per node).
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// The nodes of one read-out (x, y, z each, in order along the path), with a label character
// per node and, in the section read-out, whether the surface gave a value at the node.
// Arrays are malloc'ed; FreeNodeList releases them.
struct NodeList {
    uint32_t count = 0;
    double* nodes = nullptr;
    char* labels = nullptr;
    uint8_t* found = nullptr;
};
void FreeNodeList(NodeList* list);

// Z of the gap markers that the crossing read-out puts between an exit and an entry.
constexpr double GapMarkerZ = 9999.99;

// The crossings of A -> B -> C with the TIN edges (or the drape samples), labelled by
// LabelCrossings. 1 done, 0 failed (step refused, memory, or fewer than two nodes inside).
int TraceCrossings(double ax, double ay, double bx, double by, double cx, double cy, NodeList* list);
// The section nodes of A -> B -> C with the found flag of each. 1 done, 0 when the drape step
// is refused (or memory runs out).
int TraceSection(double ax, double ay, double bx, double by, double cx, double cy, NodeList* list);
// Replaces the nodes by the labelled crossing nodes: "L"/"R" at A/C inside the TIN, "C" at
// B, "S" inside, "E" at entries and exits with a gap marker beside each. 0 done, 1 failed
// (fewer than two nodes, or memory after ReportNoMemory).
int LabelCrossings(NodeList* list, const double* a, const double* b, const double* c);
// Labels the section nodes: "L", "C", "R" at A, B, C, "X" without data, "B" at a breakline
// vertex (when breakLabels; the node takes the vertex's z), "E" beside a node without data,
// else "S". 0 done, 1 when the labels cannot be allocated.
int LabelSection(NodeList* list, const double* a, const double* b, const double* c, int breakLabels);

// 1 when the plan position of point lies in a triangle of the current surface's TIN that
// counts (under `triwatch`, none of its sides longer than sqrt(maxSide2)), else 0.
int PointOnTin(const double* point, double maxSide2);

OM_EXPORT int u_dpxng(void);
OM_EXPORT int a_dpxng(void);
OM_EXPORT int u_dpxsec(void);
OM_EXPORT int a_dpxsec(void);
