// LISP status functions: the list of surfaces, one property of a surface by key, and the
// change of a surface's description or layer. A surface named in the call is made current
// only for the call: the current surface and `curname` are the same afterwards, whatever
// the outcome.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/lisp_list.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/stats.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgUnknownKey = 315;    // "%s" key
constexpr int MsgCannotSetKey = 316;  // "%s" key
constexpr size_t KeySize = 41;        // keys of at most 40 characters
constexpr size_t TextSize = 81;       // texts of at most 80 characters
constexpr size_t NameSize = 32;       // surface names of at most 31 characters

// Keeps the current surface and `curname` of the moment and puts them back at the end.
class CurrentSurfaceKeeper {
public:
    CurrentSurfaceKeeper() : surface_(CurrentSurface) { std::memcpy(name_, curname, sizeof name_); }
    ~CurrentSurfaceKeeper() {
        if (CurrentSurface != surface_) {
            CurrentSurface = surface_;
            ReleaseMinNeighbourTable();
        }
        std::memcpy(curname, name_, sizeof name_);
    }
    CurrentSurfaceKeeper(const CurrentSurfaceKeeper&) = delete;
    CurrentSurfaceKeeper& operator=(const CurrentSurfaceKeeper&) = delete;

private:
    SurfaceRecord* surface_;
    char name_[sizeof curname];
};

// Makes the surface named by the optional argument current; false when it is unknown. A
// name that is not a string is reported by the reader and the current surface is used.
bool TakeSurface(const hst_resbuf* node) {
    if (!node) return true;
    char name[NameSize] = "";
    if (ArgString(node, name, sizeof name) != 0) return true;
    return ResolveSurface(name, 0) == 0;
}

// Sets the result to nil and reads the key (KeySize bytes); false when it is missing or wrong.
bool ReadKey(const hst_resbuf** args, char* key) {
    hst_retnil();
    *args = hst_getargs();
    return ArgString(*args, key, KeySize) == 0;
}

void ReturnFlag(bool v) { hst_retint(v ? 1 : 0); }
void ReturnText(const char* t) {
    if (t) hst_retstr(t);
}
void ReturnReals(const double* v, int count) {
    std::vector<hst_resbuf> nodes;
    for (int k = 0; k < count; ++k) nodes.push_back(RealNode(v[k]));
    ReturnLispList(nodes);
}
void ReturnPair(const float* words) {
    const double v[2] = {words[0], words[1]};
    ReturnReals(v, 2);
}

int Method(uint32_t flags) {
    if (flags & SURF_GRID_TIN) return 1;
    if (flags & SURF_GRID_TREND) return 2;
    return flags & SURF_GRID_KRIGING ? 3 : 0;
}

// The keys answered without statistics; false when `key` is none of them.
bool AnswerPlainKey(const SurfaceRecord* s, const char* key) {
    auto is = [key](const char* k) { return strcasecmp(key, k) == 0; };
    if (is("Name")) ReturnText(s->Name);
    else if (is("Desc")) ReturnText(s->Desc);
    else if (is("Layer")) ReturnText(s->Layer);
    else if (is("Points")) ReturnFlag(s->Points && s->PointCount > 0);
    else if (is("Breaks")) ReturnFlag(s->Breaks != 0);
    else if (is("Tin")) ReturnFlag(s->TinRunEnds != nullptr);
    else if (is("Deriv")) ReturnFlag(s->Deriv != nullptr);
    else if (is("Grid")) ReturnFlag(s->Grid != nullptr);
    else if (is("Tgrd")) ReturnFlag(s->Tgrd != nullptr);
    else if (is("Own")) ReturnFlag(s->Own != nullptr);
    else if (is("PCount")) hst_retreal(s->PCount);
    else if (is("CSize")) ReturnReals(s->CSize, 2);
    else if (is("CCount")) {
        const double v[2] = {double(s->CCount[0]), double(s->CCount[1])};
        ReturnReals(v, 2);
    } else if (is("Method")) hst_retint(Method(s->Flags));
    else if (is("Pextents")) {
        if (s->Points && s->PointCount > 0) ReturnReals(s->Pextents, 6);
    } else if (is("Gextents")) {
        if (s->Grid) ReturnReals(s->Gextents, 6);
    } else return false;
    return true;
}

// Keys of the groups "T", "G" and "R" (TIN, grid, triangle grid): statistics brought up to
// date, then the pair of words.
void AnswerStatsKey(SurfaceRecord* s, const char* key) {
    const char group = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    SurfaceRecord* owner = group == 'R' ? s->Tgrd : s;
    const bool present = group == 'T' ? s->TinRunEnds != nullptr : group == 'G' ? s->Grid != nullptr : s->Tgrd != nullptr;
    const StatsHalf half = group == 'G' ? STATS_GRID : STATS_TIN;
    if (present && !StatsComputed(owner, half)) ComputeSurfaceStats();
    static const char* const kParts[] = {"slopes", "areas", "volumes"};
    int part = -1;
    for (int k = 0; k < 3; ++k)
        if (strcasecmp(key + 1, kParts[k]) == 0) part = k;
    if (part < 0) {
        PrintMsg(MsgUnknownKey, key);
        return;
    }
    if (!present || !owner->Stats) return;
    const float* words = half == STATS_GRID ? owner->Stats->gridSlopes : owner->Stats->tinSlopes;
    ReturnPair(words + 2 * part);
}

}  // namespace

OM_EXPORT int GetSurfList(void) {
    std::vector<hst_resbuf> nodes;
    int count = 0;
    for (const SurfaceRecord* s = &WorkingSurface; s; s = s->Next) ++count;
    nodes.push_back(ShortNode(count));
    for (const SurfaceRecord* s = &WorkingSurface; s; s = s->Next) nodes.push_back(TextNode(s->Name ? s->Name : "."));
    ReturnLispList(nodes);
    return RTNORM;
}

OM_EXPORT int GetSurfStat(void) {
    const hst_resbuf* args = nullptr;
    char key[KeySize] = "";
    if (!ReadKey(&args, key)) return RTNORM;
    CurrentSurfaceKeeper keep;
    if (!TakeSurface(args->rbnext)) return RTNORM;
    SurfaceRecord* s = CurrentSurface;
    if (AnswerPlainKey(s, key)) return RTNORM;
    if (key[0] && std::strchr("TtGgRr", key[0])) AnswerStatsKey(s, key);
    else PrintMsg(MsgUnknownKey, key);
    return RTNORM;
}

OM_EXPORT int SetSurfStat(void) {
    const hst_resbuf* args = nullptr;
    char key[KeySize] = "";
    if (!ReadKey(&args, key)) return RTNORM;
    const bool desc = strcasecmp(key, "Desc") == 0;
    if (!desc && strcasecmp(key, "Layer") != 0) {
        PrintMsg(MsgCannotSetKey, key);
        return RTNORM;
    }
    char text[TextSize] = "";
    if (ArgString(args->rbnext, text, sizeof text) != 0) return RTNORM;
    CurrentSurfaceKeeper keep;
    if (!TakeSurface(args->rbnext->rbnext)) return RTNORM;
    SurfaceRecord* s = CurrentSurface;
    char** field = desc ? &s->Desc : &s->Layer;
    std::free(*field);
    *field = nullptr;
    s->Flags |= SURF_MODIFIED;
    if (text[0] && text[0] != '.' && SetStringField(field, text) != 0) return RTNORM;
    hst_retvoid();
    return RTNORM;
}
