// R13 drawing assembly and reference resolution.
//
// After the object walk the objects lie in one list in file order. This unit removes the
// earlier copies of objects that share a handle, fills the ten tables from the table control
// objects, builds the entity lists by following the links between entities from each block
// header, and turns every table reference into a table index.
//
// Each object is reached at most once: a visit mark per object (indexed by its ordinal) ends a
// chain that loops or shares an entity, and every walk is bounded by the number of objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "r13.h"

namespace {

constexpr int kTextLimit = 512;
constexpr int kNameLimit = 32;

// Marks of an object during the assembly.
enum Mark : uint8_t { kNone = 0, kVisited = 1, kCopied = 2, kTabled = 3 };

// Sorts by handle without regard to case, and equal handles by ordinal, so copies of one object
// stand side by side with the latest read last. dwg_r13dedup depends on that tie-break. Each
// object compared needs its object information; a null handle sorts as an empty one.
bool HandleLess(const DwgEntity* a, const DwgEntity* b) {
  int c = dwg_stricmp(a->handle ? a->handle : "", b->handle ? b->handle : "");
  if (c != 0) return c < 0;
  return a->objectInfo->ordinal < b->objectInfo->ordinal;
}

// The objects of one read sorted by handle, with their marks.
struct Assembly {
  DwgDrawing* drawing;
  std::vector<DwgEntity*> sorted;
  std::vector<uint8_t> marks;  // by ordinal
  int32_t steps = 0;           // nodes reached, bounded by the object count

  // Binary search over the sorted list; a null or empty handle finds nothing. An object without a
  // handle compares as "", which is below any handle searched for, so the search steps past it and
  // the comparison after it gets a real string.
  DwgEntity* Find(const char* handle) const {
    if (!handle || !*handle) return nullptr;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), handle,
                               [](const DwgEntity* e, const char* h) {
                                 return dwg_stricmp(e->handle ? e->handle : "", h) < 0;
                               });
    return it != sorted.end() && dwg_stricmp((*it)->handle, handle) == 0 ? *it : nullptr;
  }
  // The object needs its object information, and its ordinal must lie within the marks, which
  // dwg_r13assemble sizes as highest ordinal + 1. The result is a reference, so an assignment to
  // it changes the stored mark.
  uint8_t& MarkOf(const DwgEntity* e) { return marks[static_cast<size_t>(e->objectInfo->ordinal)]; }
};

// The handle references of a node as an array (for "the last four" and "from the third on").
std::vector<DwgHandleRef*> Refs(const DwgEntity* node) {
  // The array borrows the references; they stay in the node's chain. A null node or one without
  // object information gives an empty array, so callers test sizes instead of pointers.
  std::vector<DwgHandleRef*> refs;
  if (node && node->objectInfo)
    for (DwgHandleRef* r = node->objectInfo->refs; r; r = r->next) refs.push_back(r);
  return refs;
}

// A null tail means an empty list: the node then becomes the head, whatever the head held before.
// The node's own link is left as it is, so it must come in with a null next.
void Append(DwgEntity** head, DwgEntity** tail, DwgEntity* node) {
  if (*tail) (*tail)->next = node;
  else *head = node;
  *tail = node;
}

// ---- Tables ------------------------------------------------------------------------------------

