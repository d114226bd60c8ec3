// The import road of the DXF module: the command dxfin (asks for a DXF file on the command line,
// names the loaded drawing and sets the host's drawing variables), the driver DxfInProc (loads
// the file as the context's new current drawing and repairs what the host needs: text-style
// fonts, a STANDARD style, text insertion points, the viewport table, default tables, the
// current layer and linetype) and DXFPORT_LoadDxfFile (makes the drawing and has the host's
// reader fill it).
//
// Sound forms kept here: a typed name that would not fit with ".dxf" is refused like an invalid
// one; a current layer or linetype the file does not name (or names but lacks) stays layer "0"
// and BYLAYER; a file already open is found by the drawing name dxfin gives it, without regard
// to case; a TEXTSTYLE that names no style of the loaded drawing counts as unset.
#include <cctype>
#include <cstring>
#include <string>

#include "dxfport.h"
#include "host/hxpath.h"
#include "host/winui.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"

namespace dxfport {
namespace {

constexpr size_t kMaxPath = 260;  // names end with their zero inside 260 bytes
constexpr size_t kReply = 264;    // reply buffers hold 260 characters and ".dxf"
constexpr int16_t kFontPair = 1001;
constexpr int16_t kStyleType = 6;

std::string Upper(std::string text) {
    HXU_struprum(text.data());
    return text;
}

// A host text (the host frees it with its records) holding text.
char* HostText(const std::string& text) {
    char* t = zn_create_char_array(text.size());
    if (t) std::memcpy(t, text.c_str(), text.size());
    return t;
}

void ReplaceFont(HxStyleRec& style, const std::string& font) {
    if (char* t = HostText(font)) {
        zn_free(style.font);
        style.font = t;
    }
}

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// --- Text styles -----------------------------------------------------------------------------

struct FontPair {
    char* fixed;
    char* updated;
};

// One style's font: fixed, then settled through the pairs of earlier styles or the host's update.
void SettleFont(int16_t index, HxStyleRec& style, ll_list* pairs) {
    std::string fixed = FixedFontName(style.font);
    ReplaceFont(style, fixed);
    ll_set_list_currpntr(pairs, LL_FIRST);
    for (int32_t n = ll_get_list_count(pairs); n > 0; --n) {
        auto* pair = static_cast<FontPair*>(ll_get_list_data(pairs));
        if (fixed == pair->fixed) {
            ReplaceFont(style, pair->updated);
            HXFO_UpdateTstyleFont(index, &style);
            return;
        }
        ll_set_list_currpntr(pairs, LL_NEXT);
    }
    HXFO_UpdateTstyleFont(index, &style);
    auto* pair = static_cast<FontPair*>(zn_malloc(sizeof(FontPair)));
    if (!pair) return;
    *pair = FontPair{HostText(fixed), HostText(style.font ? style.font : "")};
    if (pair->fixed && pair->updated && ll_add_list_item(pairs, 1, pair, kFontPair) == 0) return;
    zn_purge_char_array(pair->fixed);
    zn_purge_char_array(pair->updated);
    zn_free(pair);
}

void FreeFontPairs(ll_list* pairs) {
    while (auto* pair = static_cast<FontPair*>(ll_delete_list_item(pairs, LL_FIRST, 2))) {
        zn_purge_char_array(pair->fixed);
        zn_purge_char_array(pair->updated);
        zn_free(pair);
    }
    ll_purge_list(pairs);
}

void RepairStyles(int16_t index, HostDrawing& d) {
    ll_list* styles = &d.tables[HX_TBL_STYLE];
    ll_list* pairs = ll_create_list();
    bool standard = false;
    EachItem(styles, [&](void* data) {
        auto* style = static_cast<HxStyleRec*>(data);
        standard |= SameText(style->head.name, "STANDARD");
        if (style->font && *style->font && pairs) SettleFont(index, *style, pairs);
    });
    FreeFontPairs(pairs);
    if (standard) return;
    if (HxStyleRec* style = zn_create_style_tbl()) {
        ll_add_list_item(styles, 0, style, kStyleType);
        HXFO_UpdateTstyleFont(index, style);
    }
}

// --- Entities, viewports, default tables, current layer and linetype ---------------------------

void RepairTexts(int16_t index, ll_list* entities) {
    EachItem(entities, [index](void* entity) {
        int16_t kind = zn_get_entity_type(entity);
        void* data = zn_get_entity_data(entity);
        if (!data) return;
        if (kind == 7 || kind == 11 || kind == 12) {
            auto* text = static_cast<ZnTextData*>(data);
            if (text->halign || text->valign) HXDR_GetTextInsPnt(index, entity, data);
        } else if (kind == 23 && static_cast<ZnComplexData*>(data)->sub) {
            ll_list* sub = static_cast<ZnComplexData*>(data)->sub;
            RepairTexts(index, sub);
        }
    });
}

void RepairViewports(int16_t index, HostDrawing& d) {
    ll_list old = d.tables[HX_TBL_VPORT];
    d.tables[HX_TBL_VPORT] = ll_list{};
    d.vports.count = 0;
    while (void* record = ll_delete_list_item(&old, LL_FIRST, 2))
        HXDB_UpdateVport(index, 0, 0, static_cast<HxVportRec*>(record));
}

void DefaultTables(int16_t index, HostDrawing& d) {
    if (ll_get_list_count(&d.tables[HX_TBL_LTYPE]) == 0) zn_update_ltype_table(&d, 0, 0, zn_create_ltype_tbl());
    if (ll_get_list_count(&d.tables[HX_TBL_LAYER]) == 0) zn_update_layer_table(&d, 0, 0, zn_create_layer_tbl());
    if (ll_get_list_count(&d.tables[HX_TBL_VPORT]) == 0) HXDB_UpdateVport(index, 0, 0, zn_create_vport_tbl());
}

void CurrentLayerAndLtype(HostDrawing& d) {
    const DxfLoadParams& p = Module().load;
    int16_t layer = 0;
    if (HXUI_GetLayerIndex(&d, p.layer, &layer) != 0) HXUI_GetLayerIndex(&d, "0", &layer);
    d.globals.layer = layer;
    HXWT_SetDbParams();
    int16_t ltype = HX_LTYPE_BYLAYER;
    HXUI_GetLtypeIndex(&d, p.ltype, &ltype);
    d.globals.ltype = ltype;
    HXWT_SetDbParams();
}

// --- Loading -----------------------------------------------------------------------------------

// A refusal of the reader: beep and a box or a line.
void ReportRefusal(const HostContext& ctx, const char* text) {
    MessageBeep(0);
    if (Module().DialogMode) MessageBoxA(ctx.window, text, "DXFIN", MB_ICONERROR);
    else HXIO_Write((std::string(text) + "\n").c_str());
}

// The KONVERT question: 1 to convert, 0 not to, -1 when cancelled on the command line.
int ConvertAnswer(const HostContext& ctx) {
    std::string text = Msg("KONVERT");
    if (Module().DialogMode)
        return HXCD_Message(ctx.window, text.c_str(), 0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    char reply[kReply] = "";
    if (HXIO_GetString(1, text.c_str(), reply) != 0) return -1;
    HXU_struprum(reply);
    return reply[0] == 'J' || reply[0] == 'Y';
}

// True when a drawing of the name is open in a slot.
bool AlreadyOpen(const HostContext& ctx, const std::string& name) {
    for (int s = 0; s < 4; ++s)
        if (ctx.slots[s] && SameText(ctx.names[s], name.c_str())) return true;
    return false;
}

// The typed answer as a name to look up: ".dxf" added without extension; empty when too long.
std::string Candidate(const char* answer) {
    std::string name = answer, file;
    hxpath::SplitPath(name, nullptr, &file);
    if (file.find('.') == std::string::npos) name += ".dxf";
    return name.size() < kMaxPath ? name : "";
}

// Asks until a file is found; false after a cancel.
bool AskFile(std::string& found) {
    for (;;) {
        char answer[kReply] = "";
        if (HXIO_GetString(1, Msg("DN").c_str(), answer) != 0) return false;
        std::string name = Candidate(answer);
        if (name.empty()) {
            MessageBeep(0);
            HXIO_Write(Msg("UDN").c_str());
            continue;
        }
        char buffer[kMaxPath + 4] = "";
        if (HXU_file_find(name.c_str(), buffer, 0) == 0 && buffer[0]) {
            HXU_struprum(buffer);
            found = buffer;
            return true;
        }
        MessageBeep(0);
        HXIO_Write(MsgWith("ABDNX", name).c_str());
    }
}

}  // namespace

std::string FixedFontName(const std::string& font) {
    std::string name = Upper(font), folder, file;
    hxpath::SplitPath(name, &folder, &file);
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) return name + ".HSH";
    std::string ext = file.substr(dot);
    if (ext == ".HSH") return name;
    if (ext == ".SHX") return file.substr(0, dot) + ".HSH";
    return folder + file.substr(0, dot) + ".HSH";
}

std::string DrawingName(const std::string& dxf) {
    std::string folder, file;
    hxpath::SplitPath(hxpath::FullPath(dxf), &folder, &file);
    return Upper(folder + file.substr(0, file.find_last_of('.'))) + ".HXD";
}

}  // namespace dxfport

