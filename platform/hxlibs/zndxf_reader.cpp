// The host's R12 ASCII DXF reader: fills an empty drawing of the database from a DXF file.
//
// The file is read as pairs of lines (a group code, its value), each line at most 2049
// characters and ending in LF or CR LF. Values are typed by the database's one code table
// (texts, points assembled from x, y and optional z groups, reals, shorts, longs); groups of
// codes the table does not know are passed over. HEADER variables are read by the header
// variable table: $ACADVER of AC1012 or later refuses the file, $CLAYER and $CELTYPE go to the
// caller, $HANDSEED raises the handle counter, and the variables the host keeps take the file's
// values once the whole file has loaded. TABLES records are read by the database's record codec
// (LTYPE and LAYER entered by name, VPORT records into the list only: the importer enters them
// itself); BLOCKS become block definitions with their entities; ENTITIES become entity records
// with POLYLINE and INSERT assembled up to their SEQEND, unknown types kept by name (kind 0).
// Handles are kept as read; missing or repeated ones get new handles above every handle read.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "core_host.h"
#include "db_entities.h"
#include "hxlibs/hxwin.h"
#include "hxlibs/zndxf.h"
#include "hxlibs_view.h"

namespace {

using hxdb::DbList;
using hxdb::VKind;
using hxdb::ZnEntity;

constexpr size_t kMaxLine = 2049;  // characters of a line without its end
constexpr size_t kMaxName = 255;   // characters of a name (layer, linetype, style, block, record)

// Bytes 0x80-0xFF of code page 850 in code page 1252 ("?" where 1252 has no such character).
constexpr unsigned char kOemToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xC1, 0xC2, 0xC0, 0xA9, 0x3F, 0x3F, 0x3F, 0x3F, 0xA2, 0xA5, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xE3, 0xC3, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x3F, 0xCD, 0xCE, 0xCF, 0x3F, 0x3F, 0x3F, 0x3F, 0xA6, 0xCC, 0x3F,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x3F, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x3F, 0xA0,
};

// A failed read: its status.
struct Failed {
    int16_t status;
};
[[noreturn]] void Bad() { throw Failed{ZN_DXF_BAD}; }

std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A group code line: an integer of 0..1071; false otherwise.
bool CodeOf(const std::string& line, int& code) {
    std::string t = Trimmed(line);
    if (t.empty() || t.size() > 6) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    code = std::atoi(t.c_str());
    return code <= 1071;
}

// One group: code, typed value; a text value lives in `text` (the node points into it once the
// group list is final).
struct Group {
    int16_t code;
    hst_resbuf node;
    std::string text;
};
using Groups = std::vector<Group>;

// Links the nodes of a group list into a chain; null when empty.
const hst_resbuf* Chain(Groups& groups) {
    for (size_t i = 0; i < groups.size(); ++i) {
        Group& g = groups[i];
        g.node.rbnext = i + 1 < groups.size() ? &groups[i + 1].node : nullptr;
        if (hxdb::KindOfCode(g.code) == VKind::Text) g.node.resval.rstring = g.text.data();
    }
    return groups.empty() ? nullptr : &groups[0].node;
}

// Angles (groups 50-58) are degrees in the file and radians in the drawing.
void AnglesToRadians(Groups& groups) {
    for (Group& g : groups)
        if (hxdb::IsAngleCode(g.code)) g.node.resval.rreal *= 3.14159265358979323846 / 180.0;
}

const Group* Find(const Groups& groups, int code) {
    for (const Group& g : groups)
        if (g.code == code) return &g;
    return nullptr;
}

class Reader {
public:
    Reader(std::FILE* file, bool convert) : file_(file), convert_(convert) {}