int FillTable(Assembly& a, DwgEntity* control, DwgEntity** objectsTail) {
  // A control whose table index is outside 0..8 is skipped without an error. The control's data
  // must be present.
  int index = static_cast<DwgTableControlData*>(control->data)->tableIndex;
  if (index < 0 || index > 8) return 0;
  std::vector<DwgHandleRef*> refs = Refs(control);
  std::vector<DwgHandleRef*> members;
  // The first two references of a control are not members, so the scan starts at the third.
  // Reference order becomes record order, and with it the table index.
  for (size_t i = 2; i < refs.size(); ++i)
    if (refs[i]->code == 2 && refs[i]->handle[0]) members.push_back(refs[i]);
  // The linetype table gets two extra slots at its end for the references of code 3. With three
  // members of code 2 the count is 5: slots 0 to 2 take those members and slots 3 and 4 the code 3
  // ones. A code 3 reference is taken even with an empty handle, so it still uses up its slot.
  size_t count = members.size() + (index == DWG_TBL_LTYPE ? 2 : 0);
  if (index == DWG_TBL_LTYPE)
    for (size_t i = 2; i < refs.size(); ++i)
      if (refs[i]->code == 3) members.push_back(refs[i]);
  // The record count is stored in 16 signed bits.
  if (count > 32767) return -7;
  DwgTable& table = a.drawing->tables[index];
  size_t recordSize = dwg_tabrecsize(index);
  table.count = static_cast<int16_t>(count);
  // Zeroed memory matters here: a slot whose member cannot be used stays as it is, with a null
  // name, and the searches by name skip it.
  table.records = count ? std::calloc(count, recordSize) : nullptr;
  if (count && !table.records) {
    table.count = 0;
    return -2;
  }
  int nodeType = DWG_T_BLOCK_RECORD + index;
  size_t slot = 0;
  for (DwgHandleRef* member : members) {
    if (slot == count) break;
    DwgEntity* object = a.Find(member->handle);
    // The slot is taken before the member is checked. If the second of three members is missing,
    // the third still lands in slot 2 and slot 1 stays empty, so indices keep matching the
    // control's order.
    size_t at = slot++;
    if (!object || !object->data || object->type != nodeType || a.MarkOf(object) != kNone) continue;
    DwgEntity* record = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
    if (!record) return -2;
    // A byte copy, so the object's data and the table record now share the same owned fields. The
    // object keeps its data block for the moment because ChainOfMember still reads the block name
    // and base point from it; CleanUp later frees the bare block.
    std::memcpy(static_cast<char*>(table.records) + at * recordSize, object->data, recordSize);
    record->type = object->type;
    record->color = DWG_COLOR_BYLAYER;
    record->handle = strdup(object->handle);  // the object stays findable by it
    if (!record->handle) {
      std::free(record);
      return -2;
    }
    // In a table-record node the layer field holds the record's index in its table.
    // dwg_r13tableindex reads it back from there, so every later resolution of a reference depends
    // on this value.
    record->layer = static_cast<int16_t>(at);
    Append(&a.drawing->objects, objectsTail, record);
    // The mark keeps a second reference to the same object from filling another slot, and tells
    // CleanUp to release the data block.
    a.MarkOf(object) = kTabled;
  }
  return 0;
}

// ---- Entity chains -----------------------------------------------------------------------------

// Next entity after `node` by its link references. Returns 0 and the node, or -7.
int NextByLink(Assembly& a, const DwgEntity* node, DwgEntity** next) {
  char handle[DWG_HANDLE_TEXT];
  const char* own = node->handle ? node->handle : "";
  int r;
  // An entity flagged as having no links is followed by the one whose handle is derived from its
  // own handle and "1".
  if (node->objectInfo->modeBits & DWG_R13_NO_LINKS) {
    r = dwg_hexhandle(const_cast<char*>(own), "1", handle, 1);
  } else {
    std::vector<DwgHandleRef*> refs = Refs(node);
    // The link to the next entity is found by position: skip to the first reference of code 5,
    // past the run of code 5, then past one more. With the codes 4, 5, 5, 4, 4 the index goes 1,
    // 3, 4, so the fifth reference is the link. A node without code 5 runs off the end and gives
    // -7.
    size_t i = 0;
    while (i < refs.size() && refs[i]->code != 5) ++i;
    while (i < refs.size() && refs[i]->code == 5) ++i;
    i += 1;  // the link to the previous entity
    if (i >= refs.size()) return -7;
    const DwgHandleRef* link = refs[i];
    const char* value = link->handle[0] ? link->handle : "1";
    // Code 4 with a handle names the next entity directly. The other branches compute it from the
    // node's own handle, and an empty code 4 link falls through to the last one, as if the node
    // had no links.
    if (link->code == 4 && link->handle[0]) {
      dwg_strncpyz(handle, link->handle, DWG_HANDLE_TEXT - 1);
      r = 0;
    } else if (link->code == 8) {
      r = dwg_hexhandle(const_cast<char*>(own), "1", handle, 2);
    } else if (link->code == 12) {
      r = dwg_hexhandle(const_cast<char*>(own), value, handle, 2);
    } else if (link->code == 10) {
      r = dwg_hexhandle(const_cast<char*>(own), value, handle, 1);
    } else {
      r = dwg_hexhandle(const_cast<char*>(own), "1", handle, 1);
    }
  }
  if (r != 0) return -7;
  *next = a.Find(handle);
  // A handle that names no object is an error here, because callers ask for a successor only while
  // the end of their chain has not been reached.
  return *next ? 0 : -7;
}