using namespace dxfport;

DXFPORT_API int16_t dxfin(HostContext* ctx) {
    if (!ctx) return -1;
    Module().DialogMode = 0;
    std::string found;
    if (!AskFile(found)) {
        HXIO_CancelMess();
        return -1;
    }
    if (found.size() > 255) return -1;
    if (int16_t status = DxfInProc(ctx, found.c_str(), 0)) return status;
    std::string folder, file;
    hxpath::SplitPath(hxpath::FullPath(ctx->names[ctx->current]), &folder, &file);
    std::string prefix = Upper(folder), base = Upper(folder + file.substr(0, file.find_last_of('.')));
    HXDB_SetDwgName(ctx->current, (base + ".HXD").c_str());
    int16_t* words = CurrentDrawing(ctx)->globals.state;
    words[2] = 0;
    const char* text = base.c_str();
    VAR_WriteUni(-1, "DWGNAME", &text, 2);
    text = prefix.c_str();
    VAR_WriteUni(-1, "DWGPREFIX", &text, 2);
    HostDrawing* d = HXDB_GetDbaseArea(ctx->current);  // its global data as the variables now are
    const HxGlobalVar* style = GlobalVariable(*d, "TEXTSTYLE");
    const char* name = style ? style->text : nullptr;
    bool known = false;
    if (name)
        EachItem(&d->tables[HX_TBL_STYLE], [&](void* s) { known |= SameText(static_cast<HxStyleRec*>(s)->head.name, name); });
    if (!name || !name[0] || !known) {
        text = "STANDARD";
        VAR_WriteUni(-1, "TEXTSTYLE", &text, 0);
    }
    words[1] = 1;
    words[0] = 0;
    HXUndo_Open();
    return 0;
}