    // The next pair; false at the end of the file before a code line. A code line without its
    // value, a line too long or a code line that is no group code fails the read (-3).
    bool Next(int& code, std::string& value) {
        if (held_) {
            held_ = false;
            code = code_, value = value_;
            return true;
        }
        std::string line;
        if (!Line(line)) return false;
        if (!CodeOf(line, code_)) Bad();
        if (!Line(value_)) Bad();
        code = code_, value = value_;
        return true;
    }
    // Gives the last pair back: the next call of Next returns it again.
    void Unread() { held_ = true; }
    // The next pair, which must exist.
    void Must(int& code, std::string& value) {
        if (!Next(code, value)) Bad();
    }
    // The first pair of the file: false when the file does not start with a group code.
    bool First() {
        std::string line;
        if (!Line(line) || !CodeOf(line, code_)) return false;
        if (!Line(value_)) Bad();
        held_ = true;
        return true;
    }

    // The groups up to the next code 0 (left unread), or also up to a code 9 (header variables).
    void Groups(::Groups& out, bool stopAtVariable = false) {
        int code;
        std::string value;
        while (Next(code, value)) {
            if (code == 0 || (stopAtVariable && code == 9)) {
                Unread();
                return;
            }
            if (code == 999) continue;  // comment
            Group g{static_cast<int16_t>(code), hst_resbuf{}, {}};
            g.node.restype = static_cast<int16_t>(code);
            if (Value(g, value)) out.push_back(std::move(g));
        }
        Bad();  // a file ends with EOF, never inside a record
    }

    // A text value converted when asked.
    std::string Text(std::string value) const {
        if (convert_)
            for (char& c : value)
                if (static_cast<unsigned char>(c) >= 0x80) c = static_cast<char>(kOemToAnsi[static_cast<unsigned char>(c) - 0x80]);
        return value;
    }

private:
    // Reads one line without its end into line; false at the end of the file.
    bool Line(std::string& line) {
        line.clear();
        int c;
        while ((c = std::getc(file_)) != EOF && c != '\n') {
            if (line.size() >= kMaxLine + 1) Bad();  // room for a CR before the LF
            line.push_back(static_cast<char>(c));
        }
        if (c == EOF && line.empty()) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLine) Bad();
        return true;
    }

    static double Real(const std::string& text) {
        std::string t = Trimmed(text);
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end || !std::isfinite(v)) Bad();
        return v;
    }
    static long Integer(const std::string& text, long lo, long hi) {
        std::string t = Trimmed(text);
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end || v < lo || v > hi) Bad();
        return v;
    }

    // Types the value of g by its code; a point takes its y and z groups that follow. False for
    // a code without a value type (passed over).
    bool Value(Group& g, const std::string& value) {
        switch (hxdb::KindOfCode(g.code)) {
        case VKind::Text:
            g.text = Text(value);
            if ((g.code == 2 || g.code == 6 || g.code == 7 || g.code == 8) && g.text.size() > kMaxName) Bad();
            return true;
        case VKind::Point: {
            g.node.resval.rpoint[0] = Real(value);
            for (int k = 1; k < 3; ++k) {
                int code;
                std::string next;
                if (!Next(code, next)) Bad();
                if (code != g.code + 10 * k) {
                    Unread();
                    break;
                }
                g.node.resval.rpoint[k] = Real(next);
            }
            return true;
        }
        case VKind::Real: g.node.resval.rreal = Real(value); return true;
        case VKind::Short: g.node.resval.rint = static_cast<int16_t>(Integer(value, -32768, 32767)); return true;
        case VKind::Long: g.node.resval.rlong = static_cast<int32_t>(Integer(value, INT32_MIN, INT32_MAX)); return true;
        default: return false;
        }
    }

    std::FILE* file_;
    bool convert_;
    bool held_ = false;
    int code_ = 0;
    std::string value_;
};

// A header variable whose value the host takes after the load.
struct HostValue {
    std::string name;
    hst_resbuf node;
    std::string text;
};

class Loader {
public:
    Loader(std::FILE* file, HostDrawing* drawing, DxfLoadParams* params)
        : in_(file, params->convert == 1), d_(*hxlibs::Db(drawing)), view_(drawing), params_(*params) {}