// One walk: a block definition or a space.
struct Chain {
  // Head and tail point at the list fields of the drawing, so successive chains of the same kind
  // append to one common list.
  DwgEntity** head;
  DwgEntity** tail;
  int16_t paperSpace;
  DwgEntity* block = nullptr;  // BLOCK entity of a definition
  DwgEntity* first = nullptr;
  DwgEntity* last = nullptr;
  DwgEntity* endblk = nullptr;
  DwgBlockRec* record = nullptr;  // the BLOCK table record of a definition
  const DwgBlockRecordData* header = nullptr;
  bool wantFirst = true;
  // Set by WalkRun at the start of a run and applied by CarryAlong to the members and the SEQEND.
  double carriedElevation = 0.0;
  double carriedThickness = 0.0;
};

double ThicknessOf(const DwgEntity* e) {
  return e->common && e->common->thickness ? *e->common->thickness : 0.0;
}

// Creates the common block and the thickness value when they are missing. After a failure,
// whatever was created stays attached to the entity.
int SetThickness(DwgEntity* e, double t) {
  if (!e->common) e->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  if (!e->common) return -2;
  if (!e->common->thickness) e->common->thickness = static_cast<double*>(std::malloc(sizeof(double)));
  if (!e->common->thickness) return -2;
  *e->common->thickness = t;
  return 0;
}

// Gives the copied BLOCK entity the base point, name and extra text of its block header, creating
// its data when it has none. The chain must have its header set, which ChainOfMember does.
int GiveBlockRecord(Chain& c, DwgEntity* copy) {
  if (!copy->data) copy->data = std::calloc(1, sizeof(DwgBlockData));
  if (!copy->data) return -2;
  auto* d = static_cast<DwgBlockData*>(copy->data);
  dwg_copypoint(d->basePoint, c.header->record.basePoint);
  if (dwg_setstr(&d->text3, c.header->record.extraText ? c.header->record.extraText : "", kTextLimit) != 0 ||
      dwg_setstr(&d->name, c.header->record.name ? c.header->record.name : "", kNameLimit) != 0)
    return -2;
  return 0;
}

// Values a run of sub-entities carries to its members.
int CarryAlong(Chain& c, DwgEntity* copy) {
  // Each attribute replaces the carried thickness with its own, so the SEQEND after attributes of
  // thickness 1.0 and 2.5 gets 2.5. If the last attribute has none, the carried value is 0 and
  // nothing is written.
  if (copy->type == DWG_T_ATTRIB) c.carriedThickness = ThicknessOf(copy);
  bool flatVertex = copy->type == DWG_T_VERTEX && copy->data &&
                    static_cast<DwgVertexData*>(copy->data)->flags <= 31;
  // Vertices with flags up to 31 take their z from the run, overwriting the value read. That is
  // the polyline's elevation, or 0 when WalkRun carried nothing over.
  if (flatVertex) static_cast<DwgVertexData*>(copy->data)->point[2] = c.carriedElevation;
  if ((flatVertex || copy->type == DWG_T_SEQEND) && c.carriedThickness != 0.0)
    return SetThickness(copy, c.carriedThickness);
  return 0;
}