DXFPORT_API int16_t DxfInProc(HostContext* ctx, const char* name, int16_t mode) {
    Module().DialogMode = mode;
    if (!ctx || !name) return -1;
    WaitCursor cursor;
    int16_t index = DXFPORT_LoadDxfFile(name);
    if (index < 0) return -1;
    HostDrawing* d = HXDB_GetDbaseArea(index);
    if (!d) {
        HXDB_DestroyDbase(index);
        return -1;
    }
    HXDB_SetDwgName(index, name);
    ctx->current = index;
    RepairStyles(index, *d);
    EachItem(&d->blocks, [index](void* block) {
        if (auto* b = static_cast<HxBlock*>(block); b && b->entities) RepairTexts(index, b->entities);
    });
    RepairTexts(index, &d->entities);
    RepairViewports(index, *d);
    DefaultTables(index, *d);
    CurrentLayerAndLtype(*d);
    return 0;
}

DXFPORT_API int16_t DXFPORT_LoadDxfFile(const char* name) {
    HostContext* ctx = HXWI_GetGlobalData();
    if (!ctx || !name) return -1;
    std::string drawing = DrawingName(name);
    if (AlreadyOpen(*ctx, drawing)) {
        HXCD_Message(ctx->window, MsgWith("DOPEN", drawing).c_str(), 0, 0);
        return -1;
    }
    int16_t index = HXDB_CreateDbase();
    if (index < 0) {
        HXCD_Message(ctx->window, Msg("DBMAX").c_str(), 0, 0);
        return -1;
    }
    HostDrawing* d = HXDB_GetDbaseArea(index);
    std::FILE* file = d ? zn_open_file(name, "rt") : nullptr;
    if (!file) {
        HXDB_DestroyDbase(index);
        return -1;
    }
    int convert = ConvertAnswer(*ctx);
    if (convert < 0) {
        zn_close_file(file);
        HXDB_DestroyDbase(index);
        HXIO_CancelMess();
        return -1;
    }
    DxfLoadParams& params = Module().load;
    params.convert = convert;
    d->slot = index;
    params.layer[0] = params.ltype[0] = 0;
    int16_t r = zn_dxfi_load_dxf_file(file, d, &params);
    if (r == 0) {
        zn_close_file(file);
        return index;
    }
    HXDB_DestroyDbase(index);
    zn_close_file(file);
    if (r == ZN_DXF_NOT_ASCII) ReportRefusal(*ctx, "NO DXF-ASCII-FILE");
    else if (r == ZN_DXF_VERSION13) ReportRefusal(*ctx, "ACAD-Version 13 not supported!");
    return -1;
}
