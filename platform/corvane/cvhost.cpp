// cvhost: the stand-in of the Corvane host as the DWG library sees it.
//
// Loads libdwgkit.so from its own folder (or --lib PATH), exports cvx_getvar (SRCHPATH from
// --srchpath), installs the three release hooks, which count their calls, and runs a script
// of library calls read from a file or standard input, one command a line:
//   new [NAME] | open FILE | list [APPS] | getvar NAME | setvar NAME VALUE | font NAME |
//   make (CODE VALUE...) (CODE VALUE...) ... | add ADDER ARG... | save FILE [VERSION] | free |
//   slot drawing | slot entities | hooks | @nocvx | @nogfx
// Every command prints one or more result lines; functions the library does not export are
// reported as "unsupported NAME".
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane.h"

namespace {

// Drives a DWG library through function pointers looked up by name at run time, so nothing here
// needs linking against it. main loads the library, installs the hooks and creates the two
// variable buffers, then passes the script to Run line by line. Run picks the command, either
// calling the library itself or going through helpers such as List, SetVar and Add. They share the
// one host object, whose current drawing is set by "new" or "open" and cleared by "free", so
// commands that work on a drawing belong between those. Values travel both ways as DwgResbuf
// chains.
struct HostState {
  std::string srchpath;
  void* lib = nullptr;
  DwgDrawing* drawing = nullptr;
  // The two buffers are created by dwg_makesvbuf in main, passed to each dwg_getvar and dwg_setvar
  // call, and have their data released with the library's dwg_free at the end.
  DwgSysvarBuffer config{};
  DwgSysvarBuffer session{};
  int hookCalls[3] = {0, 0, 0};
  int slotTag = 0;
};
HostState host;

// Gives null when the library has no such name, which callers can use to report "unsupported". The
// address goes through memcpy because dlsym returns an object pointer and C++ does not guarantee a
// cast from that to a function pointer. Writing decltype(&dwg_x) uses only the declaration in the
// header and makes no link reference.
template <typename Fn>
Fn Sym(const char* name) {
  void* p = dlsym(host.lib, name);
  Fn fn = nullptr;
  std::memcpy(&fn, &p, sizeof fn);
  return fn;
}

// The library's error number after a failed call, with its meaning.
void PrintErrno() {
  static const std::map<int, const char*> kMeaning = {
      {8, "no further entity"},
      {9, "the walk reached the ENDBLK of a block definition"},
      {10, "the drawing has no entity"},
      {13, "no entity has the handle"},
      {18, "the table name is not one of the readable tables"},
      {19, "an empty record name was given"},
      {20, "the variable is read-only"},
      {22, "the value is outside the variable's range or not acceptable"},
      {501, "no file name, or the file cannot be opened"},
      {502, "the output file cannot be created"},
      {503, "a seek or read failed"},
      {504, "not a DWG file of version R10, R12 or R13, or a bad header; for saving: a version other than 10 or 12"},
      {505, "the entity records cannot be walked, or a block definition has no ENDBLK"},
      {506, "an entity record is bad"},
      {508, "writing failed"},
  };
  // The error number is an exported variable, not a function, so dlsym gives its address and the
  // value is read through it. A library without it gets no line at all.
  const int16_t* errno_ = static_cast<const int16_t*>(dlsym(host.lib, "DwgErrno"));
  if (!errno_) return;
  auto it = kMeaning.find(*errno_);
  std::printf("DwgErrno %d: %s\n", *errno_, it == kMeaning.end() ? "(no meaning known)" : it->second);
}

// A hook becomes the owner of the slot it is given and frees it, which fits the malloc blocks that
// SetSlots hangs on entities and drawings. Index 0 counts entity slots, 1 drawing slots and 2 undo
// slots, the order in which "hooks" prints them.
void EntityHook(void* slot) { ++host.hookCalls[0]; std::printf("hook entity %p\n", slot); std::free(slot); }
void DrawingHook(void* slot) { ++host.hookCalls[1]; std::printf("hook drawing\n"); std::free(slot); }
void UndoHook(void* slot) { ++host.hookCalls[2]; std::printf("hook undo\n"); std::free(slot); }

// Value kind of a group code in a list: 'S' text, 'P' point, 'R' real, 'I' short, 'L' long,
// 'N' entity name, 0 none.
char GroupKind(int code) {
  struct Range { int lo, hi; char kind; };
  // The ranges do not cover every code: 62 falls in 60 to 79 and is 'I', while 85 lies in a gap,
  // gives 0 and is printed as "?". The kind decides which member of the value union PrintValue
  // reads, so a wrong range here would misread the value.
  static const Range ranges[] = {
      {-2, -1, 'N'}, {0, 9, 'S'}, {10, 37, 'P'}, {38, 59, 'R'}, {60, 79, 'I'}, {90, 99, 'L'},
      {100, 109, 'S'}, {140, 149, 'R'}, {170, 179, 'I'}, {210, 239, 'P'}, {270, 289, 'I'},
      {1000, 1009, 'S'}, {1010, 1013, 'P'}, {1040, 1042, 'R'}, {1070, 1070, 'I'},
      {1071, 1071, 'L'}, {DWG_RTREAL, DWG_RTREAL, 'R'}, {DWG_RTPOINT, DWG_RTPOINT, 'P'},
      {DWG_RT3DPOINT, DWG_RT3DPOINT, 'P'}, {DWG_RTSHORT, DWG_RTSHORT, 'I'},
      {DWG_RTSTR, DWG_RTSTR, 'S'}, {DWG_RTLONG, DWG_RTLONG, 'L'}};
  for (const Range& r : ranges)
    if (code >= r.lo && code <= r.hi) return r.kind;
  return 0;
}

void PrintValue(const DwgResbuf* rb) {
  switch (GroupKind(rb->code)) {
    case 'S': std::printf("\"%s\"", rb->value.text ? rb->value.text : ""); break;
    // 17 significant digits are enough to give back the same double when read again, so two
    // printed listings differ whenever the stored numbers differ.
    case 'R': std::printf("%.17g", rb->value.realValue); break;
    case 'I': std::printf("%d", rb->value.shortValue); break;
    case 'L': std::printf("%d", rb->value.longValue); break;
    case 'P':
      std::printf("%.17g %.17g %.17g", rb->value.point[0], rb->value.point[1], rb->value.point[2]);
      break;
    case 'N': std::printf("<%s>", rb->value.entityName.entity ? "entity" : "none"); break;
    default: std::printf("?");
  }
}

void List(const std::string& apps) {
  auto next = Sym<decltype(&dwg_entnext)>("dwg_entnext");
  auto getx = Sym<DwgResbuf* (*)(const DwgEname*, const DwgResbuf*)>("dwg_entgetx");
  auto relrb = Sym<decltype(&dwg_relrb)>("dwg_relrb");
  auto newrb = Sym<decltype(&dwg_newrb)>("dwg_newrb");
  if (!next) { std::printf("unsupported dwg_entnext\n"); return; }
  DwgEname e{};
  int n = 0;
  // A null first argument starts the walk; after that the same name serves as the place to
  // continue from and the place for the result. Any status other than DWG_OK ends the loop, so the
  // end of the drawing and an error both lead to the count line.
  for (int st = next(nullptr, &e, host.drawing); st == DWG_OK; st = next(&e, &e, host.drawing)) {
    ++n;
    // Without dwg_entgetx there is no group list to print, so the line falls back to the type and
    // handle read straight from the entity.
    if (!getx) {
      std::printf("entity type %d handle %s\n", e.entity->type,
                  e.entity->handle ? e.entity->handle : "");
      continue;
    }
    // The application filter is made anew for each entity and released right after the call;
    // without a name in the script the library gets null instead of a list.
    DwgResbuf* appList = apps.empty() ? nullptr : newrb(1, "S", apps.c_str());
    DwgResbuf* list = getx(&e, appList);
    relrb(appList);
    std::printf("entity");
    for (DwgResbuf* rb = list; rb; rb = rb->next) {
      std::printf(" (%d ", rb->code);
      PrintValue(rb);
      std::printf(")");
    }
    std::printf("\n");
    relrb(list);
  }
  std::printf("entities %d\n", n);
}

void GetVar(const std::string& name) {
  auto get = Sym<decltype(&dwg_getvar)>("dwg_getvar");
  DwgResbuf rb{};
  if (get(name.c_str(), &rb, host.drawing, &host.config, &host.session) != DWG_OK) {
    std::printf("getvar %s failed\n", name.c_str());
    return;
  }
  std::printf("getvar %s = ", name.c_str());
  PrintValue(&rb);
  std::printf("\n");
  // A text value is the receiver's to release, with free(); the other kinds lie inside rb itself
  // and need nothing.
  if (rb.code == DWG_RTSTR) std::free(rb.value.text);
}

void SetVar(const std::string& name, const std::string& value) {
  auto find = Sym<decltype(&dwg_findsysvar)>("dwg_findsysvar");
  auto set = Sym<decltype(&dwg_setvar)>("dwg_setvar");
  const DwgSysvarRow* row = find(name.c_str());
  DwgResbuf rb{};
  rb.code = DWG_RTSTR;
  // value is const, while the list node wants a writable char pointer, so the text is copied; the
  // copy lives until the call below has returned.
  std::string text = value;
  rb.value.text = text.data();
  // The value goes to the library as text unless the variable's row says it is a point. An unknown
  // name has no row and is sent as text too, leaving the refusal to the library.
  if (row && (row->valueType == DWG_RTPOINT || row->valueType == DWG_RT3DPOINT)) {
    rb.code = row->valueType;
    // Missing coordinates keep the 0 from rb's initialisation: "3,4" becomes (3, 4, 0).
    std::sscanf(value.c_str(), "%lf,%lf,%lf", &rb.value.point[0], &rb.value.point[1],
                &rb.value.point[2]);
  }
  int st = set(name.c_str(), &rb, host.drawing, &host.config, &host.session, 0);
  std::printf("setvar %s %s\n", name.c_str(), st == DWG_OK ? "ok" : "failed");
}

// Parses "(CODE VALUE...)" groups into a list: a quoted text, three numbers (a point), a
// number with a decimal point (a real) or an integer (short or long by its code).
DwgResbuf* ParseList(const std::string& text) {
  auto newrb = Sym<decltype(&dwg_newrb)>("dwg_newrb");
  DwgResbuf* head = nullptr;
  DwgResbuf** tail = &head;
  size_t pos = 0;
  // Anything between groups is skipped, and a group without its closing parenthesis ends the parse
  // with the groups read so far.
  while ((pos = text.find('(', pos)) != std::string::npos) {
    size_t end = text.find(')', pos);
    if (end == std::string::npos) break;
    std::string body = text.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    std::istringstream in(body);
    int code = 0;
    in >> code;
    std::string rest;
    std::getline(in, rest);
    size_t q = rest.find('"');
    DwgResbuf* rb = nullptr;
    if (q != std::string::npos) {
      std::string s = rest.substr(q + 1, rest.rfind('"') - q - 1);
      rb = newrb(code, "S", s.c_str());
    } else {
      std::istringstream nums(rest);
      std::vector<double> v;
      double d;
      while (nums >> d) v.push_back(d);
      // Two numbers are enough for a point, with z then 0: "(10 1 2)" gives (1, 2, 0). This test
      // comes before the one for a decimal point, so "(10 1.5 2.5)" is a point and not a real.
      if (v.size() >= 2) {
        double p[3] = {v[0], v[1], v.size() > 2 ? v[2] : 0};
        rb = newrb(code, "P", p);
      } else if (rest.find('.') != std::string::npos || rest.find('e') != std::string::npos) {
        rb = newrb(code, "R", &v[0]);
      } else if ((code >= 90 && code <= 99) || code == 1071) {
        int32_t l = static_cast<int32_t>(v.empty() ? 0 : v[0]);
        rb = newrb(code, "L", &l);
      } else if (!v.empty() && ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
                                (code >= 270 && code <= 289) || code == 1070)) {
        int16_t s = static_cast<int16_t>(v[0]);
        rb = newrb(code, "I", &s);
      } else if (!v.empty()) {
        // A whole number under a code that is neither short nor long is still sent as a real, so
        // "(40 5)" gives 5.0 while "(62 5)" gives the short 5.
        rb = newrb(code, "R", &v[0]);
      }
    }
    // A group that yields no node is left out, and tail stays where it was, so the chain has no
    // hole.
    if (!rb) continue;
    *tail = rb;
    tail = &rb->next;
  }
  return head;
}

