// The record level of DEM files: fixed-width integer and real fields, the A record, the
// head of a profile, elevation fields, and the record stream (back to back or line-ended).
//
// Nothing here touches a surface: the functions work on record buffers, so the import can
// check every value before it places it.
#include "ormesa/dem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A record field: 1-based position and width.
struct DemField {
    size_t pos, width;
};

// The A record fields the import reads.
constexpr DemField kPattern{151, 6}, kRefSystem{157, 6}, kGroundUnit{529, 6}, kElevUnit{535, 6};
constexpr DemField kCorners{547, 24}, kResolution{817, 12}, kRows{853, 6}, kColumns{859, 6};
// The profile head fields.
constexpr DemField kProfileRow{1, 6}, kProfileColumn{7, 6}, kProfileCount{13, 6};
constexpr DemField kProfileX{25, 24}, kProfileY{49, 24}, kProfileDatum{73, 24};
constexpr size_t kElevationWidth = 6;
constexpr size_t kFirstElevationPos = 145;

// Lengths of A records other than kDemRecordSize that producers write, probed in order
// when the record after a back-to-back A record is not the first profile.
constexpr long kOtherHeaderLengths[] = {1021, 893};

// Fallback spacings by reference system (geographic: arc-seconds; others: meters or feet).
constexpr double kGeographicSpacing = 3.0;
constexpr double kPlaneSpacing = 30.0;

bool ReadInt(const char* record, DemField f, int32_t* value) {
    return DemInteger(record, f.pos, f.width, value);
}

// True when `text` starts with the identification of a first profile as the format writes
// it (row 1, column 1 or 0, right-aligned in 6 characters each).
bool IsFirstProfile(const char* text) {
    return std::memcmp(text, "     1     1", 12) == 0 || std::memcmp(text, "     1     0", 12) == 0;
}

}  // namespace

bool DemInteger(const char* record, size_t pos, size_t width, int32_t* value) {
    const char* at = record + pos - 1;
    const char* end = at + width;
    while (at < end && *at == ' ') ++at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    int64_t v = 0;
    bool digits = false;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        digits = true;
        if (v <= INT32_MAX) v = v * 10 + (*at - '0');
    }
    if (negative) v = -v;
    *value = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : v);
    return digits && v == *value;
}

bool DemReal(char* record, size_t pos, size_t width, double* value) {
    char text[32];
    char* field = record + pos - 1;
    for (size_t i = 0; i < width; ++i) {
        if (field[i] == 'D' || field[i] == 'd') field[i] = 'E';
        text[i] = field[i];
    }
    text[width] = '\0';
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    const bool ok = end != text && std::isfinite(v);
    *value = ok ? v : 0;
    return ok;
}

DemHeader ParseDemHeader(char* record) {
    DemHeader h;
    ReadInt(record, kPattern, &h.pattern);
    ReadInt(record, kRefSystem, &h.refSystem);
    ReadInt(record, kGroundUnit, &h.groundUnit);
    ReadInt(record, kElevUnit, &h.elevUnit);
    ReadInt(record, kRows, &h.rows);
    ReadInt(record, kColumns, &h.columns);
    for (size_t i = 0; i < 8; ++i) DemReal(record, kCorners.pos + i * kCorners.width, kCorners.width, &h.corners[i]);
    double resolution[3];
    for (size_t i = 0; i < 3; ++i)
        if (!DemReal(record, kResolution.pos + i * kResolution.width, kResolution.width,
                     &resolution[i]) ||
            resolution[i] <= 0)
            resolution[i] = 0;
    const double fallback = h.refSystem == 0 ? kGeographicSpacing : kPlaneSpacing;
    for (int i = 0; i < 2; ++i) h.spacing[i] = resolution[i] > 0 ? resolution[i] : fallback;
    h.zResolution = resolution[2] > 0 ? resolution[2] : 1.0;
    return h;
}

DemProfileHead ParseProfileHead(char* record) {
    DemProfileHead p;
    ReadInt(record, kProfileRow, &p.row);
    ReadInt(record, kProfileColumn, &p.column);
    const bool counted = ReadInt(record, kProfileCount, &p.m);
    const bool placed = DemReal(record, kProfileX.pos, kProfileX.width, &p.x) &&
                        DemReal(record, kProfileY.pos, kProfileY.width, &p.y);
    if (!DemReal(record, kProfileDatum.pos, kProfileDatum.width, &p.datum)) p.datum = 0;
    p.damaged = !counted || !placed || p.m < 1 || p.m > kDemMaxNodes;
    return p;
}

bool DemElevation(const char* record, bool first, int index, int32_t* value) {
    const size_t pos = (first ? kFirstElevationPos : 1) + static_cast<size_t>(index) * kElevationWidth;
    return DemInteger(record, pos, kElevationWidth, value) && *value != kDemVoid;
}

bool DemRecordReader::ReadHeader(std::FILE* file, DemRecord record) {
    file_ = file;
    size_t n = 0;
    int c = 0;
    while (n < kDemRecordSize && (c = std::getc(file)) != EOF && c != '\n') record[n++] = c ? static_cast<char>(c) : ' ';
    if (n == 0 && c == EOF) return false;
    lineEnded_ = c == '\n';
    if (lineEnded_) {
        if (n > 0 && record[n - 1] == '\r') --n;
    } else {
        if (n < kDemRecordSize) return false;
        c = std::getc(file);
        if (c == '\r') {
            const int after = std::getc(file);
            if (after != '\n' && after != EOF) std::ungetc(after, file);
            lineEnded_ = true;
        } else if (c == '\n') {
            lineEnded_ = true;
        } else if (c != EOF) {
            std::ungetc(c, file);
        }
    }
    std::memset(record + n, ' ', kDemRecordSize - n);
    record[kDemRecordSize] = '\0';
    dataStart_ = std::ftell(file);
    if (lineEnded_ || dataStart_ < 0) return true;
    // Back to back: the first profile normally starts right after the A record.
    char probe[16] = "";
    if (std::fread(probe, 1, 12, file) == 12 && IsFirstProfile(probe)) return Rewind();
    for (long length : kOtherHeaderLengths) {
        if (std::fseek(file, length, SEEK_SET) != 0) break;
        if (std::fread(probe, 1, 12, file) == 12 && IsFirstProfile(probe)) {
            dataStart_ = length;
            break;
        }
    }
    return Rewind();
}

bool DemRecordReader::Next(DemRecord record) {
    size_t n = 0;
    if (lineEnded_) {
        int c = 0;
        bool any = false;
        while ((c = std::getc(file_)) != EOF) {
            any = true;
            if (c == '\n') break;
            if (n < kDemRecordSize) record[n++] = c ? static_cast<char>(c) : ' ';
        }
        if (!any) return false;
        if (c == '\n' && n > 0 && n < kDemRecordSize && record[n - 1] == '\r') --n;
    } else {
        n = std::fread(record, 1, kDemRecordSize, file_);
        if (n == 0) return false;
        for (size_t i = 0; i < n; ++i)
            if (!record[i]) record[i] = ' ';
    }
    std::memset(record + n, ' ', kDemRecordSize - n);
    record[kDemRecordSize] = '\0';
    return true;
}

bool DemRecordReader::Rewind() { return std::fseek(file_, dataStart_, SEEK_SET) == 0; }
