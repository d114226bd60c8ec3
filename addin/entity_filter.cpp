// The entity type filter: EntityFilterMask, the bit of each entity type, the dialog
// "entfilter" that edits the mask and its LISP form "OMI_ENTFILTER".
//
// The dialog lists the words of the types in the working mask; the user picks rows and keeps
// ("ent_select") or removes ("ent_delete") the picked types, or takes every type again
// ("ent_reset"). OK puts the working mask in force; cancel leaves the mask as it was.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/dialogs.h"
#include "ormesa/entity_points.h"
#include "ormesa/options.h"

uint32_t EntityFilterMask = AllEntityTypes;

namespace {

struct EntityType {
    const char* type;  // group 0 of the entity, exact
    uint32_t bit;
    const char* word;  // the row of the dialog list
};
// In the order of the dialog list.
constexpr EntityType EntityTypes[] = {
    {"3DFACE", 0x2000, "3Dface"},   {"ARC", 0x0002, "Arc"},
    {"ATTDEF", 0x0020, "Attdef"},   {"ATTRIB", 0x0040, "Attrib"},
    {"CIRCLE", 0x0080, "Circle"},   {"DIMENSION", 0x0100, "Dimension"},
    {"INSERT", 0x0010, "Insert"},   {"LINE", 0x0800, "Line"},
    {"POINT", 0x1000, "Point"},     {"POLYLINE", 0x0001, "Polyline"},
    {"SHAPE", 0x0008, "Shape"},     {"SOLID", 0x0200, "Solid"},
    {"TEXT", 0x0004, "Text"},       {"TRACE", 0x0400, "Trace"},
};
constexpr int TypeCount = static_cast<int>(sizeof EntityTypes / sizeof EntityTypes[0]);
// Room for every row number of the list with its blank.
constexpr int ListValueSize = 4 * TypeCount + 1;

// State of one run of the dialog.
struct EntityFilterDialogState {
    uint32_t working = AllEntityTypes;  // the mask being edited
    uint32_t picked = 0;                // types of the selected rows
};
EntityFilterDialogState Filter;

void FillEntityFilterList(DlgHandle dialog, uint32_t mask) {
    Dlg_ListStart(dialog, "ent_list", 3, 0);
    for (const EntityType& t : EntityTypes)
        if (mask & t.bit) Dlg_ListAdd(t.word);
    Dlg_ListEnd();
}

// The type of row `row` of the list filled from `mask`; 0 for a row the list does not have.
uint32_t RowType(uint32_t mask, long row) {
    for (const EntityType& t : EntityTypes)
        if ((mask & t.bit) && row-- == 0) return t.bit;
    return 0;
}

// The picked set from the list's value: row numbers separated by blanks. Words that are not
// row numbers of the list are passed over.
void ListPicked(DlgPacket* p) {
    char value[ListValueSize] = "";
    if (p->value && p->value[0]) std::snprintf(value, sizeof value, "%s", p->value);
    else Dlg_TileGet(p->dialog, "ent_list", value, sizeof value);
    Filter.picked = 0;
    for (char* at = std::strtok(value, " \t"); at; at = std::strtok(nullptr, " \t")) {
        char* end = nullptr;
        const long row = std::strtol(at, &end, 10);
        if (end != at && *end == '\0' && row >= 0) Filter.picked |= RowType(Filter.working, row);
    }
}

// The buttons: the new working mask, the picked set emptied, the list refilled.
void SetWorking(DlgPacket* p, uint32_t mask) {
    Filter.working = mask;
    Filter.picked = 0;
    FillEntityFilterList(p->dialog, mask);
}
void SelectPicked(DlgPacket* p) { SetWorking(p, Filter.picked); }
void DeletePicked(DlgPacket* p) { SetWorking(p, Filter.working & ~Filter.picked); }
void ResetTypes(DlgPacket* p) { SetWorking(p, AllEntityTypes); }
void AcceptTypes(DlgPacket* p) {
    EntityFilterMask = Filter.working;
    Dlg_DialogDone(p->dialog, 1);
}

void EntityFilterInit(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    Filter.working = EntityFilterMask;
    Filter.picked = 0;
    FillEntityFilterList(dialog, Filter.working);
    static const struct {
        const char* key;
        DlgAction action;
    } Actions[] = {{"ent_list", ListPicked},   {"ent_select", SelectPicked},
                   {"ent_delete", DeletePicked}, {"ent_reset", ResetTypes},
                   {"IDOK", AcceptTypes}};
    for (const auto& a : Actions) Dlg_TileAction(dialog, a.key, a.action);
}

}  // namespace

uint32_t EntityTypeBit(const char* type) {
    for (const EntityType& t : EntityTypes)
        if (std::strcmp(t.type, type) == 0) return t.bit;
    return 0;
}

uint32_t ActiveEntityMask() { return usefilter ? EntityFilterMask : AllEntityTypes; }

int RunEntityFilterDialog() {
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1) ||
        Dlg_DialogNew("entfilter", MainDialogHandle, nullptr, &dialog) != RTNORM)
        return -1;
    int status = 0;
    Dlg_DialogStart(dialog, &status, EntityFilterInit);
    return status == 1 ? 0 : -1;
}

OM_EXPORT int a_filter(void) {
    hst_retnil();
    if (RunEntityFilterDialog() == 0) return 0;
    hst_retint(-1);
    return RTNORM;
}
