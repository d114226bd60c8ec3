// The surface-operation command: "C:SOP" asks for a keyword and its operands on the command
// line, "OMI_SOP" takes them from the LISP argument list; both hand the table row to
// RunSurfaceOp, which resolves the operands, computes through ApplySurfaceOp, describes the
// result in the working surface and rebuilds the parts the operands had. "LIst" lists the
// surfaces. The management rows go to their own unit; the window and cell rows are set by
// the two forms before any operand is resolved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/filename.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/tgrd.h"
#include "ormesa/tin.h"
#include "ormesa/trend.h"

namespace {

constexpr int MsgListPause = 13;
constexpr int MsgListEnd = 15;
constexpr int MsgSecondOperand = 323;
constexpr int MsgKeywordPrompt = 401;
constexpr int MsgUnknownKeyword = 402;
constexpr int MsgNoSuchSurface = 406;
constexpr int MsgSurfacePrompt = 474;  // kinds 2 and 3
constexpr int MsgOneSurfacePrompt = 475;
constexpr int MsgNamePrompt = 472;
constexpr int MsgNameOrAllPrompt = 473;
constexpr int MsgNoSecondOperand = 479;
constexpr int MsgListHeader = 480;
constexpr int MsgReadPrompt = 655;
constexpr int MsgDistancePrompt = 722;
constexpr int MsgFactorPrompt = 723;
constexpr int MsgAnglePrompt = 724;
constexpr int MsgZeroFactor = 725;

constexpr size_t TextSize = 132;
enum : uint8_t {
    OP_CLEAR = 102, OP_WINDOW = 103, OP_CSIZE = 104, OP_CCOUNT = 105, OP_CFACTOR = 106, OP_COPY = 107,
    OP_MOVE = 108, OP_LIST = 109, OP_HELP = 110, OP_WRITE = 111, OP_READ = 112, OP_LOAD = 113,
    OP_RENAME = 115, OP_DESC = 116, OP_LAYER = 117, OP_RESIDUAL = 118, OP_TREND = 119, OP_OFFSET = 157,
};
enum : uint8_t { OP_ZROT = 152, OP_XSCALE = 155, OP_YSCALE = 156 };

const SopOperatorRow& Row(int row) { return SopOperatorTable[row]; }

bool IsCellRow(int op) { return op == OP_CSIZE || op == OP_CCOUNT || op == OP_CFACTOR; }

// Kind 1 rows that take a text of their own after the surface name.
bool TakesSecondText(int op) {
    return op == OP_CLEAR || op == OP_WRITE || op == OP_COPY || op == OP_MOVE || op == OP_RENAME ||
           op == OP_DESC || op == OP_LAYER;
}

std::string KeywordList() {
    std::string text;
    for (int r = 0; Row(r).keyword; ++r) text += (r ? " " : "") + std::string(Row(r).keyword);
    return text;
}

// The keyword list in lines of about 64 characters.
void PrintKeywordList() {
    std::string rest = KeywordList();
    while (rest.size() > 64) {
        const size_t cut = rest.find(' ', 60);
        if (cut == std::string::npos) break;
        hst_printf("\n%s", rest.substr(0, cut).c_str());
        rest.erase(0, cut + 1);
    }
    if (!rest.empty()) hst_printf("\n%s", rest.c_str());
}

// The text upper-cased into `out` (TextSize bytes); an empty text becomes ".".
void OperandName(const char* text, char* out) {
    std::snprintf(out, TextSize, "%s", text && text[0] ? text : ".");
    UpperCaseInPlace(out);
}

const char* NameOf(const SurfaceRecord* s) { return s == &WorkingSurface || !s->Name ? "." : s->Name; }

// A text that is a number as a whole.
bool WholeNumber(const char* text, double* value) {
    if (!StartsNumber(text)) return false;
    const char* end = SkipReal(text);
    if (!end || *end) return false;
    *value = std::atof(text);
    return true;
}

// The second operand: B, or the constant. False when the command ends.
bool SecondOperand(int kind, const char* second, double given, SurfaceRecord** b, int* useConstant,
                   double* constant) {
    *b = nullptr;
    *useConstant = 1;
    *constant = 1.0;
    if (kind == 1) return true;
    if (kind == 4) {  // the number is the operand, 0 included: nothing to ask for
        *constant = given;
        return true;
    }
    char name[TextSize];
    if (second && second[0]) {
        OperandName(second, name);
        *b = FindSurface(name);
        *useConstant = 0;
    } else if (second && given != 0) {
        *constant = given;
    } else {
        PrintMsg(MsgSecondOperand);
        char reply[TextSize] = "";
        if (hst_getstring(0, kind == 3 ? " <none>: " : ": ", reply) != RTNORM) return false;
        if (!reply[0]) {
            if (kind == 2) {
                PrintMsg(MsgNoSecondOperand);
                return false;
            }
            return true;
        }
        OperandName(reply, name);
        if ((*b = FindSurface(name)) != nullptr) {
            *useConstant = 0;
        } else if (!WholeNumber(reply, constant)) {
            PrintMsg(MsgNoSuchSurface);
            return false;
        }
    }
    // A given name that names no surface ends the command: a computation never runs with
    // neither a surface nor the constant.
    if (!*useConstant && !*b) {
        PrintMsg(kind == 2 ? MsgNoSecondOperand : MsgNoSuchSurface);
        return false;
    }
    return true;
}

// The parts of the operands that the result is rebuilt with.
struct OperandParts {
    bool tin, grid, tgrd;
    explicit OperandParts(const SurfaceRecord* a, const SurfaceRecord* b)
        : tin(a->TinRunEnds || (b && maxsop && b->TinRunEnds)), grid(a->Grid || (b && maxsop && b->Grid)),
          tgrd(a->Tgrd || (b && maxsop && b->Tgrd)) {}
};

void DescribeResult(const SopOperatorRow& r, const SurfaceRecord* a, const SurfaceRecord* b,
                    int useConstant, double constant) {
    const std::string what = r.description ? r.description : r.keyword;
    std::string text;
    if (r.kind == 1) text = what + " " + NameOf(a);
    else if (useConstant) text = std::string(NameOf(a)) + " " + what + " " + RealToText(constant);
    else text = std::string(NameOf(a)) + " " + what + " " + NameOf(b);
    std::free(WorkingSurface.Desc);
    WorkingSurface.Desc = nullptr;
    SetStringField(&WorkingSurface.Desc, text.c_str());
}

void Rebuild(const OperandParts& parts) {
    if (WorkingSurface.PCount <= 2) return;
    if (parts.tgrd && !WorkingSurface.Tgrd) BuildTgrd();
    if (WorkingSurface.Tgrd) return;
    if (parts.grid && !WorkingSurface.Grid) {
        GridSurface();
        return;
    }
    if (parts.tin && !WorkingSurface.TinRunEnds) BuildTin();
}

// The description shown in the listing: cut at the last blank at or before its 23rd
// character (or at 22 characters without one); the rest goes to `rest`.
std::string CutDescription(const std::string& text, std::string* rest) {
    if (text.size() <= 22) {
        rest->clear();
        return text;
    }
    size_t cut = text.rfind(' ', 22);
    if (cut == std::string::npos || cut == 0) cut = 22;
    *rest = text.substr(cut + (text[cut] == ' ' ? 1 : 0));
    return text.substr(0, cut);
}

struct PartLetters {
    char c[6];
    explicit PartLetters(const SurfaceRecord* s)
        : c{s->Points ? 'P' : ' ', s->Breaks ? 'B' : ' ', s->TinRunEnds ? 'T' : ' ',
            s->Deriv ? 'D' : ' ', s->Grid ? 'G' : ' ', s->Own ? 'O' : ' '} {}
};

void PrintCells(const SurfaceRecord* s, const char* method) {
    if (!s->Grid && !s->Tgrd) {
        hst_printf("  %10s  %6s", "-", "-");
        return;
    }
    const std::string cells = std::to_string(s->CCount[0]) + "x" + std::to_string(s->CCount[1]);
    hst_printf("  %10s  %6s", cells.c_str(), method);
}

void ListOne(const SurfaceRecord* s, int* lines) {
    const PartLetters p(s);
    hst_printf(s == CurrentSurface ? " [%-15s] %c%c%c%c%c%c%10ld" : "  %-15s  %c%c%c%c%c%c%10ld", NameOf(s), p.c[0],
               p.c[1], p.c[2], p.c[3], p.c[4], p.c[5], static_cast<long>(s->PCount));
    PrintCells(s, s->Flags & SURF_GRID_KRIGING ? "Krige" : s->Flags & SURF_GRID_TREND ? "Trend" : "Std");
    std::string rest;
    const std::string shown = CutDescription(s->Desc ? s->Desc : "", &rest);
    hst_printf("  %-22s\n", shown.empty() ? " " : shown.c_str());
    if (!s->Tgrd) return;
    const PartLetters t(s->Tgrd);
    hst_printf("                   %c%c%c%c%c%c%10ld", t.c[0], t.c[1], t.c[2], t.c[3], t.c[4], t.c[5],
               static_cast<long>(s->Tgrd->PCount));
    PrintCells(s->Tgrd, "Tgrid");
    std::string more;
    const std::string second = CutDescription(rest, &more);
    hst_printf("  %-22s\n", second.empty() ? " " : second.c_str());
    ++*lines;
}

// The computing rows: operands resolved, ApplySurfaceOp, description, rebuild.
void RunComputation(int row, const char* first, const char* second, double given) {
    const SopOperatorRow& r = Row(row);
    char name[TextSize];
    OperandName(first, name);
    SurfaceRecord* a = FindSurface(name);
    if (!a) {
        PrintMsg(MsgNoSuchSurface);
        return;
    }
    SurfaceRecord* b = nullptr;
    int useConstant = 1;
    double constant = 1.0;
    if (!SecondOperand(r.kind, second, given, &b, &useConstant, &constant)) return;
    if (useConstant) b = nullptr;
    const OperandParts parts(a, b);
    ApplySurfaceOp(r.op, r.kind, a, b, useConstant, constant);
    if (r.op == OP_OFFSET) return;  // leaves every surface, its description included, as it was
    DescribeResult(r, a, b, useConstant, constant);
    ResolveSurface(".", 0);
    DrawMode = DRAW_NOTHING;
    Rebuild(parts);
}

const hst_resbuf* NextArgument(const hst_resbuf* node) { return node ? node->rbnext : nullptr; }

bool IsNumber(const hst_resbuf* node) {
    return node && (node->restype == RTREAL || node->restype == RTSHORT || node->restype == RTLONG ||
                    node->restype == RTANG);
}

// The operands of OMI_SOP after the keyword; false (nil) when one cannot be read.
bool LispOperands(int row, const hst_resbuf* args, std::string* first, int16_t* askNames,
                  std::string* second, bool* hasSecond, double* constant) {
    const SopOperatorRow& r = Row(row);
    char text[TextSize] = "";
    if (r.op == OP_LIST || r.op == OP_HELP) return true;
    if (r.kind == 4) {  // one real; the working surface is moved, scaled or turned by it
        second->clear();
        *hasSecond = true;
        if (ArgReal(args, constant) != 0) return false;
        if ((r.op == OP_XSCALE || r.op == OP_YSCALE) && *constant == 0) {
            PrintMsg(MsgZeroFactor);
            return false;
        }
        return true;
    }
    if (ArgString(args, text, sizeof text) != 0) return false;
    *first = text;
    if (r.op == OP_READ) return ArgShort(NextArgument(args), askNames) == 0;
    const hst_resbuf* next = NextArgument(args);
    if (!next && r.op == OP_CLEAR) {
        second->clear();
        *hasSecond = true;
    }
    if ((r.kind == 1 && !TakesSecondText(r.op)) || !next) return true;
    if (next->restype == RTSTR) {
        if (ArgString(next, text, sizeof text) != 0) return false;
        *second = text;
    } else if (IsNumber(next)) {
        if (ArgReal(next, constant) != 0) return false;
        second->clear();
    } else {
        return ArgTypeError(next->restype, "STRING") == 0;
    }
    *hasSecond = true;
    return true;
}

// The row of a keyword, or -1 after message 402.
int UsableRow(const char* keyword, bool anyCase) {
    const int row = FindSopRow(keyword, anyCase);
    if (row < 0) PrintMsg(MsgUnknownKeyword);
    return row;
}

// The first operand asked for on the command line; false when the command ends.
bool AskFirstOperand(int row, char* text) {
    const SopOperatorRow& r = Row(row);
    if (r.op == OP_LIST || r.op == OP_HELP) return true;
    if (r.op == OP_READ) return GetFileName(text, "omb", FormatMsg(MsgReadPrompt).c_str(), 0) == 0;
    int prompt = r.kind == 1 ? MsgOneSurfacePrompt : MsgSurfacePrompt;
    if (r.op == OP_RENAME || r.op == OP_LOAD) prompt = MsgNamePrompt;
    if (r.op == OP_WRITE || r.op == OP_CLEAR) prompt = MsgNameOrAllPrompt;
    return hst_getstring(0, FormatMsg(prompt).c_str(), text) == RTNORM;
}

// The number of a plan transform asked on the command line: a distance, a factor (0 is
// refused by the host) or an angle (only a cancel ends). False when the command ends.
bool AskTransformNumber(int op, double* value) {
    if (op == OP_ZROT) {
        *value = 0;
        return hst_getangle(nullptr, FormatMsg(MsgAnglePrompt).c_str(), value) != RTCAN;
    }
    if (op == OP_XSCALE || op == OP_YSCALE) {
        *value = 1.0;
        return GetRealDefault(2, GetMsg(MsgFactorPrompt), value) == PROMPT_VALUE;
    }
    *value = 0;
    char keyword[TextSize] = "";
    return GetDistDefault(0, nullptr, GetMsg(MsgDistancePrompt), "0.0", value, keyword) == PROMPT_VALUE;
}

// "WIndow", "CSize", "CCount" and "CFactor" from LISP: two points, two reals, two longs or
// one real. True when the values were read and set.
bool LispSettings(int op, const hst_resbuf* args) {
    if (op == OP_WINDOW) {
        double corner[2][3] = {{0, 0, 0}, {0, 0, 0}};
        if (ArgPoint(args, corner[0]) != 0) return false;
        const hst_resbuf* second = NextArgument(args);
        if (args->restype != RTPOINT && args->restype != RT3DPOINT)
            for (int k = 0; k < 2 && IsNumber(second); ++k) second = NextArgument(second);
        if (ArgPoint(second, corner[1]) != 0) return false;
        SetSopWindow(corner[0], corner[1]);
        return true;
    }
    double values[2] = {0, 0};
    const int count = op == OP_CFACTOR ? 1 : 2;
    for (int k = 0; k < count; ++k, args = NextArgument(args)) {
        int32_t whole = 0;
        if (op == OP_CCOUNT ? ArgLong(args, &whole) != 0 : ArgReal(args, &values[k]) != 0) return false;
        if (op == OP_CCOUNT) values[k] = whole;
    }
    SetSopCells(op, values);
    return true;
}

}  // namespace