    void Load() {
        if (!in_.First()) throw Failed{ZN_DXF_NOT_ASCII};
        int code;
        std::string value;
        for (;;) {
            in_.Must(code, value);
            if (code == 999) continue;
            if (code != 0) Bad();
            if (value == "EOF") break;
            if (value != "SECTION") Bad();
            std::string section;
            in_.Must(code, section);
            if (code != 2) Bad();
            if (section == "HEADER") Header();
            else if (section == "TABLES") Tables();
            else if (section == "BLOCKS") Blocks();
            else if (section == "ENTITIES") Entities(d_.entities, "ENDSEC");
            else Skip();
        }
        Handles();
        ApplyHostValues();
    }

private:
    // Pairs up to and with "0 ENDSEC".
    void Skip() {
        int code;
        std::string value;
        do in_.Must(code, value);
        while (code != 0 || value != "ENDSEC");
    }

    // "0 <marker>" that must come next; its value.
    std::string Marker() {
        int code;
        std::string value;
        in_.Must(code, value);
        if (code != 0) Bad();
        return value;
    }

    // --- HEADER ---

    void Header() {
        int code;
        std::string value;
        for (;;) {
            in_.Must(code, value);
            if (code == 0 && value == "ENDSEC") return;
            if (code != 9) Bad();
            if (value == "$ACADVER") {  // the version decides before anything else is read
                in_.Must(code, value);
                if (code == 1 && value.size() >= 6 && value.compare(0, 2, "AC") == 0 && std::atoi(value.c_str() + 2) >= 1012)
                    throw Failed{ZN_DXF_VERSION13};
                continue;
            }
            Groups groups;
            in_.Groups(groups, true);
            Variable(value.size() > 1 && value[0] == '$' ? value.substr(1) : value, groups);
        }
    }

