// The export road of the DXF module: the command dxfout (asks for the file name on the command
// line, keeps a backup of an existing file) and the driver DxfOutProc (writes the current drawing
// of the context as an R12 ASCII DXF file: HEADER, TABLES, BLOCKS, ENTITIES).
//
// Sound forms kept here: a name that would not fit is refused like an invalid one; a cancelled
// overwrite question cancels the command; the backup replaces the extension of the file part
// only; DxfOutProc refuses a context without a current drawing before it opens anything, and
// reports a failed write instead of success. The file is written as a temporary file beside
// the target that takes its place only when it was written whole (the backup is made at that
// moment), so a failed write leaves the previous file and no partial one.
#include <cstdio>
#include <string>

#include "dxfport.h"
#include "host/hxpath.h"
#include "host/safe_save.h"
#include "host/winui.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"

namespace dxfport {
namespace {

constexpr size_t kMaxPath = 260;  // names end with their zero inside 260 bytes
constexpr size_t kReply = 264;    // reply buffers hold 260 characters and ".dxf"

// Base name of the drawing's file followed by ".DXF", upper-cased; empty without a file name.
std::string FallbackName(const HostContext& ctx) {
    std::string file;
    hxpath::SplitPath(ctx.names[ctx.current], nullptr, &file);
    if (file.empty()) return "";
    std::string base = file.substr(0, file.find_last_of('.')) + ".DXF";
    HXU_struprum(base.data());
    return base;
}

// The answer as a full, upper-cased name with ".dxf" when it has no extension; empty when the
// name would not fit.
std::string FullName(const std::string& answer, const std::string& fallback) {
    std::string name = answer.empty() ? "" : hxpath::FullPath(answer);
    if (name.empty() || name.size() >= kMaxPath) name = fallback;
    std::string file;
    hxpath::SplitPath(name, nullptr, &file);
    if (!name.empty() && file.find('.') == std::string::npos) name += ".dxf";
    if (name.size() >= kMaxPath) return "";
    HXU_struprum(name.data());
    return name;
}

enum class Ask { Take, Again, Cancel };

// The overwrite question for an existing file.
Ask Overwrite(const std::string& name) {
    char reply[kReply] = "";
    if (HXIO_GetString(1, MsgWith("ABDEX", name).c_str(), reply) != 0) return Ask::Cancel;
    HXU_struprum(reply);
    return reply[0] == 'J' || reply[0] == 'Y' ? Ask::Take : Ask::Again;
}

// Steps of the dialogue: the name taken, or empty after a cancel.
bool AskName(const HostContext& ctx, std::string& name) {
    std::string fallback = FallbackName(ctx);
    for (;;) {
        char answer[kReply] = "";
        if (HXIO_GetString(1, Msg("DN").c_str(), answer) != 0) return false;
        name = FullName(answer, fallback);
        if (HXUI_Valid_File_Name(name.c_str()) != 0) {
            MessageBeep(0);
            HXIO_Write(Msg("UDN").c_str());
            continue;
        }
        if (!hxpath::Exists(name)) return true;
        Ask a = Overwrite(name);
        if (a == Ask::Cancel) return false;
        if (a == Ask::Take) return true;
    }
}

void KeepBackup(const HostContext& ctx, const std::string& name) {
    if (!hxpath::Exists(name)) return;
    std::string backup = BackupName(name);
    hxpath::Remove(backup);
    if (hxpath::Rename(name, backup) != 0) HXCD_Message(ctx.window, "Fehler beim Anlegen Bak!", 0, 0);
}

void WriteDrawing(HostDrawing& d, ZnDxfFile* file) {
    WriteHeaderSection(d, file);
    WriteTablesSection(d, file);
    zn_dxfo_start_blocks_sec(file);
    EachItem(&d.blocks, [file](void* block) { zn_dxfo_put_block(file, static_cast<HxBlock*>(block)); });
    zn_dxfo_end_section(file);
    zn_dxfo_start_entity_sec(file);
    EachItem(&d.entities, [file](void* entity) { zn_dxfo_put_entity(file, entity); });
    zn_dxfo_end_section(file);
    zn_dxfo_end_of_file(file);
}

void ReportWriteError(const HostContext& ctx, const char* name) {
    char text[320];
    std::snprintf(text, sizeof text, "Error writing \"%s\": the file was not written!", name);
    if (Module().DialogMode) HXCD_Message(ctx.window, text, 0, MB_ICONERROR);
    else HXIO_Write(text);
}

// Writes the current drawing of the context to `name`, through a temporary file; with
// `backup`, an existing file becomes the backup just before the new one takes its place.
int16_t WriteDxf(HostContext* ctx, const char* name, int16_t mode, bool backup) {
    Module().DialogMode = mode;
    HostDrawing* d = CurrentDrawing(ctx);
    if (!d || !name) return -1;
    HXMD_ResetVirtIndexCounter();
    hxpath::SafeSave save(name);
    ZnDxfFile* file = zn_dxf_open(save.Temporary().c_str(), 1);
    if (!file) return -1;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    WriteDrawing(*d, file);
    const bool written = zn_dxf_close(file) == 0;
    SetCursor(previous);
    if (written && backup) KeepBackup(*ctx, name);
    if (written && save.Commit()) return 0;
    ReportWriteError(*ctx, name);
    return -1;
}

}  // namespace

std::string BackupName(const std::string& name) {
    std::string folder, file;
    hxpath::SplitPath(name, &folder, &file);
    size_t dot = file.find_last_of('.');
    return folder + (dot == std::string::npos ? file + "." : file.substr(0, dot + 1)) + "BAK";
}

}  // namespace dxfport

using namespace dxfport;

DXFPORT_API int16_t dxfout(HostContext* ctx) {
    if (!ctx || ctx->current < 0) return HXUI_Glb_Err_Handler("Modul: DXFPORT.DLL", -1003);
    Module().DialogMode = 0;
    std::string name;
    if (!AskName(*ctx, name)) {
        HXIO_CancelMess();
        return -1;
    }
    return WriteDxf(ctx, name.c_str(), Module().DialogMode, true);
}

DXFPORT_API int16_t DxfOutProc(HostContext* ctx, const char* name, int16_t mode) {
    return WriteDxf(ctx, name, mode, false);
}
