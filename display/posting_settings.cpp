// Posting settings ("C:SETPOST"): where posted elevations stand (a justification tile or the
// free offset `postoff` with its alignment), their height and their rotation, in the dialog
// "postpnt" or on the command line.
//
// The dialog's tiles change the placement, the height and the rotation at once; the offset is
// edited in a working copy that OK puts in force. Its pick buttons end the dialog, ask in the
// drawing and bring the dialog back; a pick that fails ends it as if OK had been pressed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/point_posting.h"
#include "ormesa/prompts.h"

namespace {

constexpr int MsgFirstOffsetPoint = 609, MsgSecondOffsetPoint = 610, MsgTextHeight = 611;
constexpr int MsgTextRotation = 612;  // "%s" the current rotation
constexpr int MsgTextStyle = 613;     // "%s" the style label
constexpr double RadiansToDegrees = 57.29577951308232;
constexpr int kTileTextSize = 32;
constexpr int kRefusePositive = 2 | 4;  // input rules: no zero, no negative value

// Dialog end codes.
enum : int { END_OK = 1, END_PICK_OFFSET = 4, END_PICK_HEIGHT = 5, END_PICK_ROTATION = 6 };

// State of one run of the command.
struct PostSettingsState {
    double PostOffsetWork[3] = {0, 0, 0};  // the dialog's copy of `postoff`
    std::string PostStyleLabel;            // the style's name, and its fixed height
    bool PostHeightFree = true;            // the style has no fixed height
};
PostSettingsState PostSettings;

// The nine placement tiles in the order of PostJustification, with the corner of the cross
// that marks the point: x and y as fractions of the tile (quarters).
struct PlacementTile {
    const char* key;
    int xQuarters, yQuarters;
};
constexpr PlacementTile PlacementTiles[POST_FREE_OFFSET] = {
    {"pst_tl", 3, 3}, {"pst_tm", 2, 3}, {"pst_tr", 1, 3}, {"pst_cl", 3, 2}, {"pst_cm", 2, 2},
    {"pst_cr", 1, 2}, {"pst_bl", 3, 1}, {"pst_bm", 2, 1}, {"pst_br", 1, 1},
};
constexpr const char* AlignTiles[3] = {"pst_la", "pst_ma", "pst_ra"};

void SetTileReal(DlgHandle dialog, const char* key, double value) { Dlg_TileSet(dialog, key, RealToTextFixed(value)); }

bool TileIsOne(DlgHandle dialog, const char* key) {
    char value[kTileTextSize] = "";
    Dlg_TileGet(dialog, key, value, sizeof value);
    return std::strcmp(value, "1") == 0;
}

// The number a tile holds; false (value untouched) when it holds none.
bool TileNumber(DlgHandle dialog, const char* key, double* value) {
    char text[kTileTextSize] = "";
    Dlg_TileGet(dialog, key, text, sizeof text);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The alignment button by the sign of the offset's x: right for negative, left for positive.
void ShowAlignment(DlgHandle dialog) {
    const double x = PostSettings.PostOffsetWork[0];
    Dlg_TileSet(dialog, AlignTiles[x < 0 ? 2 : x > 0 ? 0 : 1], "1");
}

// Each placement tile pictured: the sample text "33" and a cross where the point lies.
void PicturePlacements(DlgHandle dialog) {
    int w = 0, h = 0;
    Dlg_TileDimensions(dialog, PlacementTiles[0].key, &w, &h);
    const int16_t text = static_cast<int16_t>(0.26 * h);
    const int cross = std::max(1, static_cast<int>(0.07 * h));
    for (const PlacementTile& tile : PlacementTiles) {
        Dlg_TileDimensions(dialog, tile.key, &w, &h);
        Dlg_ImageStart(dialog, tile.key);
        Dlg_ImageFill(0, 0, w, h, 5);
        DrawColorSwatch(2, "L", static_cast<int>(0.35 * w), static_cast<int>(0.65 * h), text, 0, "33");
        const int x = tile.xQuarters * w / 4, y = tile.yQuarters * h / 4;
        Dlg_ImageVector(x, y, x + cross, y + cross, 2);
        Dlg_ImageVector(x + cross, y, x, y + cross, 2);
        Dlg_ImageEnd();
    }
}

void PlacementChosen(DlgPacket* p) {
    for (int32_t j = 0; j < POST_FREE_OFFSET; ++j)
        if (std::strcmp(p->key, PlacementTiles[j].key) == 0) Posting.PostJustification = j;
    Dlg_TileMode(p->dialog, "pst_pover", 1);
}

void OffsetEdited(DlgPacket* p) {
    const char* keys[3] = {"pst_offx", "pst_offy", "pst_offz"};
    for (int k = 0; k < 3; ++k) TileNumber(p->dialog, keys[k], &PostSettings.PostOffsetWork[k]);
    Posting.PostJustification = POST_FREE_OFFSET;
    Dlg_TileMode(p->dialog, "pst_pover", 0);
    ShowAlignment(p->dialog);
}

void PickOffset(DlgPacket* p) {
    Posting.PostJustification = POST_FREE_OFFSET;
    Dlg_DialogDone(p->dialog, END_PICK_OFFSET);
}
void PickHeight(DlgPacket* p) { Dlg_DialogDone(p->dialog, END_PICK_HEIGHT); }
void PickRotation(DlgPacket* p) { Dlg_DialogDone(p->dialog, END_PICK_ROTATION); }

// A height above 0 is taken; any other text is refused by showing the height again.
void HeightEdited(DlgPacket* p) {
    double h = 0;
    if (TileNumber(p->dialog, "pst_height", &h) && h > 0) Posting.PostHeight = h;
    else SetTileReal(p->dialog, "pst_height", Posting.PostHeight);
}

void RotationEdited(DlgPacket* p) { TileNumber(p->dialog, "pst_rot", &Posting.PostRotation); }

void Accept(DlgPacket* p) {
    Posting.PostAlign = TileIsOne(p->dialog, AlignTiles[2]) ? 2 : TileIsOne(p->dialog, AlignTiles[1]) ? 1 : 0;
    Dlg_DialogDone(p->dialog, END_OK);
}

void Help(DlgPacket*) { ShowHelp("Post Configuration dialog box"); }

void InitPostDialog(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    PicturePlacements(dialog);
    ShowAlignment(dialog);
    const char* offsets[3] = {"pst_offx", "pst_offy", "pst_offz"};
    for (int k = 0; k < 3; ++k) SetTileReal(dialog, offsets[k], PostSettings.PostOffsetWork[k]);
    SetTileReal(dialog, "pst_height", Posting.PostHeight);
    SetTileReal(dialog, "pst_rot", Posting.PostRotation);
    Dlg_TileSet(dialog, "pst_style", PostSettings.PostStyleLabel.c_str());
    if (!PostSettings.PostHeightFree) Dlg_TileMode(dialog, "pst_ht", 1);
    if (Posting.PostJustification != POST_FREE_OFFSET) Dlg_TileMode(dialog, "pst_pover", 1);
    for (const PlacementTile& tile : PlacementTiles) Dlg_TileAction(dialog, tile.key, PlacementChosen);
    for (const char* key : offsets) Dlg_TileAction(dialog, key, OffsetEdited);
    static const struct {
        const char* key;
        DlgAction action;
    } Actions[] = {{"pst_pick", PickOffset},      {"pst_htpick", PickHeight}, {"pst_rtpick", PickRotation},
                   {"pst_height", HeightEdited},  {"pst_rot", RotationEdited}, {"IDOK", Accept},
                   {"IDHELP", Help}};
    for (const auto& a : Actions) Dlg_TileAction(dialog, a.key, a.action);
}

// The offset as the difference of two picked points; false when a pick fails.
bool PickOffsetPoints(double* offset) {
    double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgFirstOffsetPoint), nullptr, first) != 0) return false;
    if (GetPointDefault(0, nullptr, first, GetMsg(MsgSecondOffsetPoint), nullptr, second) != 0) return false;
    for (int k = 0; k < 3; ++k) offset[k] = second[k] - first[k];
    return true;
}