// Visits one node: copies it into the chain's list (null *copy for a node of no type).
int Visit(Assembly& a, Chain& c, DwgEntity* node, DwgEntity** copy) {
  *copy = nullptr;
  if (++a.steps > static_cast<int32_t>(a.marks.size())) return -7;
  uint8_t& mark = a.MarkOf(node);
  // Any earlier mark ends the assembly with -7: the node was already visited by this or another
  // chain, or it is a table record.
  if (mark != kNone) return -7;
  // Marked before the type test, so a node of no type is also visited once at most. It gets no
  // copy and stays in the object list, while the walk goes on past it.
  mark = kVisited;
  if (node->type == DWG_T_INVALID) return 0;
  // The copy is shallow: it shares handle, data, common block and object information with its
  // source. The source must stay until all chains are done, since Find and NextByLink work on
  // sources; CleanUp then frees just its shell.
  DwgEntity* n = static_cast<DwgEntity*>(std::malloc(sizeof(DwgEntity)));
  if (!n) return -2;
  *n = *node;
  n->next = nullptr;
  n->paperSpace = c.paperSpace;
  Append(c.head, c.tail, n);
  mark = kCopied;
  *copy = n;
  // The record's first entity is the first copied node after BLOCK. In an empty definition that is
  // the ENDBLK.
  if (c.record && c.wantFirst && node != c.block) {
    c.record->firstEntity = {n, a.drawing};
    c.wantFirst = false;
  }
  if (node == c.block) return GiveBlockRecord(c, n);
  return CarryAlong(c, n);
}

bool OpensRun(const DwgEntity* copy) {
  if (copy->type == DWG_T_POLYLINE) return true;
  return copy->type == DWG_T_INSERT && copy->data &&
         static_cast<DwgInsertData*>(copy->data)->attribsFollow;
}

// Walks the sub-entities of an owner (its source node and its copy) and its SEQEND.
int WalkRun(Assembly& a, Chain& c, DwgEntity* owner, DwgEntity* ownerCopy) {
  // The last three references of an owner are its first sub-entity, its last one and its SEQEND.
  // With seven references these are numbers 5, 6 and 7.
  std::vector<DwgHandleRef*> refs = Refs(owner);
  if (refs.size() < 3) return -7;
  DwgEntity* ends[3];
  for (int i = 0; i < 3; ++i) {
    const char* h = refs[refs.size() - 3 + i]->handle;
    ends[i] = a.Find(h);
    // An empty handle is accepted for the first and last sub-entity and means a run without
    // members. A handle that names no object is an error, and the SEQEND is required in either
    // case.
    if (h[0] && !ends[i]) return -7;
  }
  DwgEntity* seqend = ends[2];
  if (!seqend || seqend->type != DWG_T_SEQEND) return -7;
  // Cleared for each run, so that the attributes of an INSERT do not inherit values from an
  // earlier polyline.
  c.carriedElevation = 0.0;
  c.carriedThickness = 0.0;
  if (ownerCopy->type == DWG_T_POLYLINE) {
    auto* p = static_cast<DwgPolylineData*>(ownerCopy->data);
    // Elevation and thickness are carried over when none of the flag bits 8, 16 and 64 is set.
    if (p && !(p->flags & (8 | 16 | 64))) {
      c.carriedElevation = p->elevation;
      c.carriedThickness = ThicknessOf(ownerCopy);
    }
  }
  DwgEntity* copy = nullptr;
  int r = 0;
  if (ends[0] && ends[1]) {
    for (DwgEntity* node = ends[0]; r == 0;) {
      r = Visit(a, c, node, &copy);
      // The loop stops at the last member before following its link. The SEQEND is reached through
      // the owner's reference, not through a link.
      if (r != 0 || node == ends[1]) break;
      r = NextByLink(a, node, &node);
    }
  }
  if (r == 0) r = Visit(a, c, seqend, &copy);
  // The owner must be the copy, because the source node is freed in CleanUp.
  if (r == 0 && copy && copy->data) static_cast<DwgSeqendData*>(copy->data)->owner = ownerCopy;
  return r;
}

// A definition runs from BLOCK to the first entity, along the links to the last one, then to
// ENDBLK; a space runs from its first to its last entity. The jumps at the ends come from the
// block header's references, and links are followed just in between.
int WalkChain(Assembly& a, Chain& c) {
  bool definition = c.block != nullptr;
  DwgEntity* node = definition ? c.block : c.first;
  while (node) {
    DwgEntity* copy = nullptr;
    int r = Visit(a, c, node, &copy);
    if (r == 0 && copy && OpensRun(copy)) r = WalkRun(a, c, node, copy);
    if (r != 0) return r;
    if (definition) {
      if (node == c.endblk) return 0;
      if (node == c.block) {
        // A definition without a first entity goes straight from BLOCK to ENDBLK.
        node = c.first ? c.first : c.endblk;
        continue;
      }
      if (node == c.last) {
        node = c.endblk;
        continue;
      }
    } else if (node == c.last) {
      return 0;
    }
    // The link is taken from the node itself even when WalkRun has just walked its sub-entities,
    // so the chain goes on after the owner and not after its SEQEND.
    r = NextByLink(a, node, &node);
    if (r != 0) return r;
  }
  return 0;
}