    static void Cut(char (&field)[33], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

    void Variable(const std::string& name, const Groups& groups) {
        if (groups.empty()) return;
        const Group& g = groups[0];
        bool text = hxdb::KindOfCode(g.code) == VKind::Text;
        if (name == "CLAYER" && text) return Cut(params_.layer, g.text);
        if (name == "CELTYPE" && text) return Cut(params_.ltype, g.text);
        if (name == "HANDSEED" && text) {
            seed_ = std::strtoull(g.text.c_str(), nullptr, 16);
            return;
        }
        const char* known = nullptr;
        if (int kind = hxdb::DrawingVarKind(name.c_str(), &known)) Keep(known, kind, g);
    }

    // A drawing variable that the host keeps, with a value of the variable's kind.
    void Keep(const char* name, int varKind, const Group& g) {
        hst_resbuf current{};
        if (hxcore::GetVariable(name, current) != RTNORM) return;
        if (current.restype == RTSTR) hst_strfree(current.resval.rstring);
        VKind kind = hxdb::KindOfCode(g.code);
        HostValue h{name, g.node, g.text};
        switch (varKind) {
        case HXV_SHORT: h.node.restype = RTSHORT; break;
        case HXV_REAL: h.node.restype = RTREAL; break;
        case HXV_TEXT: h.node.restype = RTSTR; break;
        default: h.node.restype = RT3DPOINT; break;
        }
        bool fits = (varKind == HXV_SHORT && kind == VKind::Short) || (varKind == HXV_REAL && kind == VKind::Real) ||
                    (varKind == HXV_TEXT && kind == VKind::Text) ||
                    ((varKind == HXV_POINT2 || varKind == HXV_POINT3) && kind == VKind::Point);
        if (fits) hostValues_.push_back(std::move(h));
    }

    // The host's variables take the file's values, with the new drawing current for the names
    // they are checked against.
    void ApplyHostValues() {
        hxdb::HostContext& ctx = hxdb::Context();
        int16_t previous = ctx.current;
        ctx.current = d_.slot;
        for (HostValue& h : hostValues_) {
            if (h.node.restype == RTSTR) {
                if (h.name == "TEXTSTYLE" && !hxdb::FindRecord(d_, hxdb::kStyle, h.text.c_str())) continue;
                h.node.resval.rstring = h.text.data();
            }
            hxcore::SetVariableNode(h.name, h.node, true);
        }
        ctx.current = previous;
    }

    // --- TABLES ---

    void Tables() {
        for (;;) {
            std::string marker = Marker();
            if (marker == "ENDSEC") return;
            if (marker != "TABLE") Bad();
            Groups head;
            in_.Groups(head);
            const Group* name = Find(head, 2);
            int table = name ? hxdb::TableOfName(name->text.c_str()) : -1;
            while ((marker = Marker()) != "ENDTAB") {
                if (marker == "ENDSEC" || marker == "EOF") Bad();
                Groups record;
                in_.Groups(record);
                if (table >= 0) Enter(table, record);
            }
            Groups tail;
            in_.Groups(tail);
        }
    }

    void Enter(int table, Groups& groups) {
        AnglesToRadians(groups);
        hxdb::HxRecHead* rec = hxdb::RecordFromList(table, Chain(groups));
        if (!rec) return;  // a record without a name or with a value its table cannot take
        auto* head = reinterpret_cast<HxRecHead*>(rec);
        switch (table) {
        case hxdb::kVport: hxdb::ListAppend(d_.tables[table], rec, ZN_TBL_VPORT); break;
        case hxdb::kLtype: zn_update_ltype_table(view_, 0, 0, head); break;
        case hxdb::kLayer: zn_update_layer_table(view_, 0, 0, reinterpret_cast<HxLayerRec*>(rec)); break;
        default: hxdb::AddRecord(d_, table, rec); break;
        }
    }

    // --- BLOCKS ---

    void Blocks() {
        for (;;) {
            std::string marker = Marker();
            if (marker == "ENDSEC") return;
            if (marker != "BLOCK") Bad();
            Groups head;
            in_.Groups(head);
            const Group* name = Find(head, 2);
            const Group* flags = Find(head, 70);
            const Group* base = Find(head, 10);
            auto* list = new DbList{};
            auto* block = new HxBlock{hxdb::DupText(name ? name->text.c_str() : ""),
                                      static_cast<int16_t>(flags ? flags->node.resval.rint : 0),
                                      {0, 0, 0},
                                      reinterpret_cast<ll_list*>(list)};
            if (base) std::memcpy(block->base, base->node.resval.rpoint, sizeof block->base);
            hxdb::ListAppend(d_.blocks, block, 0);  // owned by the drawing from here on
            Entities(*list, "ENDBLK");
            Groups tail;
            in_.Groups(tail);
        }
    }

    // --- ENTITIES ---

    // Entities into list up to "0 <end>".
    void Entities(DbList& list, const char* end) {
        ZnEntity* open = nullptr;  // complex entity waiting for its sub-entities
        for (;;) {
            std::string type = Marker();
            if (type == end) return;
            if (type == "ENDSEC" || type == "EOF" || type == "SECTION") Bad();
            Groups groups;
            in_.Groups(groups);
            int kind = hxdb::KindOfType(type.c_str());
            if (kind < 0) kind = 0;
            if (kind == 14 || kind == 12 || kind == 15) {  // VERTEX, ATTRIB, SEQEND
                bool fits = open && (kind == 15 || kind == (open->kind == 13 ? 14 : 12));
                if (fits) Make(type, kind, groups, *open->subList, open);
                if (fits && kind == 15) open = nullptr;
                continue;  // a sub-entity outside its complex entity is dropped
            }
            ZnEntity& e = Make(type, kind, groups, list, nullptr);
            const Group* follow = Find(groups, 66);
            open = kind == 13 || (kind == 23 && follow && follow->node.resval.rint == 1) ? &e : nullptr;
            if (open) e.subList = new DbList{};
        }
    }

    int16_t Ltype(const std::string& name) {
        if (hxdb::SameName(name.c_str(), "BYLAYER")) return hxdb::kLtypeByLayer;
        if (hxdb::SameName(name.c_str(), "BYBLOCK")) return hxdb::kLtypeByBlock;
        int i = hxdb::LtypeIndex(d_, name.c_str());
        if (i < 0) {  // a linetype the file uses without its record: a continuous one of that name
            hxdb::AddRecord(d_, hxdb::kLtype, hxdb::NewRecord(hxdb::kLtype, name.c_str()));
            i = d_.ltypes.count - 1;
        }
        return static_cast<int16_t>(i);
    }

    ZnEntity& Make(const std::string& type, int kind, Groups& groups, DbList& list, ZnEntity* owner) {
        AnglesToRadians(groups);
        ZnEntity& e = hxdb::NewEntity(d_);
        e.kind = static_cast<int16_t>(kind);
        e.item.type = e.kind;
        e.SetOwner(owner);
        e.handle = 0;
        e.color = hxdb::kColorByLayer;
        e.ltype = hxdb::kLtypeByLayer;
        std::string layer = "0";
        if (kind == 0) {
            hst_resbuf name{};
            name.resval.rstring = const_cast<char*>(type.c_str());
            e.groups.Add(0, name);
        }
        for (Group& g : groups) {
            switch (g.code) {
            case 5: e.handle = Handle(g.text); break;
            case 8: if (!g.text.empty()) layer = g.text; break;
            case 6: e.ltype = Ltype(g.text); break;
            case 62: if (g.node.resval.rint >= 0 && g.node.resval.rint <= 256) e.color = g.node.resval.rint; break;
            case 67: if (g.node.resval.rint) e.flags |= hxdb::kPaperSpace; break;
            default:
                if (hxdb::KindOfCode(g.code) == VKind::Text) g.node.resval.rstring = g.text.data();
                e.groups.Add(g.code, g.node);
            }
        }
        e.layer = static_cast<int16_t>(hxdb::EnsureLayer(d_, layer.c_str()));
        hxdb::PlaceGroups(d_, e);
        hxdb::SyncAlign(e);
        hxdb::ListAppendEmbedded(list, e.item);
        return e;
    }

    // A handle read: kept when valid and not yet used, else 0 (a new one is given later).
    uint64_t Handle(const std::string& text) {
        std::string t = Trimmed(text);
        if (t.empty() || t.size() > 16 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return 0;
        uint64_t h = std::strtoull(t.c_str(), nullptr, 16);
        return h && used_.insert(h).second ? h : 0;
    }

    // Handles for the entities that have none, above every handle read; the counter above
    // them and $HANDSEED.
    void Handles() {
        uint64_t top = 0;
        size_t n = hxdb::EntityCount(d_);
        for (uint64_t id = 1; id <= n; ++id) top = std::max(top, hxdb::EntityById(d_, id)->handle);
        for (uint64_t id = 1; id <= n; ++id)
            if (ZnEntity* e = hxdb::EntityById(d_, id); e->handle == 0) e->handle = ++top;
        d_.nextHandle = std::max(top + 1, seed_);
    }

    Reader in_;
    hxdb::HostDrawing& d_;
    HostDrawing* view_;
    DxfLoadParams& params_;
    uint64_t seed_ = 1;
    std::unordered_set<uint64_t> used_;
    std::vector<HostValue> hostValues_;
};

}  // namespace

HXLIBS_API int16_t zn_dxfi_load_dxf_file(std::FILE* file, HostDrawing* drawing, DxfLoadParams* params) {
    if (!file || !drawing || !params) return ZN_DXF_BAD;
    try {
        Loader(file, drawing, params).Load();
        return 0;
    } catch (const Failed& f) {
        return f.status;
    } catch (const std::bad_alloc&) {
        return ZN_DXF_NOMEM;
    }
}