// The height as a distance; a height that is not above 0 keeps the old one. False when the
// prompt fails.
bool AskHeight() {
    double h = Posting.PostHeight;
    if (GetDistDefault(kRefusePositive, nullptr, GetMsg(MsgTextHeight), RealToTextFixed(Posting.PostHeight), &h,
                       nullptr) != 0)
        return false;
    if (h > 0) Posting.PostHeight = h;
    return true;
}

// The rotation as an angle in the drawing; its status (-5002 cancelled).
int AskRotation() {
    const std::string prompt = FormatMsg(MsgTextRotation, RealToTextFixed(Posting.PostRotation));
    double angle = 0;
    const int st = hst_getangle(nullptr, prompt.c_str(), &angle);
    if (st == RTNORM) Posting.PostRotation = angle * RadiansToDegrees;
    return st;
}

void SetTextSize(double h) {
    hst_resbuf value{};
    value.restype = RTREAL;
    value.resval.rreal = h;
    hst_setvar("TEXTSIZE", &value);
}

// The text style's label and whether its height is free; PostHeight from a fixed height,
// else TEXTSIZE.
void ReadTextStyle() {
    char name[StyleNameSize] = "";
    PostSettings.PostHeightFree = GetTextStyleHeight(&Posting.PostHeight, name) != 0;
    PostSettings.PostStyleLabel = name;
    if (!PostSettings.PostHeightFree) {
        PostSettings.PostStyleLabel += std::string(" - ") + RealToTextFixed(Posting.PostHeight);
        return;
    }
    hst_resbuf size{};
    Posting.PostHeight = hst_getvar("TEXTSIZE", &size) == RTNORM && size.restype == RTREAL ? size.resval.rreal : 0;
}