int BlockIndexByName(DwgDrawing* drawing, const char* name) {
  DwgTable& t = drawing->tables[DWG_TBL_BLOCK];
  auto* records = static_cast<DwgBlockRec*>(t.records);
  for (int i = 0; records && i < t.count; ++i)
    if (records[i].name && dwg_stricmp(records[i].name, name) == 0) return i;
  return -1;
}

// Builds the chain of one member of the BLOCK control.
int ChainOfMember(Assembly& a, const DwgHandleRef* member) {
  DwgEntity* header = a.Find(member->handle);
  // An unusable member is skipped with 0, so one damaged block header does not stop the others.
  // Errors inside a chain do stop the assembly.
  if (!header || header->type != DWG_T_BLOCK_RECORD || !header->data) return 0;
  std::vector<DwgHandleRef*> refs = Refs(header);
  if (refs.size() < 4) return 0;
  DwgEntity* ends[4];
  // The last four references of a block header are BLOCK, first entity, last entity and ENDBLK. A
  // BLOCK or ENDBLK of the wrong type counts as missing.
  for (int i = 0; i < 4; ++i) ends[i] = a.Find(refs[refs.size() - 4 + i]->handle);
  if (ends[0] && ends[0]->type != DWG_T_BLOCK) ends[0] = nullptr;
  if (ends[3] && ends[3]->type != DWG_T_ENDBLK) ends[3] = nullptr;
  DwgDrawing* d = a.drawing;
  auto* hd = static_cast<const DwgBlockRecordData*>(header->data);
  const char* name = hd->record.name ? hd->record.name : "";
  Chain c{};
  c.header = hd;
  c.first = ends[1];
  c.last = ends[2];
  // Members of code 2 are block definitions and go to the block entity list. The caller passes
  // just one other code, 3, for the spaces, which have no BLOCK or ENDBLK in their chain and go to
  // the main entity list.
  if (member->code == 2) {
    int index = BlockIndexByName(d, name);
    if (!ends[0] || !ends[3] || index < 0) return 0;
    c.block = ends[0];
    c.endblk = ends[3];
    // The pointer into the table holds because all tables are filled before the first chain is
    // built.
    c.record = static_cast<DwgBlockRec*>(d->tables[DWG_TBL_BLOCK].records) + index;
    c.head = &d->blockEntities;
    c.tail = &d->blockEntitiesTail;
  } else {
    if (!c.first || !c.last) return 0;
    c.paperSpace = dwg_stricmp(name, "*PAPER_SPACE") == 0 ? 1 : 0;
    c.head = &d->entities;
    c.tail = &d->entitiesTail;
  }
  return WalkChain(a, c);
}

// Gives the objects back what the assembly leaves with them and drops the shells of copies.
void CleanUp(Assembly& a, DwgEntity** objects, int32_t* count) {
  // Runs after a failed assembly too, so that no field is left owned by both an object and its
  // copy or table record. Objects that were not copied or tabled stay in the list unchanged.
  for (DwgEntity** p = objects; *p;) {
    DwgEntity* n = *p;
    uint8_t mark = a.MarkOf(n);
    if (mark == kCopied) {
      *p = n->next;
      // Frees the node alone; everything it points to now belongs to the copy in the entity list.
      std::free(n);
      --*count;
      continue;
    }
    if (mark == kTabled) {
      std::free(n->data);  // its fields now belong to the table
      n->data = nullptr;
    }
    p = &n->next;
  }
}

// ---- Resolution --------------------------------------------------------------------------------

