// Section paths as linked lists of line and arc segments, the engine's per-segment work
// record, and the small plane geometry the path code shares (arc centre from a bulge, the
// rotation of a vector).
//
// A path is a singly linked list of SegmentNode records in path order. Nodes are plain
// records allocated zero-filled by NewSegmentNode and released with FreeSegmentList; the
// list belongs to whoever built it.
#pragma once
#include <cstdint>

// Flag bits of SegmentNode::flags.
constexpr uint32_t SegWholeCircle = 1;   // a whole circle given by centre and radius
constexpr uint32_t SegArc = 2;           // arc: the bulge is not 0
constexpr uint32_t SegStraight = 4;      // straight segment
constexpr uint32_t SegActive = 8;        // part of the path to be cut
constexpr uint32_t SegNewRun = 16;       // starts a new run of the path
constexpr uint32_t SegClosedFirst = 32;  // first segment of a closed run
constexpr uint32_t SegClosedLast = 64;   // last segment of a closed run (returns to the run's start)
constexpr uint32_t Seg3dPolyline = 256;  // the run comes from a 3D polyline
constexpr uint32_t SegFromLine = 512;    // the node comes from a LINE entity

// A point where another segment crosses a whole circle (flag SegWholeCircle only). The
// point (three doubles) is owned by the record.
struct SegmentCrossing {
    double* point;
    SegmentCrossing* next;
};

// Head of a record attached to a node; attached records are owned by the node. Nodes,
// attached records, crossing records and their points are allocated with std::malloc.
struct SegmentAttachment {
    SegmentAttachment* next;
};

struct SegmentNode {
    double start[3];  // first vertex; the third value carries the segment's bulge
    double end[3];    // last vertex; the third value as the vertex list left it
    double centre[3]; // centre of a whole circle (flag SegWholeCircle)
    double bulge;     // tan(included angle / 4); > 0 counter-clockwise, 0 straight
    double radius;    // radius of a whole circle (flag SegWholeCircle)
    SegmentCrossing* crossings;
    uint32_t flags;
    uint32_t group;   // own id per created segment; pieces of one segment share it
    SegmentAttachment* attached;
    SegmentNode* next;
};

// The intersection engine's view of one segment.
struct ArcWork {
    double start[3];
    double end[3];
    double centre[3];
    double radius;  // 0 for a straight segment
    double bulge;
    uint32_t kind;  // 1 centre given, 2 arc, 4 straight
};

// Next group id to hand out; starts at 1, grows with every node a builder makes, never reset.
extern uint32_t SegmentIdCounter;

// A bulge whose magnitude is below this counts as 0.
constexpr double BulgeEpsilon = 1e-6;

// A new zero-filled node, or null when memory is exhausted (no message).
SegmentNode* NewSegmentNode();

// Turns a list of vertex nodes into segments in place: each node's end point becomes a copy
// of the next node's start point and the last node is freed. Lists of fewer than two nodes
// are left alone.
void SegmentsFromVertices(SegmentNode* head);

// With `close` non-zero appends the closing segment of a closed run (flags SegClosedFirst on
// the first node, SegClosedLast on the new one); with 0 marks the run closed when its last
// end equals its first start exactly in x and y. Does nothing on lists of fewer than two
// nodes; when the closing node cannot be made shows the out-of-memory alert and leaves the
// run as it was.
void CloseSectionRun(SegmentNode* head, int close);

// Frees every node from `head` on, with its attached records and crossing list; null is
// accepted.
void FreeSegmentList(SegmentNode* head);

// Fills `work` from `node` (zero-filled first).
void SegmentToArc(const SegmentNode* node, ArcWork* work);

// `startBulge` holds start x, start y and the bulge; `end` the end x and y. On success the
// three values of `startBulge` become centre x, centre y and radius and the result is
// non-zero; 0 (nothing written) for a zero bulge or a zero-length chord.
int ArcCentreFromBulge(double* startBulge, const double* end);

// (outX, outY) = (a + ib)(c + id): the vector (c, d) turned by the angle of cosine a, sine b.
void RotateVector(double a, double b, double c, double d, double* outX, double* outY);

// A record of a list of names.
constexpr int NameListFieldSize = 38;
struct NameListRecord {
    char name[NameListFieldSize];
    NameListRecord* next;
};

// 1 when a record of `list` holds `name` (letter case ignored), else 0.
int FindNameInList(const char* name, const NameListRecord* list);
