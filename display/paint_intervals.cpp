// The interval dialog "pnt_interval": edits the paint interval table row by row (row 1 shows
// table row 0, the highest interval), in the display units that "paint_colors" holds the table
// in while it is open. Typing a row's high value makes it the low value of the row above, so
// that neighbouring intervals touch; OK switches painting by the table on.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/hst.h"
#include "ormesa/color_map.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/paint_mode.h"

namespace {

enum : int { MsgLowNotBelowHigh = 578, MsgTopOfTable = 579, MsgBottomOfTable = 580, MsgMinimumNotBelow = 581 };
constexpr int Rows = PaintIntervalRows;
constexpr int TileTextSize = 31;
constexpr double InUse = 1e30;  // rows whose low lies below this are in use

// Key of the low tile of the last row in use, set by IntervalSetup from the colour count. It is
// the one low tile with a callback; the others follow the high value of the row below.
char IntervalBottomKey[16];

std::string Key(const char* format, int row) {
    char key[16];
    std::snprintf(key, sizeof key, format, row);
    return key;
}

// The tile's value as a real; false when it cannot be read.
bool ReadReal(DlgHandle dialog, const std::string& key, double* value) {
    char text[TileTextSize + 1] = "";
    // On failure *value stays untouched, which lets IntervalOk keep the old bound. Text that is
    // not a number reads as 0.
    if (Dlg_TileGet(dialog, key.c_str(), text, sizeof text) != RTNORM) return false;
    *value = std::atof(text);
    return true;
}

// Row `row` (1..24) has its high tile changed.
void RowHigh(DlgPacket* p, int row) {
    double high = 0, low = 0;
    if (!ReadReal(p->dialog, Key("pi_%dh", row), &high)) return;
    if (ReadReal(p->dialog, Key("pi_%dl", row), &low) && low >= high) hst_alert(GetMsg(MsgLowNotBelowHigh));
    PaintDialogState& w = PaintDialog;
    // Row 1 has no neighbour above, so its high is the top of the range and can switch the range
    // on. For row 3, a high of 50 goes into the tile "pi_2l"; the table is not touched before
    // IntervalOk.
    if (row > 1) {
        Dlg_TileSet(p->dialog, Key("pi_%dl", row - 1).c_str(), RealToText(high));
    } else if (high <= w.minimum) {
        Dlg_TileSet(p->dialog, "pi_maxv", RealToText(w.maximum));
    } else {
        Dlg_TileSet(p->dialog, "pi_maxv", FormatMsg(MsgTopOfTable, RealToText(high)).c_str());
        w.useRange = 1;
        w.maximum = high;
    }
}

template <int Row>
void RowHighAction(DlgPacket* p) {
    // An action receives nothing but the packet, so the row number is compiled into a separate
    // function per row.
    RowHigh(p, Row);
}

template <int... Row>
constexpr std::array<DlgAction, sizeof...(Row)> RowActions(std::integer_sequence<int, Row...>) {
    return {RowHighAction<Row + 1>...};
}
constexpr std::array<DlgAction, Rows> IntervalRowHigh = RowActions(std::make_integer_sequence<int, Rows>());

void IntervalBottomLow(DlgPacket* p) {
    double low = 0;
    if (!ReadReal(p->dialog, IntervalBottomKey, &low)) return;
    PaintDialogState& w = PaintDialog;
    if (low >= w.maximum) {
        hst_alert(GetMsg(MsgMinimumNotBelow));
        Dlg_TileSet(p->dialog, IntervalBottomKey, RealToText(w.minimum));
        return;
    }
    w.minimum = low;
    w.useRange = 1;
    Dlg_TileSet(p->dialog, "pi_minv", RealToText(low));
}

void IntervalOk(DlgPacket* p) {
    for (int i = 1; i <= Rows; ++i) {
        double* row = PaintIntervalTable[i - 1];
        // Rows beyond the colour count hold HUGE_VAL, which LowestLow passes over and the unit
        // conversions leave unchanged.
        if (i > PaintDialog.count) {
            row[0] = row[1] = HUGE_VAL;
            continue;
        }
        ReadReal(p->dialog, Key("pi_%dl", i), &row[0]);
        ReadReal(p->dialog, Key("pi_%dh", i), &row[1]);
    }
    // From here on the table holds the user's intervals, so the next visit shows it instead of
    // proposing equal ones.
    PaintDialog.stale = 0;
    Dlg_DialogDone(p->dialog, 1);
}

void IntervalHelp(DlgPacket*) { ShowHelp("Surface Color Intervals dialog box"); }

// The low of the lowest row in use (the last row from row 0 whose low is below 1e30).
double LowestLow() {
    // Relies on the rows running from high to low: the last row below InUse wins, with no
    // comparison between rows.
    double low = PaintIntervalTable[0][0];
    for (const auto& row : PaintIntervalTable)
        if (row[0] < InUse) low = row[0];
    return low;
}

void IntervalSetup(DlgHandle dialog) {
    const PaintDialogState& w = PaintDialog;
    const int n = w.count, s = w.start;
    std::snprintf(IntervalBottomKey, sizeof IntervalBottomKey, "pi_%dl", n);
    Dlg_TileMode(dialog, "IDOK", 2);
    // The two end tiles take the colours next to the sequence on either side; PaintHostColor wraps
    // them at the ends of the colour numbers.
    FillImageTile(dialog, "pi_cmx", PaintHostColor(s + n));
    FillImageTile(dialog, "pi_cmn", PaintHostColor(s - 1));
    const bool proposed = w.stale != 0;
    const double top = proposed ? (w.useRange ? w.maximum : 0) : PaintIntervalTable[0][1];
    const double bottom = proposed ? (w.useRange ? w.minimum : 0) : LowestLow();
    Dlg_TileSet(dialog, "pi_maxv", FormatMsg(MsgTopOfTable, proposed && !w.useRange ? "0.0" : RealToText(top)).c_str());
    Dlg_TileSet(dialog, "pi_minv",
                FormatMsg(MsgBottomOfTable, proposed && !w.useRange ? "0.0" : RealToText(bottom)).c_str());
    for (int i = 1; i <= Rows; ++i) {
        const std::string low = Key("pi_%dl", i), high = Key("pi_%dh", i);
        if (i > n) {
            FillImageTile(dialog, Key("pi_c%d", i).c_str(), 0);
            for (const std::string& key : {low, high}) {
                Dlg_TileMode(dialog, key.c_str(), 1);
                Dlg_TileSet(dialog, key.c_str(), "-----");
            }
            continue;
        }
        // Row 1 has the highest colour: with s = 10 and n = 4 the rows show colours 13, 12, 11 and
        // 10.
        FillImageTile(dialog, Key("pi_c%d", i).c_str(), PaintHostColor(s + n - i));
        // Equal intervals are counted down from the maximum: 0 to 100 with a step of 25 gives 75
        // to 100 in row 1 and 0 to 25 in row 4. They stay in the tiles until OK writes the table.
        const bool equal = proposed && w.useRange;
        Dlg_TileSet(dialog, low.c_str(), RealToText(equal ? w.maximum - i * w.step : PaintIntervalTable[i - 1][0]));
        Dlg_TileSet(dialog, high.c_str(),
                    RealToText(equal ? w.maximum - (i - 1) * w.step : PaintIntervalTable[i - 1][1]));
    }
    for (int i = 1; i <= Rows; ++i) Dlg_TileAction(dialog, Key("pi_%dh", i).c_str(), IntervalRowHigh[i - 1]);
    Dlg_TileAction(dialog, IntervalBottomKey, IntervalBottomLow);
    Dlg_TileAction(dialog, "IDOK", IntervalOk);
    Dlg_TileAction(dialog, "IDHELP", IntervalHelp);
}

}  // namespace

int IntervalDialog(DlgPacket* packet) {
    PaintDialogState& w = PaintDialog;
    // IntervalSetup reads the step, so it has to be ready before the dialog starts. The count is
    // at least 1 because PaintColorsDialog clamps it.
    w.step = (w.maximum - w.minimum) / w.count;
    DlgHandle dialog = 0;
    int status = Dlg_DialogNew("pnt_interval", MainDialogHandle, nullptr, &dialog);
    if (status != RTNORM) return status;
    int end = 0;
    status = Dlg_DialogStart(dialog, &end, IntervalSetup);
    UsePaintIntervals = end == 1;
    // The callbacks may have switched the range on or moved its bounds, so the tiles of
    // "paint_colors" are brought into line.
    if (end == 1 && w.useRange) {
        Dlg_TileSet(packet->dialog, "pnt_userange", "1");
        Dlg_TileMode(packet->dialog, "pnt_rangev", 0);
        Dlg_TileSet(packet->dialog, "pnt_maxz", RealToText(w.maximum));
        Dlg_TileSet(packet->dialog, "pnt_minz", RealToText(w.minimum));
    }
    // Redrawn after either ending, since UsePaintIntervals may have changed.
    DrawPaintPreview(packet->dialog);
    return status;
}
