// Splitting section paths where their segments meet: the list driver and the pair engines
// for two straight segments and for pairs with an arc. Every meeting point of two segments
// of different groups becomes an end point of pieces of both.
//
// The engines run on the host's thread only, one pair at a time.
#pragma once
#include "ormesa/sections_segments.h"

// Two points coincide when their x and their y differ by less than this (strictly); set by
// the graph driver before each run.
extern double CoincidenceTolerance;

// Splits every pair of segments of different groups of the list at their meeting points, in
// place, and returns the new head. The list is consumed: split nodes are freed and their
// pieces take their place. Null for a null head and on failure (memory exhausted).
SegmentNode* IntersectSegmentList(SegmentNode* head);

// Pair engines. 0 on success, 1 on failure. *found becomes 1 when the pair is to be
// replaced by *piecesA and *piecesB (new lists in the direction of their members; a member
// not split comes back as one piece), 0 when the piece lists are not to be used. The members
// are not changed. IntersectLineSegments takes two straight segments, IntersectSegments a
// pair of which at least one is an arc.
int IntersectLineSegments(const SegmentNode* a, const SegmentNode* b, int* found, SegmentNode** piecesA,
                          SegmentNode** piecesB);
int IntersectSegments(const SegmentNode* a, const SegmentNode* b, int* found, SegmentNode** piecesA,
                      SegmentNode** piecesB);

// Carries the closed-run flags of `segment` to its pieces: SegClosedFirst stays on the first
// piece only, SegClosedLast on the last piece only.
void CopyClosedRunFlags(SegmentNode* pieces, const SegmentNode* segment);

// 1 when p and q coincide under CoincidenceTolerance, else 0.
int PointsCoincide(const double* p, const double* q);

// Classifies how b meets a with the plan classifier in a's frame and returns its code (0 no
// contact ... 11 crossing inside both). With contact `first` gets the meeting point (third
// value 0); for codes 5 and 6 `second` gets the other end of the shared stretch likewise.
int ClassifyLinePair(const SegmentNode* a, const SegmentNode* b, double* first, double* second, int* code);