int IndexByName(DwgDrawing* drawing, int table, const char* name) {
  // Reads the name of any table's record through one record type, which relies on the name lying
  // at the same place in all of them. An unknown name gives index 0, unlike BlockIndexByName,
  // which gives -1.
  DwgTable* t = dwg_table(drawing, table);
  for (int i = 0; t && i < t->count; ++i) {
    auto* rec = static_cast<DwgVxRec*>(dwg_tabrec(t, table, i));
    if (rec && rec->name && dwg_stricmp(rec->name, name) == 0) return i;
  }
  return 0;
}

// The table index that a reference names, or `fallback`.
int16_t Resolve(DwgDrawing* drawing, const DwgHandleRef* ref, int nodeType, int fallback) {
  if (!ref) return static_cast<int16_t>(fallback);
  int i = dwg_r13tableindex(drawing, ref->handle, nodeType);
  return static_cast<int16_t>(i >= 0 ? i : fallback);
}

int16_t ResolveText(DwgDrawing* drawing, char** pending, int nodeType, int fallback) {
  // Layers and dimension styles keep the handle they refer to as text until this point. The lookup
  // must come before the text is replaced. An unfilled table slot has null text and gets the
  // fallback.
  int i = *pending ? dwg_r13tableindex(drawing, *pending, nodeType) : -1;
  dwg_setstr(pending, "", 0);
  return static_cast<int16_t>(i >= 0 ? i : fallback);
}

// Size of the extended-data item at p (code included) or -1 when it does not fit in `left`.
int ItemSize(const unsigned char* p, int left) {
  if (left < 1) return -1;
  int n;
  switch (p[0]) {
    // The length byte does not count the fixed bytes around the string: a length of 5 makes an
    // item of 9 bytes. The byte is read only if at least two bytes are left.
    case 0: n = left >= 2 ? p[1] + 4 : -1; break;
    case 1: case 3: case 5: n = 9; break;
    case 2: n = 2; break;
    case 4: n = left >= 2 ? p[1] + 2 : -1; break;
    case 10: case 11: case 12: case 13: n = 25; break;
    case 40: case 41: case 42: n = 9; break;
    case 70: n = 3; break;
    case 71: n = 5; break;
    default: n = -1;
  }
  return n <= left ? n : -1;
}

struct Defaults {
  int layer, ltype, style, appid;
};

// Rewrites application and layer handles of an extended-data block as table indices.
int ResolveXdata(DwgDrawing* drawing, unsigned char** block, const Defaults& defs) {
  unsigned char* x = *block;
  // The block starts with a 16-bit length that does not count its own two bytes, so items run from
  // offset 2 to length + 2.
  int length = dwg_rdu16(x);
  int in = 2, out = 2;
  while (in < length + 2) {
    int n = ItemSize(x + in, length + 2 - in);
    if (n < 0) break;
    if (x[in] == 1 || x[in] == 3) {
      char handle[DWG_HANDLE_TEXT] = "";
      // The handle is converted to text before anything is written, because the new item may
      // overlay the bytes it is read from.
      dwg_convhandle(x + in + 1, handle, 0, 2);
      bool app = x[in] == 1;
      int i = dwg_r13tableindex(drawing, handle, app ? DWG_T_APPID : DWG_T_LAYER);
      x[out] = x[in];
      // A handle item shrinks from 9 bytes to 3: code and 16-bit index. A block of length 18 with
      // one application and one layer handle ends with out = 8 and a stored length of 6. Since out
      // does not pass in, rewriting in place leaves unread items intact.
      dwg_wr16(x + out + 1, static_cast<int16_t>(i >= 0 ? i : app ? defs.appid : defs.layer));
      out += 3;
    } else {
      std::memmove(x + out, x + in, static_cast<size_t>(n));
      out += n;
    }
    in += n;
  }
  // Equal offsets mean that no handle item was rewritten, so the block needs no new length or
  // size.
  if (out == in) return 0;
  dwg_wr16(x, static_cast<int16_t>(out - 2));
  void* shrunk = std::realloc(x, static_cast<size_t>(out));
  if (!shrunk) return -2;
  *block = static_cast<unsigned char*>(shrunk);
  return 0;
}