// The arguments of an "add" command by position: "-" is null, "x,y,z" a point, "L,T,TH,C" the
// common properties (layer, linetype, thickness, colour; an empty field is the default), any
// other token a text or a number.
struct AddArgs {
  std::vector<std::string> tokens;
  // The pointers handed to an adder point into these containers. A deque leaves its elements in
  // place when more are added at the end, so the pointer for one argument stays valid while the
  // next ones are built; a vector could move them.
  std::deque<std::array<double, 3>> points;
  std::deque<std::string> texts;
  std::deque<DwgProps> props;
  const std::string& At(size_t i) const {
    static const std::string none = "-";
    // A position past the last token reads as "-", so a script line may leave out trailing
    // arguments and they become null or 0.
    return i < tokens.size() ? tokens[i] : none;
  }
  bool Null(size_t i) const { return At(i) == "-"; }
  const char* S(size_t i) { return Null(i) ? nullptr : texts.emplace_back(At(i)).c_str(); }
  double R(size_t i) const { return Null(i) ? 0.0 : std::atof(At(i).c_str()); }
  int I(size_t i) const { return Null(i) ? 0 : std::atoi(At(i).c_str()); }
  const double* P(size_t i) {
    if (Null(i)) return nullptr;
    auto& p = points.emplace_back();
    p = {0, 0, 0};
    std::sscanf(At(i).c_str(), "%lf,%lf,%lf", &p[0], &p[1], &p[2]);
    return p.data();
  }
  const DwgProps* Props(size_t i) {
    if (Null(i)) return nullptr;
    std::vector<std::string> f;
    std::istringstream in(At(i));
    for (std::string part; std::getline(in, part, ',');) f.push_back(part);
    // Fills up missing fields with empty ones, so the four tests below can index freely.
    // "WALLS,,0.5" sets the layer and the thickness, and leaves the linetype null and the colour
    // DWG_COLOR_BYLAYER.
    f.resize(4);
    DwgProps& p = props.emplace_back(DwgProps{nullptr, nullptr, 0.0, DWG_COLOR_BYLAYER, 1.0, 0, 0, 0});
    if (!f[0].empty()) p.layer = texts.emplace_back(f[0]).c_str();
    if (!f[1].empty()) p.ltype = texts.emplace_back(f[1]).c_str();
    if (!f[2].empty()) p.thickness = std::atof(f[2].c_str());
    if (!f[3].empty()) p.color = std::atoi(f[3].c_str());
    return &p;
  }
};

