// Growable point arrays and arc angles of the section code.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "ormesa/dialogs.h"
#include "ormesa/sections_points.h"
#include "ormesa/sections_segments.h"

// Grows a flat array of three-value points by PointArrayBlock points whenever it is full, and
// supplies arc angles and magnitudes that share no state with it. A failed append leaves array,
// count and capacity as they were.
int AppendPoint(const double* point, double** array, uint32_t* count, uint32_t* capacity) {
    if (*count >= *capacity) {
        if (*capacity > UINT32_MAX - PointArrayBlock) {
            NoMemoryAlert();
            return 1;
        }
        const uint32_t grown = *capacity + PointArrayBlock;
        // The block may move here, so point must not lie inside the array.
        void* room = std::realloc(*array, static_cast<size_t>(grown) * 3 * sizeof(double));
        if (!room) {
            NoMemoryAlert();
            return 1;
        }
        *array = static_cast<double*>(room);
        *capacity = grown;
    }
    std::memcpy(*array + 3 * static_cast<size_t>(*count), point, 3 * sizeof(double));
    ++*count;
    return 0;
}

double AngleAboutCentre(const double* point, const SegmentNode* segment) {
    constexpr double pi = std::numbers::pi;
    const double dx = point[0] - segment->centre[0], dy = point[1] - segment->centre[1];
    if (std::fabs(dx) < 1e-15) return dy > 0 ? pi / 2 : dy < 0 ? 3 * pi / 2 : 0.0;
    const double angle = std::atan2(dy, dx);
    // An offset of (-1, -1) gives -3 pi / 4, returned as 5 pi / 4.
    return angle < 0 ? angle + 2 * pi : angle;
}

double LargerAbs(double a, double b) { return std::fabs(a) >= std::fabs(b) ? std::fabs(a) : std::fabs(b); }