void ResolveTypeRefs(DwgDrawing* drawing, DwgEntity* n, const Defaults& defs) {
  switch (n->type) {
    case DWG_T_TEXT: {
      auto* d = static_cast<DwgTextData*>(n->data);
      d->styleIndex = Resolve(drawing, d->styleRef, DWG_T_STYLE, defs.style);
      break;
    }
    case DWG_T_ATTRIB: {
      auto* d = static_cast<DwgAttribData*>(n->data);
      d->styleIndex = Resolve(drawing, d->styleRef, DWG_T_STYLE, defs.style);
      break;
    }
    case DWG_T_ATTDEF: {
      auto* d = static_cast<DwgAttdefData*>(n->data);
      d->styleIndex = Resolve(drawing, d->styleRef, DWG_T_STYLE, defs.style);
      break;
    }
    case DWG_T_MTEXT: {
      auto* d = static_cast<DwgMtextData*>(n->data);
      d->styleIndex = Resolve(drawing, d->styleRef, DWG_T_STYLE, defs.style);
      break;
    }
    case DWG_T_INSERT: {
      auto* d = static_cast<DwgInsertData*>(n->data);
      d->blockIndex = Resolve(drawing, d->blockRef, DWG_T_BLOCK_RECORD, 0);
      break;
    }
    case DWG_T_DIMENSION: {
      auto* d = static_cast<DwgDimensionData*>(n->data);
      // An unresolved dimension style becomes -1, while text styles fall back to STANDARD and
      // blocks to index 0.
      d->styleIndex = Resolve(drawing, d->dimStyleRef, DWG_T_DIMSTYLE, -1);
      d->blockIndex = Resolve(drawing, d->blockRef, DWG_T_BLOCK_RECORD, 0);
      break;
    }
    default: break;
  }
}

int ResolveEntity(DwgDrawing* drawing, DwgEntity* n, const Defaults& defs) {
  DwgObjectInfo* info = n->objectInfo;
  n->layer = Resolve(drawing, info ? info->layerRef : nullptr, DWG_T_LAYER, defs.layer);
  n->ltype = DWG_LT_BYLAYER;
  int lt = info && info->ltypeRef ? dwg_r13tableindex(drawing, info->ltypeRef->handle, DWG_T_LTYPE) : -1;
  if (lt >= 0) {
    auto* rec = static_cast<DwgLtypeRec*>(dwg_tabrec(&drawing->tables[DWG_TBL_LTYPE], DWG_TBL_LTYPE, lt));
    const char* name = rec && rec->name ? rec->name : "";
    n->ltype = static_cast<int16_t>(lt);
    // Records with these two names stand for special values, so the entity gets the constant
    // instead of the record's index. An entity whose linetype cannot be resolved stays BYLAYER.
    if (dwg_stricmp(name, "BYBLOCK") == 0) n->ltype = DWG_LT_BYBLOCK;
    if (dwg_stricmp(name, "BYLAYER") == 0) n->ltype = DWG_LT_BYLAYER;
  }
  if (n->data) ResolveTypeRefs(drawing, n, defs);
  if (n->common && n->common->xdata) return ResolveXdata(drawing, &n->common->xdata, defs);
  return 0;
}

}  // namespace

int dwg_r13dedup(DwgEntity** objects, int32_t* count) {
  if (*count < 2) return 0;
  std::vector<DwgEntity*> sorted;
  std::vector<uint8_t> drop;
  try {
    int32_t maxOrdinal = 0;
    for (DwgEntity* n = *objects; n; n = n->next) {
      sorted.push_back(n);
      maxOrdinal = std::max(maxOrdinal, n->objectInfo->ordinal);
    }
    drop.assign(static_cast<size_t>(maxOrdinal) + 1, 0);
  } catch (...) {
    return -2;
  }
  std::sort(sorted.begin(), sorted.end(), HandleLess);
  // An object is dropped when its successor has the same handle. With ordinals 3, 8 and 12 under
  // one handle, 3 and 8 are dropped and 12 stays.
  for (size_t i = 0; i + 1 < sorted.size(); ++i)
    if (dwg_stricmp(sorted[i]->handle, sorted[i + 1]->handle) == 0)
      drop[static_cast<size_t>(sorted[i]->objectInfo->ordinal)] = 1;
  for (DwgEntity** p = objects; *p;) {
    DwgEntity* n = *p;
    if (!drop[static_cast<size_t>(n->objectInfo->ordinal)]) {
      p = &n->next;
      continue;
    }
    *p = n->next;
    // Cut loose first, so that the free call gets this node without the rest of the list.
    n->next = nullptr;
    dwg_freeentll(n);
    --*count;
  }
  return 0;
}