int RunPostDialog() {
    PostSettingsState& st = PostSettings;
    std::memcpy(st.PostOffsetWork, postoff, sizeof st.PostOffsetWork);
    int end = END_OK;
    do {
        DlgHandle dialog = 0;
        const int made = DialogFileLoaded(1) ? Dlg_DialogNew("postpnt", MainDialogHandle, nullptr, &dialog) : RTERROR;
        if (made != RTNORM) return made;
        end = 0;
        Dlg_DialogStart(dialog, &end, InitPostDialog);
        if (end == END_PICK_OFFSET && !PickOffsetPoints(st.PostOffsetWork)) end = END_OK;
        if (end == END_PICK_HEIGHT && !AskHeight()) end = END_OK;
        if (end == END_PICK_ROTATION && AskRotation() == RTCAN) end = END_OK;
    } while (end >= END_PICK_OFFSET);
    if (end != END_OK) return RTCAN;
    std::memcpy(postoff, st.PostOffsetWork, sizeof st.PostOffsetWork);
    if (st.PostHeightFree) SetTextSize(Posting.PostHeight);
    return RTNORM;
}

int AskOnCommandLine() {
    PrintMsg(MsgTextStyle, PostSettings.PostStyleLabel);
    if (!PickOffsetPoints(postoff)) return RTCAN;
    if (PostSettings.PostHeightFree) {
        if (!AskHeight()) return RTCAN;
        SetTextSize(Posting.PostHeight);
    }
    return AskRotation() == RTCAN ? RTCAN : RTNORM;
}

}  // namespace

OM_EXPORT int SetupPost(void) {
    ReadTextStyle();
    return DialogsOn ? RunPostDialog() : AskOnCommandLine();
}