void RunSurfaceOp(int row, const char* first, int16_t askNames, const char* second, double constant) {
    switch (Row(row).op) {
    case OP_HELP: PrintKeywordList(); return;
    case OP_LIST: ListSurfaces(); return;
    case OP_READ: ReadOmbFile(first, askNames); return;
    default: break;
    }
    const int op = Row(row).op;
    if (op == OP_WINDOW || IsCellRow(op)) return;  // set by the two forms, not here
    if (IsManagementOp(op)) return RunManagementOp(op, first, second);
    if (op == OP_RESIDUAL || op == OP_TREND) return RunTrendOp(op, first);
    RunComputation(row, first, second, constant);
}

void ListSurfaces() {
    PrintMsg(MsgListHeader);
    hst_printf("\n  ---------------  ------  --------  ----------  ------  ----------------------\n");
    int lines = 3;
    for (SurfaceRecord* s = &WorkingSurface; s; s = s->Next) {
        ListOne(s, &lines);
        ++lines;
        if (lines >= 22 && s->Next) {
            char reply[TextSize] = "";
            if (hst_getstring(0, FormatMsg(MsgListPause).c_str(), reply) != RTNORM) return;
            lines = 3;
        }
    }
    char reply[TextSize] = "";
    hst_getstring(0, FormatMsg(MsgListEnd).c_str(), reply);
}

