// Entities of the drawing database as the HST side sees them: entity lists in and out, the
// complex-entity protocol, walks, and the drawing variables the entity functions read.
//
// An entity list holds {0 type, 8 layer, 62 colour, 6 linetype, 67 space, groups...}; the
// missing layer and colour come from CLAYER and CECOLOR, a missing layer is created, and each
// type's required groups are checked before anything is stored. POLYLINE, and INSERT with 66 1,
// open a pending complex entity that VERTEX (or ATTRIB) entries join and SEQEND commits whole;
// a null list abandons it, and so does a new main entity (with a warning record).
#pragma once
#include <string>

#include "db_store.h"

namespace hxdb {

// Drawing variables through the public variable interface (fallback when unreadable).
std::string TextVar(const char* name);
int ShortVar(const char* name, int fallback);
double RealVar(const char* name, double fallback);
bool PointVar(const char* name, double* point);

// Makes the entity of a list in the current drawing (null list: abandons the pending complex
// entity). RTNORM when made (or, for a sub-entity, accepted), RTERROR otherwise; a refusal
// leaves the drawing as it was.
int MakeFromList(const hst_resbuf* list);
// Applies a modification list (-1 names the entity); RTNORM or RTERROR, nothing changed then.
int ModifyFromList(const hst_resbuf* list);
// The entity's list {-1, [-2], 0, 5, 8, [62], [6], [67], groups...}; null on no memory.
hst_resbuf* EntityList(int slot, const ZnEntity& e);

// Walk in drawing order: main entities, each complex one followed by its sub-entities;
// erased main entities (and their sub-entities) skipped. from null: the first.
ZnEntity* NextEntity(HostDrawing& d, const ZnEntity* from);
// The last main entity that is not erased, or null.
ZnEntity* LastEntity(HostDrawing& d);
// Main entity, not erased.
bool Selectable(const ZnEntity& e);
// The alignment fields of a text entity (7, 11, 12) from its groups 72 and 73 (74 for ATTDEF
// and ATTRIB); other kinds are left as they are.
void SyncAlign(ZnEntity& e);
// Forgets a pending complex entity.
void AbandonPending();

}  // namespace hxdb