int dwg_r13assemble(DwgDrawing* drawing, DwgEntity** controls, DwgEntity** objects,
                    int32_t* count) {
  // Duplicate handles must be gone by now: Find returns the first of equal handles, which would be
  // the earliest copy instead of the last.
  Assembly a{drawing, {}, {}};
  int32_t maxOrdinal = -1;
  try {
    for (DwgEntity* n = *objects; n; n = n->next) {
      a.sorted.push_back(n);
      maxOrdinal = std::max(maxOrdinal, n->objectInfo->ordinal);
    }
    a.marks.assign(static_cast<size_t>(maxOrdinal + 1), kNone);
  } catch (...) {
    return -2;
  }
  std::sort(a.sorted.begin(), a.sorted.end(), HandleLess);
  DwgEntity* objectsTail = nullptr;
  DwgEntity* blockControl = nullptr;
  int r = 0;
  // All tables come before any chain, because a block definition looks up its record by name in
  // the filled BLOCK table.
  for (DwgEntity* c = *controls; c && r == 0; c = c->next) {
    r = FillTable(a, c, &objectsTail);
    if (static_cast<DwgTableControlData*>(c->data)->tableIndex == DWG_TBL_BLOCK) blockControl = c;
  }
  std::vector<DwgHandleRef*> refs = Refs(blockControl);
  for (size_t i = 2; r == 0 && i < refs.size(); ++i)
    if ((refs[i]->code == 2 || refs[i]->code == 3) && refs[i]->handle[0])
      r = ChainOfMember(a, refs[i]);
  CleanUp(a, objects, count);
  return r;
}

int dwg_r13tableindex(DwgDrawing* drawing, const char* handle, int nodeType) {
  DwgEname found = {nullptr, nullptr};
  if (!handle || !*handle || dwg_handent(handle, &found, drawing) != DWG_OK || !found.entity)
    return -1;
  // The type is compared without its high bit. Table-record nodes carry consecutive types from
  // DWG_T_BLOCK_RECORD on, so the difference gives the table, the reverse of the sum in FillTable.
  if ((found.entity->type & 0x7F) != nodeType) return -1;
  DwgTable* t = dwg_table(drawing, nodeType - DWG_T_BLOCK_RECORD);
  int i = found.entity->layer;
  return t && i >= 0 && i < t->count ? i : -1;
}

int dwg_r13resolve(DwgDrawing* drawing) {
  // Found once for all references. A default that is missing from its table becomes index 0.
  Defaults defs = {IndexByName(drawing, DWG_TBL_LAYER, "0"),
                   IndexByName(drawing, DWG_TBL_LTYPE, "CONTINUOUS"),
                   IndexByName(drawing, DWG_TBL_STYLE, "STANDARD"),
                   IndexByName(drawing, DWG_TBL_APPID, "ACAD")};
  DwgTable& layers = drawing->tables[DWG_TBL_LAYER];
  for (int i = 0; i < layers.count; ++i) {
    auto* rec = static_cast<DwgLayerRec*>(layers.records) + i;
    rec->ltype = ResolveText(drawing, &rec->extraText, DWG_T_LTYPE, defs.ltype);
  }
  DwgTable& dims = drawing->tables[DWG_TBL_DIMSTYLE];
  for (int i = 0; i < dims.count; ++i) {
    auto* rec = static_cast<DwgDimstyleRec*>(dims.records) + i;
    rec->textStyle = ResolveText(drawing, &rec->extraText, DWG_T_STYLE, defs.style);
  }
  for (DwgEntity* list : {drawing->entities, drawing->blockEntities})
    for (DwgEntity* n = list; n; n = n->next)
      if (ResolveEntity(drawing, n, defs) != 0) return -2;
  return 0;
}