OM_EXPORT int u_sop(void) {
    char reply[TextSize] = "";
    hst_initget(0, KeywordList().c_str());
    const int status = hst_getkword(FormatMsg(MsgKeywordPrompt).c_str(), reply);
    if (status != RTNORM && status != RTNONE) return RTNORM;
    if (status == RTNONE || !reply[0]) std::strcpy(reply, "?");
    const int row = UsableRow(reply, false);
    if (row < 0) return RTNORM;
    if (Row(row).op == OP_WINDOW) {
        PromptSopWindow();
        return RTNORM;
    }
    if (IsCellRow(Row(row).op)) {
        PromptSopCellSize(Row(row).op);
        return RTNORM;
    }
    if (Row(row).kind == 4) {
        double value = 0;
        if (AskTransformNumber(Row(row).op, &value)) RunSurfaceOp(row, "", 1, "", value);
        return RTNORM;
    }
    char first[TextSize] = "";
    if (!AskFirstOperand(row, first)) return RTNORM;
    RunSurfaceOp(row, first, 1, nullptr, 0.0);
    return RTNORM;
}

OM_EXPORT int a_sop(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    char keyword[TextSize] = "?";
    if (args && ArgString(args, keyword, sizeof keyword) != 0) return RTNORM;
    if (!keyword[0]) std::strcpy(keyword, "?");
    const int row = UsableRow(keyword, true);
    if (row < 0) return RTNORM;
    const int op = Row(row).op;
    if (op == OP_WINDOW || IsCellRow(op)) {
        // The window answers void, the cell settings nil.
        if (LispSettings(op, NextArgument(args)) && op == OP_WINDOW) hst_retvoid();
        return RTNORM;
    }
    std::string first, second;
    int16_t askNames = 0;
    bool hasSecond = false;
    double constant = 0.0;
    if (!LispOperands(row, NextArgument(args), &first, &askNames, &second, &hasSecond, &constant)) return RTNORM;
    RunSurfaceOp(row, first.c_str(), askNames, hasSecond ? second.c_str() : nullptr, constant);
    hst_retvoid();
    return RTNORM;
}