// Builds one table entry from an adder's short name: the text is the script's key, and pasted
// behind dwg_add it gives the type and the symbol to look up, which also works for 3dface, whose
// short name starts with a digit. The lookup happens when the entry is called, and call is
// evaluated only if the function was found; otherwise the result is -1. The (void)a is for entries
// that take no arguments, such as seqend.
#define CV_ADD(name, call) \
  {#name, [](AddArgs& a, DwgDrawing* d) { (void)a; auto fn = Sym<decltype(&dwg_add##name)>("dwg_add" #name); return fn ? call : -1; }}

// The adders a script can call, with their arguments in the exports' order (no extra list).
const std::map<std::string, std::function<int(AddArgs&, DwgDrawing*)>>& Adders() {
  static const std::map<std::string, std::function<int(AddArgs&, DwgDrawing*)>> table = {
      CV_ADD(line, fn(a.Props(0), a.P(1), a.P(2), a.P(3), nullptr, d)),
      CV_ADD(point, fn(a.Props(0), a.P(1), a.P(2), a.R(3), nullptr, d)),
      CV_ADD(circle, fn(a.Props(0), a.P(1), a.P(2), a.R(3), nullptr, d)),
      CV_ADD(arc, fn(a.Props(0), a.P(1), a.P(2), a.R(3), a.R(4), a.R(5), nullptr, d)),
      CV_ADD(arc3point, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.P(4), nullptr, d)),
      CV_ADD(shape, fn(a.Props(0), a.P(1), a.P(2), a.R(3), a.S(4), a.R(5), a.R(6), a.R(7), nullptr, d)),
      CV_ADD(text, fn(a.Props(0), a.P(1), a.P(2), a.R(3), a.S(4), a.R(5), a.R(6), a.R(7), a.S(8),
                      a.I(9), a.I(10), a.I(11), a.P(12), nullptr, d)),
      CV_ADD(trace, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.P(4), a.P(5), nullptr, d)),
      CV_ADD(solid, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.P(4), a.P(5), nullptr, d)),
      CV_ADD(3dface, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.P(4), a.I(5), nullptr, d)),
      CV_ADD(polyline, fn(a.Props(0), a.P(1), a.I(2), a.P(3), a.I(4), a.R(5), a.R(6), a.I(7),
                          a.I(8), a.I(9), a.I(10), a.I(11), nullptr, d)),
      CV_ADD(vertex, fn(a.Props(0), a.P(1), a.R(2), a.R(3), a.R(4), a.I(5), a.R(6), nullptr, d)),
      CV_ADD(seqend, fn(d)),
      CV_ADD(insert, fn(a.Props(0), a.P(1), a.I(2), a.S(3), a.P(4), a.R(5), a.R(6), a.R(7), a.R(8),
                        a.I(9), a.I(10), a.R(11), a.R(12), nullptr, d)),
      CV_ADD(attdef, fn(a.Props(0), a.P(1), a.P(2), a.R(3), a.S(4), a.S(5), a.S(6), a.I(7), a.I(8),
                        a.R(9), a.R(10), a.R(11), a.S(12), a.I(13), a.I(14), a.I(15), a.P(16),
                        nullptr, d)),
      CV_ADD(attrib, fn(a.Props(0), a.P(1), a.P(2), a.R(3), a.S(4), a.S(5), a.I(6), a.I(7), a.R(8),
                        a.R(9), a.R(10), a.S(11), a.I(12), a.I(13), a.I(14), a.P(15), nullptr, d)),
      CV_ADD(block, fn(a.Props(0), a.S(1), a.I(2), a.P(3), a.S(4), d)),
      CV_ADD(endblk, fn(d)),
      CV_ADD(dimension, fn(a.Props(0), a.P(1), a.S(2), a.S(3), a.P(4), a.P(5), a.P(6), a.I(7),
                           a.S(8), a.P(9), a.P(10), a.P(11), a.P(12), a.R(13), a.R(14), a.R(15),
                           a.R(16), a.R(17), nullptr, d)),
      CV_ADD(ellipse, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.R(4), a.R(5), a.R(6), nullptr, d)),
      CV_ADD(leader, fn(a.Props(0), a.P(1), a.P(2), a.I(3), a.I(4), nullptr, d)),
      CV_ADD(ray, fn(a.Props(0), a.P(1), a.P(2), nullptr, d)),
      CV_ADD(xline, fn(a.Props(0), a.P(1), a.P(2), nullptr, d)),
      CV_ADD(tolerance, fn(a.Props(0), a.P(1), a.P(2), a.P(3), a.S(4), a.S(5), nullptr, d)),
      CV_ADD(appid, fn(a.S(0), a.I(1), d)),
      CV_ADD(layer, fn(a.S(0), a.I(1), a.I(2), a.S(3), d)),
      CV_ADD(style, fn(a.S(0), a.I(1), a.R(2), a.R(3), a.R(4), a.I(5), a.R(6), a.S(7), a.S(8), d)),
      CV_ADD(ucs, fn(a.S(0), a.I(1), a.P(2), a.P(3), a.P(4), d)),
      CV_ADD(view, fn(a.S(0), a.R(1), a.R(2), a.P(3), a.P(4), a.P(5), a.R(6), a.R(7), a.R(8),
                      a.R(9), d)),
      // ltype NAME FLAGS DESCRIPTION COUNT LENGTH DASH...
      CV_ADD(ltype, [&] {
        // The dash count passed at the end comes from the tokens actually given, apart from the
        // COUNT the script states. For "ltype DASHED 0 - 2 0.75 0.5 -0.25" the description is
        // null, COUNT is 2 and the dashes are 0.5 and -0.25; a lone "-" would be a dash of 0.
        std::vector<double> dashes;
        for (size_t i = 5; i < a.tokens.size(); ++i) dashes.push_back(a.R(i));
        return fn(a.S(0), a.I(1), a.S(2), a.I(3), a.R(4), dashes.data(),
                  static_cast<int>(dashes.size()), d);
      }()),
  };
  return table;
}
#undef CV_ADD

