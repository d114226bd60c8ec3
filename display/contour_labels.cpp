// Contour labels: the user picks points on contour polylines; at each pick a construction
// circle as wide as the label cuts a gap into the polyline through the host's TRIM, the
// circle is removed and the polyline's elevation is written into the gap, turned along the
// line and never upside down. Object snap "nearest" holds while the command runs so that the
// picks land on the lines.
#include "ormesa/contour_labels.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ormesa/args.h"

ContourLabelState ContourLabels;

namespace {

constexpr int NearestSnap = 512;
constexpr int KeywordsOnly = 256;
constexpr double CommonTextSize = 0.2;  // a default TEXTSIZE that gives unreadable labels
constexpr double DefaultLabelHeight = 10;
constexpr size_t ElevationTextSize = 128;

// An entity's list, released when the holder ends.
class EntityList {
public:
    explicit EntityList(const hst_name name) : list_(hst_entget(name)) {}
    ~EntityList() { hst_relrb(list_); }
    EntityList(const EntityList&) = delete;
    EntityList& operator=(const EntityList&) = delete;

    const hst_resbuf* Find(int code) const { return list_ ? FindResbuf(list_, code) : nullptr; }
    std::string Text(int code) const {
        const hst_resbuf* n = Find(code);
        return n && n->resval.rstring ? n->resval.rstring : "";
    }
    bool Is(const char* type) const { return Text(0) == type; }

private:
    hst_resbuf* list_;
};

void CopyName(const hst_name from, hst_name to) { std::memcpy(to, from, sizeof(hst_name)); }

double Distance2D(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The angle from `pick` to the nearer end of the polyline (the first one when both are as
// far).
double AngleToNearerEnd(const double* pick, const hst_name polyline) {
    double first[3] = {pick[0], pick[1], pick[2]}, last[3] = {pick[0], pick[1], pick[2]};
    PolylineFirstVertex(polyline, first);
    PolylineLastVertex(polyline, last);
    return hst_angle(pick, Distance2D(pick, last) < Distance2D(pick, first) ? last : first);
}

// The text angle from the ends of the gap (see the cases below), turned by pi when it would
// read upside down.
double LabelAngle(const double* pick, const hst_name polyline, const hst_name newest, bool exists, bool split,
                  bool closed) {
    double a = 0;
    double from[3] = {pick[0], pick[1], pick[2]}, to[3] = {pick[0], pick[1], pick[2]};
    if (exists && split && closed) {
        PolylineFirstVertex(polyline, from);
        PolylineLastVertex(polyline, to);
        a = hst_angle(from, to);
    } else if (exists && split) {
        // The end before the gap, then the start of the piece after it.
        PolylineLastVertex(polyline, from);
        PolylineFirstVertex(newest, to);
        a = hst_angle(from, to);
    } else {
        a = AngleToNearerEnd(pick, exists ? polyline : newest);
    }
    const double pi = 4 * std::atan(1.0);
    if (a > pi / 2 && a < 3 * pi / 2) a += pi;
    return a;
}

// Cuts the gap with the circle; on success `newest` is the newest entity afterwards.
bool TrimGap(const hst_name circle, const hst_name polyline, const double* pick, hst_name newest) {
    const int status = hst_command(RTSTR, ".TRIM", RTLB, RTENAME, circle, RT3DPOINT, pick, RTLE, RTSTR, "", RTLB,
                                   RTENAME, polyline, RT3DPOINT, pick, RTLE, RTSTR, "", 0);
    return status == RTNORM && hst_entlast(newest) == RTNORM;
}

// Reads a short host variable into `value`; the status of the read.
int GetShort(const char* name, int16_t* value) {
    hst_resbuf node{};
    const int status = hst_getvar(name, &node);
    if (status == RTNORM) *value = node.resval.rint;
    return status;
}

int SetShort(const char* name, int16_t value) {
    hst_resbuf* node = hst_newrb(RTSHORT);
    if (!node) return RTERROR;
    node->resval.rint = value;
    const int status = hst_setvar(name, node);
    hst_relrb(node);
    return status;
}

// LabelTextHeight from TEXTSIZE and the user's answer; the status of a failed TEXTSIZE read,
// else RTNORM.
int AskLabelHeight() {
    hst_resbuf size{};
    const int status = hst_getvar("TEXTSIZE", &size);
    if (status != RTNORM) return status;
    double& height = ContourLabels.LabelTextHeight;
    height = size.resval.rreal;
    if (height == 0 || height == CommonTextSize) height = DefaultLabelHeight;
    char prompt[ElevationTextSize + 32];
    std::snprintf(prompt, sizeof prompt, "\nEnter text height <%f>:", height);
    double typed = 0;
    if (hst_getdist(nullptr, prompt, &typed) == RTNORM) height = typed == 0 ? DefaultLabelHeight : typed;
    return RTNORM;
}

// One pick of the loop; false when the loop ends.
bool LabelOnePick() {
    hst_initget(KeywordsOnly, "Undo");
    hst_name entity = {0, 0};
    double pick[3] = {0, 0, 0};
    const int status = hst_entsel("\nSelect label location:", entity, pick);
    if (status == RTCAN || status == RTERROR) return false;
    if (status == RTKWORD) {
        char keyword[132] = {};
        if (hst_getinput(keyword) != RTNORM) return false;
        if (std::strcmp(keyword, "Undo") == 0) hst_command(RTSTR, ".undo", RTSTR, "B", 0);
    } else if (status == RTNORM && EntityList(entity).Is("POLYLINE")) {
        PlaceContourLabel(pick, entity, nullptr);
    }
    return true;
}

}  // namespace

int PolylineFirstVertex(const hst_name polyline, double* point) {
    hst_name sub;
    if (hst_entnext(polyline, sub) != RTNORM) return 1;
    const EntityList vertex(sub);
    const hst_resbuf* p = vertex.Find(10);
    if (!vertex.Is("VERTEX") || !p) return 1;
    std::memcpy(point, p->resval.rpoint, 3 * sizeof(double));
    return 0;
}

int PolylineLastVertex(const hst_name polyline, double* point) {
    hst_name at, next;
    CopyName(polyline, at);
    bool found = false;
    while (hst_entnext(at, next) == RTNORM) {
        const EntityList sub(next);
        if (!sub.Is("VERTEX")) break;  // the SEQEND, or past the polyline
        if (const hst_resbuf* p = sub.Find(10)) {
            std::memcpy(point, p->resval.rpoint, 3 * sizeof(double));
            found = true;
        }
        CopyName(next, at);
    }
    return found ? 0 : 1;
}

void TrimTrailingZeros(char* text) {
    if (!std::strchr(text, '.')) return;
    size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == '0') text[--n] = '\0';
    if (n > 1 && text[n - 1] == '.') text[--n] = '\0';
}

int MakeContourLabelText(const char* text, const double* point, double angle, const char* layer, int color) {
    hst_resbuf style{};
    if (hst_getvar("TEXTSTYLE", &style) != RTNORM || style.restype != RTSTR || !style.resval.rstring) return 0;
    // Group 11 repeats the insertion point: justified texts are placed by their alignment point.
    hst_resbuf* list = hst_buildlist(RTDXF0, "TEXT", 1, text, 7, style.resval.rstring, 8, layer, 10, point, 11, point,
                                     40, ContourLabels.LabelTextHeight, 50, angle, 62, color, 72, 1, 73, 2, 0);
    hst_strfree(style.resval.rstring);
    const bool made = list && hst_entmake(list) == RTNORM;
    hst_relrb(list);
    return made ? 1 : 0;
}

int PlaceContourLabel(double* pick, const hst_name polyline, const double* /*second*/) {
    double first[3];
    if (PolylineFirstVertex(polyline, first) != 0) return 0;
    const EntityList header(polyline);
    const std::string layer = header.Text(8);
    const hst_resbuf* colorNode = header.Find(62);
    const hst_resbuf* flagsNode = header.Find(70);
    const int color = colorNode ? colorNode->resval.rint : 256;
    const bool closed = flagsNode && (flagsNode->resval.rint & 1);

    char text[ElevationTextSize] = {};
    hst_rtos(first[2], -1, -1, text);
    text[ElevationTextSize - 1] = '\0';
    TrimTrailingZeros(text);
    const double radius = static_cast<double>(std::strlen(text)) * ContourLabels.LabelTextHeight * 0.5;
    pick[2] = first[2];

    hst_resbuf* circleList = hst_buildlist(RTDXF0, "CIRCLE", 10, pick, 40, radius, 0);
    const bool made = circleList && hst_entmake(circleList) == RTNORM;
    hst_relrb(circleList);
    hst_name circle, newest;
    if (!made || hst_entlast(circle) != RTNORM) return 0;
    if (!TrimGap(circle, polyline, pick, newest)) {
        hst_entdel(circle);
        return 0;
    }
    const bool exists = hst_entcheck(polyline) == RTNORM;
    const bool split = EntityList(newest).Text(5) != EntityList(circle).Text(5);
    if (hst_entdel(circle) != RTNORM) {
        hst_printf("\nError deleting circle in contour labeling");
        return 0;
    }
    const double angle = LabelAngle(pick, polyline, newest, exists, split, closed);
    MakeContourLabelText(text, pick, angle, layer.c_str(), color);
    return 1;
}

OM_EXPORT int contour_label(void) {
    hst_command(RTSTR, ".UNDO", RTSTR, "M", 0);
    const int status = AskLabelHeight();
    if (status != RTNORM) return status;
    int16_t osmode = 0;
    GetShort("OSMODE", &osmode);
    SetShort("OSMODE", NearestSnap);
    while (LabelOnePick()) {
    }
    return SetShort("OSMODE", osmode);
}