void Add(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, name;
  in >> cmd >> name;
  AddArgs a;
  // Tokens are split at white space, with no quoting, so a text argument of an adder cannot
  // contain a blank.
  for (std::string t; in >> t;) a.tokens.push_back(t);
  auto it = Adders().find(name);
  if (it == Adders().end()) { std::printf("unknown adder %s\n", name.c_str()); return; }
  int st = it->second(a, host.drawing);
  if (st == -1) std::printf("unsupported dwg_add%s\n", name.c_str());
  else std::printf("add %s %d\n", name.c_str(), st);
  if (st == DWG_FAIL) PrintErrno();
}

void SetSlots(const std::string& what) {
  if (!host.drawing) return;
  if (what == "drawing") {
    // The blocks have no content of interest; they are there so that the release hooks have
    // something to receive and free.
    host.drawing->hostGraphics = std::malloc(8);
    host.drawing->hostUndo = std::malloc(8);
  } else {
    for (DwgEntity* e = host.drawing->entities; e; e = e->next) e->hostGraphics = std::malloc(8);
  }
  std::printf("slots %s\n", what.c_str());
}

void Run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, a, b;
  in >> cmd >> a >> b;
  // Blank lines and lines starting with # print nothing.
  if (cmd.empty() || cmd[0] == '#') return;
  if (cmd == "open") {
    int16_t st = 0;
    host.drawing = Sym<decltype(&dwg_opendwg)>("dwg_opendwg")(a.c_str(), &st);
    std::printf("open %s status %d\n", host.drawing ? "ok" : "failed", st);
    if (!host.drawing) PrintErrno();
  } else if (cmd == "new") {
    auto fn = Sym<DwgDrawing* (*)(const char*)>("dwg_newdwg");
    if (!fn) { std::printf("unsupported dwg_newdwg\n"); return; }
    host.drawing = fn(a.empty() ? nullptr : a.c_str());
    std::printf("new %s\n", host.drawing ? "ok" : "failed");
  } else if (cmd == "list") {
    List(a);
  } else if (cmd == "getvar") {
    GetVar(a);
  } else if (cmd == "setvar") {
    SetVar(a, line.substr(line.find(a) + a.size() + 1));
  } else if (cmd == "font") {
    auto fn = Sym<int (*)(const char*, char*, int, DwgDrawing*)>("dwg_readfont");
    if (!fn) { std::printf("unsupported dwg_readfont\n"); return; }
    // Starts out empty, so the line below prints an empty name if the library writes none.
    char found[520] = "";
    // Only the low 16 bits of the result are taken as the status, sign included.
    int st = static_cast<int16_t>(fn(a.c_str(), found, 0, host.drawing));
    std::printf("font %d %s\n", st, found);
  } else if (cmd == "make") {
    auto fn = Sym<int (*)(const DwgResbuf*, DwgDrawing*)>("dwg_entmake");
    if (!fn) { std::printf("unsupported dwg_entmake\n"); return; }
    DwgResbuf* list = ParseList(line.substr(4));
    int st = fn(list, host.drawing);
    std::printf("make %d\n", st);
    if (st == DWG_FAIL) PrintErrno();
    // dwg_entmake takes the list as const, so it is still this side's to release, whether the call
    // succeeded or not.
    Sym<decltype(&dwg_relrb)>("dwg_relrb")(list);
  } else if (cmd == "add") {
    Add(line);
  } else if (cmd == "save") {
    auto fn = Sym<int (*)(const char*, DwgDrawing*, int)>("dwg_savedwg");
    if (!fn) { std::printf("unsupported dwg_savedwg\n"); return; }
    // Saving uses version 12 unless the script names another one.
    int st = fn(a.c_str(), host.drawing, b.empty() ? 12 : std::atoi(b.c_str()));
    std::printf("save %d\n", st);
    if (st == DWG_FAIL) PrintErrno();
  } else if (cmd == "free") {
    Sym<decltype(&dwg_freefilell)>("dwg_freefilell")(host.drawing);
    // Cleared so that main does not free the same drawing again at the end of the script.
    host.drawing = nullptr;
    std::printf("free\n");
  } else if (cmd == "slot") {
    SetSlots(a);
  } else if (cmd == "hooks") {
    std::printf("hooks %d %d %d\n", host.hookCalls[0], host.hookCalls[1], host.hookCalls[2]);
  } else if (cmd == "@nocvx" || cmd == "@nogfx") {
    // Adds to the list already in the environment: after "@nocvx" and then "@nogfx", starting from
    // an unset variable, the value is "cvad.exe;gfx.dll". Nothing takes a name out again, so the
    // effect lasts for the rest of the run.
    const char* old = std::getenv("WINMOD_ABSENT");
    std::string v = (old ? std::string(old) + ";" : "") + (cmd == "@nocvx" ? "cvad.exe" : "gfx.dll");
    setenv("WINMOD_ABSENT", v.c_str(), 1);
    std::printf("%s\n", cmd.c_str());
  } else {
    std::printf("unknown %s\n", cmd.c_str());
  }
}

std::string OwnFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink does not end the path with a zero byte, so the string is built from the returned
  // length.
  std::string p = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  // Keeps the trailing slash. When the path is unknown, rfind gives npos, npos + 1 wraps to 0 and
  // the result is empty; main then passes dlopen a bare file name, which it looks up on the
  // system's library search path.
  return p.substr(0, p.rfind('/') + 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int cvx_getvar(const char* name, DwgResbuf* rb) {
  if (!name || !rb || std::strcmp(name, "SRCHPATH") != 0) return DWG_FAIL;
  rb->code = DWG_RTSTR;
  // The receiver gets its own malloc copy, to be released with free(), and so never holds a
  // pointer into host.srchpath.
  rb->value.text = strdup(host.srchpath.c_str());
  return rb->value.text ? DWG_OK : DWG_FAIL;
}

int main(int argc, char** argv) {
  std::string lib = OwnFolder() + "libdwgkit.so", script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--srchpath" && i + 1 < argc) host.srchpath = argv[++i];
    else if (a == "--lib" && i + 1 < argc) lib = argv[++i];
    else script = a;
  }
  // RTLD_NOW resolves the library's function references at load time, so a missing one fails here
  // with exit code 2 and not in the middle of a script.
  host.lib = dlopen(lib.c_str(), RTLD_NOW);
  if (!host.lib) {
    std::fprintf(stderr, "cvhost: cannot load %s\n", lib.c_str());
    return 2;
  }
  Sym<decltype(&dwg_setgrafunptrs)>("dwg_setgrafunptrs")(EntityHook, DrawingHook);
  Sym<decltype(&dwg_setundofunptr)>("dwg_setundofunptr")(UndoHook);
  auto make = Sym<decltype(&dwg_makesvbuf)>("dwg_makesvbuf");
  // Both buffers must exist before the first script line, since "getvar" and "setvar" pass them on
  // as they are.
  make(1, &host.config, nullptr);
  make(2, &host.session, nullptr);
  std::ifstream file;
  if (!script.empty()) file.open(script);
  std::istream& in = script.empty() ? std::cin : file;
  std::string line;
  while (std::getline(in, line)) {
    Run(line);
    // Flushed after each command, so the results so far are not lost if a later library call
    // crashes.
    std::fflush(stdout);
  }
  // The drawing and both buffers are released through the library's own functions, so this has to
  // happen before dlclose. A drawing still open here can also cause hook lines after the last
  // command's output.
  if (host.drawing) Sym<decltype(&dwg_freefilell)>("dwg_freefilell")(host.drawing);
  auto freefn = Sym<decltype(&dwg_free)>("dwg_free");
  freefn(host.config.data);
  freefn(host.session.data);
  dlclose(host.lib);
  return 0;
}
