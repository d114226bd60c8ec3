// Import of DXF files: files written by ezdxf (full R12 tables, and ENTITIES-only stream files)
// and the shared R12 samples load with the entities ezdxf reads; the repairs after loading
// (fonts, STANDARD, text insertion points, default tables, current layer and linetype, names and
// variables); the refusals (not a DXF file, version 13 or later, including a GDAL-written file),
// an open drawing and full slots; the KONVERT question; export, import, export keeps the
// entities; and mutated files never crash, leak or hang the reader.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <set>

#include "db_entities.h"
#include "dxf_fixture.h"
#include "dxfport.h"
#include "host/winui.h"
#include "hxlibs/hxutils.h"

namespace {

// Checks what an import leaves in the host: the loaded database is compared with an independent
// reading of the same file, with fixed values, or with a second export. A test puts its input into
// Dir() or takes a sample, queues the replies, runs the import, then looks at hxdb::Current() and
// at what the host recorded. Replies must be queued before the call that asks for them, and
// Host::Reset separates cases that share one test. The module's DialogMode outlives a driver call,
// so tests that call DXFPORT_LoadDxfFile directly set it first.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Number of drawings in the slots.
int Drawings() {
    int n = 0;
    // Adds 1 for each slot in use. A reset host already holds one drawing, so 1 after a refused
    // import means nothing was left behind, and 2 means one import is loaded.
    for (hxdb::HostDrawing* d : hxdb::Context().slots) n += d != nullptr;
    return n;
}

// Main entities of a drawing by type name.
std::map<std::string, int> CountByType(hxdb::HostDrawing& d) {
    std::map<std::string, int> out;
    // Only the top-level list is walked. Vertices and attributes hang under their owner's Sub(),
    // so a polyline with three vertices adds one POLYLINE and nothing else.
    for (hxdb::DbItem* it = d.entities.first; it; it = it->next) ++out[hxdb::TypeName(*static_cast<hxdb::ZnEntity*>(it->data))];
    return out;
}
std::map<std::string, int> CountByType(const Facts& facts) {
    std::map<std::string, int> out;
    // Takes "entity" facts and leaves out "sub" facts, so the result can be compared directly with
    // the map made from the database.
    for (const auto& f : Of(facts, "entity")) ++out[f[1]];
    return out;
}

std::vector<std::string> Names(hxdb::HostDrawing& d, int table) {
    std::vector<std::string> out;
    // Keeps list order, stored case and duplicates, which the tests for a second STANDARD style
    // rely on. Records are read through HxRecHead, so the head must stay the first member of
    // record types such as HxStyleRec.
    for (hxdb::DbItem* it = d.tables[table].first; it; it = it->next) out.push_back(static_cast<hxdb::HxRecHead*>(it->data)->name);
    return out;
}

// Matches case exactly; use Upper on the names first where case should not count.
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Entity and sub-entity facts of a file in a comparable order.
std::vector<std::vector<std::string>> EntityFacts(const Facts& facts) {
    std::vector<std::vector<std::string>> out;
    for (const auto& f : facts)
        if (f[0] == "entity" || f[0] == "sub") out.push_back(f);
    // Sorting makes two files equal even when their entities come in another order. It also drops
    // the tie between a sub-entity and its owner, so a vertex that moved to another polyline would
    // not show here.
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode and the string's own length keep line ends and zero bytes as given. The temporary
// stream closes at the end of the statement, so the file is complete before an import opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class DxfIn : public Dxf {
protected:
    // The ezdxf-written input files in the test's folder; false without ezdxf.
    bool MakeInputs() {
        if (!HaveEzdxf()) return false;
        ShellRun r = Shell("/usr/bin/python3 " HX_SOURCE_DIR "/tests/dxf/dxfin_make.py '" + Dir() + "' 2>&1");
        // A script that fails marks the test failed before false is returned, so the caller's
        // GTEST_SKIP does not hide the failure.
        EXPECT_TRUE(r.ok) << r.out;
        return r.ok;
    }
    // DxfInProc in dialog mode (the KONVERT box takes its default, No).
    int16_t Import(const std::string& path) { return DxfInProc(HXWI_GetGlobalData(), path.c_str(), 1); }
    // Searches the whole transcript since the last Host::Reset, so a message from an earlier step
    // of the same test also matches.
    bool Said(const std::string& text) { return hxtest::Host::Transcript().find(text) != std::string::npos; }
};

TEST_F(DxfIn, FullR12FileLoadsAndIsRepaired) {
    if (!MakeInputs()) GTEST_SKIP() << "python3-ezdxf not installed";
    std::string path = Dir() + "/full.dxf";
    // Stops here on failure, since hxdb::Current() would otherwise still be the starting drawing
    // and the checks below would describe the wrong one.
    ASSERT_EQ(Import(path), 0);
    hxdb::HostDrawing& d = *hxdb::Current();
    // Slot 0 holds the drawing the host starts with, so the import takes slot 1 and becomes
    // current.
    EXPECT_EQ(d.slot, 1);
    EXPECT_EQ(hxdb::Context().current, 1);
    EXPECT_STREQ(hxdb::Context().names[1], path.c_str());
    Facts facts = ReadWithEzdxf(path);
    EXPECT_EQ(CountByType(d), CountByType(facts));

    // Handles and first points as ezdxf reads them.
    std::map<std::string, std::vector<std::string>> byHandle;
    // In an entity fact, word 1 is the type, 2 the handle, 3 the layer and 4 to 6 the first point.
    for (const auto& f : Of(facts, "entity")) byHandle[f[2]] = f;
    char h[24];
    for (hxdb::DbItem* it = d.entities.first; it; it = it->next) {
        auto& e = *static_cast<hxdb::ZnEntity*>(it->data);
        // Upper-case hex without leading zeros, the form of the handles in the facts; handle 255
        // gives "FF". A 64-bit value needs at most 16 digits, so 24 bytes are enough.
        std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e.handle));
        ASSERT_TRUE(byHandle.count(h)) << hxdb::TypeName(e) << " " << h;
        // The entity stores its layer as an index into d.layers.rec, not as a name.
        EXPECT_EQ(byHandle[h][3], static_cast<hxdb::HxRecHead*>(d.layers.rec[e.layer])->name);
        const std::optional<hxdb::DbGroup> p = e.groups.Find(10);
        // Kind 7, the text, is left out because its insertion point is recomputed after loading;
        // it has its own check below. The other points must match exactly, without a tolerance.
        if (p && e.kind != 7 && e.kind != 13) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(std::strtod(byHandle[h][4 + k].c_str(), nullptr), p->v.point[k]);
        }
    }
    // Handle counter above every handle.
    for (uint64_t id = 1; id <= hxdb::EntityCount(d); ++id) EXPECT_LT(hxdb::EntityById(d, id)->handle, d.nextHandle);

    // Fonts: both styles on romans.shx end on the host's default font (no ROMANS.HSH here).
    for (hxdb::DbItem* it = d.tables[hxdb::kStyle].first; it; it = it->next) {
        auto* s = static_cast<hxdb::HxStyleRec*>(it->data);
        if (hxdb::SameName(s->head.name, "ROMANS") || hxdb::SameName(s->head.name, "LABELS")) {
            EXPECT_STREQ(s->font, "TXT.HSH");
        }
    }
    std::vector<std::string> styles = Names(d, hxdb::kStyle);
    // Compared in upper case, so a second STANDARD that differs only in case would be counted as
    // well.
    EXPECT_EQ(std::count_if(styles.begin(), styles.end(), [](const std::string& s) { return Upper(s) == "STANDARD"; }), 1);

    // The right-aligned text: insertion point recomputed from its alignment point (10, 5).
    for (hxdb::DbItem* it = d.entities.first; it; it = it->next) {
        auto& e = *static_cast<hxdb::ZnEntity*>(it->data);
        if (e.kind != 7) continue;
        EXPECT_EQ(e.align[0], 2);
        // The start lies 0.6 * 0.5 * 10 = 3 units left of the alignment point, so x is 10 - 3 = 7
        // while y stays 5. The tolerance allows for rounding in the computed point.
        EXPECT_NEAR(e.groups.Find(10)->v.point[0], 10 - 0.6 * 0.5 * 10, 1e-9);
        EXPECT_NEAR(e.groups.Find(10)->v.point[1], 5, 1e-9);
    }
    // The insert keeps its attribute and SEQEND.
    for (hxdb::DbItem* it = d.entities.first; it; it = it->next) {
        auto& e = *static_cast<hxdb::ZnEntity*>(it->data);
        if (e.kind == 23) {
            ASSERT_TRUE(e.Sub());
            EXPECT_EQ(e.Sub()->count, 2);
        }
    }
    // Current layer and linetype from $CLAYER and $CELTYPE; viewports in list and array.
    EXPECT_EQ(hxtest::Host::Variable("CLAYER"), "\"ROAD\"");
    EXPECT_EQ(hxtest::Host::Variable("CELTYPE"), "\"DASHED\"");
    EXPECT_EQ(d.vports.count, d.tables[hxdb::kVport].count);
    EXPECT_GE(d.vports.count, 1);
    // Wait cursor shown and restored.
    std::vector<std::string> cursor = hxtest::Host::RecordsOf("cursor");
    ASSERT_FALSE(cursor.empty());
    // The last record must name the wait cursor as the one being replaced, which shows that the
    // import put another cursor back at the end.
    EXPECT_NE(cursor.back().find("previous wait"), std::string::npos) << cursor.back();
}

TEST_F(DxfIn, EntitiesOnlyFileThroughTheCommandGetsDefaults) {
    if (!MakeInputs()) GTEST_SKIP() << "python3-ezdxf not installed";
    // Three replies in the order they are used: a name with no file, which is reported and asked
    // for again; a good name without its extension, to which .dxf is added; and "ja" for the code
    // page question.
    hxtest::Host::Feed({Dir() + "/nosuch", Dir() + "/points", "ja"});
    ASSERT_EQ(dxfin(HXWI_GetGlobalData()), 0);
    EXPECT_TRUE(Said("File \"" + Dir() + "/nosuch.dxf\" does not exist!"));
    hxdb::HostDrawing& d = *hxdb::Current();
    EXPECT_EQ(d.slot, 1);
    std::string base = Upper(Dir() + "/points");
    EXPECT_EQ(hxtest::Host::Variable("DWGNAME"), "\"" + base + "\"");
    EXPECT_EQ(hxtest::Host::Variable("DWGPREFIX"), "\"" + Upper(Dir() + "/") + "\"");
    // The command names the slot after the upper-cased path with .HXD, whereas Import alone leaves
    // the DXF path there, as the test above checks.
    EXPECT_EQ(std::string(hxdb::Context().names[1]), base + ".HXD");
    EXPECT_TRUE(Has(Names(d, hxdb::kLtype), "CONTINUOUS"));
    EXPECT_TRUE(Has(Names(d, hxdb::kLayer), "0"));
    EXPECT_TRUE(Has(Names(d, hxdb::kVport), "*ACTIVE"));
    EXPECT_TRUE(Has(Names(d, hxdb::kStyle), "STANDARD"));
    EXPECT_EQ(hxtest::Host::Variable("CLAYER"), "\"0\"");
    EXPECT_EQ(hxtest::Host::Variable("CELTYPE"), "\"BYLAYER\"");
    EXPECT_EQ(hxtest::Host::Variable("TEXTSTYLE"), "\"STANDARD\"");
    std::map<std::string, int> counts = CountByType(d);
    EXPECT_EQ(counts["POINT"], 12);
    EXPECT_EQ(counts["LINE"], 1);
    EXPECT_EQ(counts["POLYLINE"], 1);
    // The points through the host's own selection and entity lists.
    hst_resbuf* filter = hst_buildlist(RTDXF0, "POINT", 0);
    int64_t set[2];
    ASSERT_EQ(hst_ssget("X", nullptr, nullptr, filter, set), RTNORM);
    hst_relrb(filter);
    int32_t n = 0;
    ASSERT_EQ(hst_sslength(set, &n), RTNORM);
    EXPECT_EQ(n, 12);
    int64_t name[2];
    // Selection set indexes start at 0, so 11 is the last of the 12 points.
    ASSERT_EQ(hst_ssname(set, 11, name), RTNORM);
    hst_resbuf* list = hst_entget(name);
    bool found = false;
    for (hst_resbuf* r = list; r; r = r->rbnext)
        if (r->restype == 10) found = r->resval.rpoint[0] == 30 && r->resval.rpoint[1] == 20 && r->resval.rpoint[2] == 111;
    EXPECT_TRUE(found);
    hst_relrb(list);
    hst_ssfree(set);
}

TEST_F(DxfIn, SharedSamplesLoadOrAreRefused) {
    std::string folder = std::string(HX_SHARED_DATA) + "/dwg/samples";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) GTEST_SKIP() << "no shared samples";
    std::vector<std::string> files;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.substr(n.size() - 4) == ".dxf") files.push_back(n);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& n : files) {
        SCOPED_TRACE(n);
        std::string path = folder + "/" + n;
        hxtest::Host::Reset();
        // Mode 0 asks the code page question on the command line, so a reply must be waiting; "n"
        // leaves the texts as they are in the file.
        hxtest::Host::Feed({"n"});
        std::string head = ReadFile(path).substr(0, 4000);
        // AC1009 is R12 and AC1006 is R10. A sample must name one of them in its first 4000 bytes
        // to be expected to load; the others must be refused.
        bool r13 = head.find("AC1009") == std::string::npos && head.find("AC1006") == std::string::npos;
        int16_t status = DxfInProc(HXWI_GetGlobalData(), path.c_str(), 0);
        if (r13) {
            EXPECT_EQ(status, -1);
            EXPECT_TRUE(Said("ACAD-Version 13 not supported!"));
            EXPECT_EQ(Drawings(), 1);
            continue;
        }
        ASSERT_EQ(status, 0) << hxtest::Host::Transcript();
        if (HaveEzdxf()) {
            EXPECT_EQ(CountByType(*hxdb::Current()), CountByType(ReadWithEzdxf(path)));
        }
    }
}

TEST_F(DxfIn, RefusalsLeaveNoDrawing) {
    struct Case {
        const char* name;
        std::string text;
        const char* said;  // null: a silent failure
    };
    // The first three texts are turned away as no DXF file and the next two by their version, each
    // with a message. The rest start as proper DXF and break later, on a missing value or end, a
    // bad group code or number, or an overlong line or name, and these fail without a message. The
    // binary case passes its length, 16, because the text contains a zero byte that would
    // otherwise end it.
    const Case cases[] = {
        {"binary.dxf", std::string("Binary DXF\r\n\x1a\0\x01\x02", 16), "NO DXF-ASCII-FILE"},
        {"empty.dxf", "", "NO DXF-ASCII-FILE"},
        {"words.dxf", "hello\nworld\n", "NO DXF-ASCII-FILE"},
        {"r13.dxf", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1012\n  0\nENDSEC\n  0\nEOF\n", "ACAD-Version 13 not supported!"},
        {"r2000.dxf", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n", "ACAD-Version 13 not supported!"},
        {"cut.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.0\n 20\n", nullptr},
        {"noeof.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n", nullptr},
        {"badcode.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n1x\n1.0\n  0\nENDSEC\n  0\nEOF\n", nullptr},
        {"badreal.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n  0\nENDSEC\n  0\nEOF\n", nullptr},
        {"longline.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\n" + std::string(3000, 'x') + "\n  0\nENDSEC\n  0\nEOF\n", nullptr},
        {"longname.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n" + std::string(300, 'L') + "\n  0\nENDSEC\n  0\nEOF\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hxtest::Host::Reset();
        std::string path = Dir() + "/" + c.name;
        WriteText(path, c.text);
        hxtest::Host::Feed({"n"});
        // DXFPORT_LoadDxfFile has no mode argument and goes by this module setting; 0 sends
        // messages to the command line, where Said can find them.
        dxfport::Module().DialogMode = 0;
        EXPECT_EQ(DXFPORT_LoadDxfFile(path.c_str()), -1);
        EXPECT_EQ(Drawings(), 1);
        // The failed load must also give the current slot back to the starting drawing, not just
        // free its own.
        EXPECT_EQ(hxdb::Context().current, 0);
        if (c.said) {
            EXPECT_TRUE(Said(std::string(c.said) + "\n")) << hxtest::Host::Transcript();
            EXPECT_FALSE(hxtest::Host::RecordsOf("beep").empty());
        } else {
            EXPECT_FALSE(Said("NO DXF-ASCII-FILE") || Said("not supported"));
        }
    }
    // In dialog mode the refusal is a message box with the caption DXFIN.
    hxtest::Host::Reset();
    ASSERT_EQ(DxfInProc(HXWI_GetGlobalData(), (Dir() + "/words.dxf").c_str(), 1), -1);
    std::vector<std::string> boxes = hxtest::Host::RecordsOf("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("\"NO DXF-ASCII-FILE\" caption \"DXFIN\""), std::string::npos) << boxes.back();
    // A missing file: silent.
    EXPECT_EQ(DxfInProc(HXWI_GetGlobalData(), (Dir() + "/none.dxf").c_str(), 1), -1);
    EXPECT_EQ(Drawings(), 1);
}

TEST_F(DxfIn, GdalWrittenFileIsRefusedAsTooNew) {
    if (!Shell("command -v ogr2ogr >/dev/null").ok) GTEST_SKIP() << "gdal-bin not installed";
    WriteText(Dir() + "/pts.csv", "id,WKT\n1,\"POINT (1 2)\"\n2,\"LINESTRING (0 0,5 5)\"\n");
    ShellRun r = Shell("cd '" + Dir() + "' && ogr2ogr -f DXF gdal.dxf pts.csv 2>&1");
    ASSERT_TRUE(r.ok) << r.out;
    std::string text = ReadFile(Dir() + "/gdal.dxf");
    size_t at = text.find("$ACADVER");
    ASSERT_NE(at, std::string::npos);
    // The search starts 8 characters on, past "$ACADVER" itself, since that name contains "AC"
    // too. The next "AC" begins the version value, and anything but AC1009 counts as later.
    bool later = text.compare(text.find("AC", at + 8), 6, "AC1009") != 0;
    hxtest::Host::Feed({"n"});
    dxfport::Module().DialogMode = 0;
    int16_t index = DXFPORT_LoadDxfFile((Dir() + "/gdal.dxf").c_str());
    // The version ogr2ogr writes depends on the installed GDAL, so the test reads it from the file
    // and accepts the outcome that belongs to it.
    if (later) {
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(Said("ACAD-Version 13 not supported!\n")) << hxtest::Host::Transcript();
    } else {
        EXPECT_GE(index, 0);
    }
}

TEST_F(DxfIn, OpenDrawingAndFullSlotsAreRefusedWithBoxes) {
    if (!MakeInputs()) GTEST_SKIP() << "python3-ezdxf not installed";
    std::string path = Dir() + "/points.dxf";
    ASSERT_EQ(Import(path), 0);
    // Gives the slot the name the drawing gets for this path, as the check for an open drawing
    // needs; Import on its own leaves the DXF path as the name.
    HXDB_SetDwgName(1, dxfport::DrawingName(path).c_str());
    // The same file again, in lower case too: refused before a drawing is made.
    for (const std::string& again : {path, Dir() + "/POINTS.DXF"}) {
        // On a case-sensitive file system POINTS.DXF does not exist, and a missing file fails
        // without a box. The box therefore shows that the names are compared without regard to
        // case, before the file is opened.
        EXPECT_EQ(Import(again), -1);
        EXPECT_EQ(Drawings(), 2);
        std::vector<std::string> boxes = hxtest::Host::RecordsOf("msgbox");
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("already open!"), std::string::npos) << boxes.back();
    }
    ASSERT_EQ(Import(Dir() + "/full.dxf"), 0);
    // Fills the last slot: the starting drawing, points, full and this empty one make four, so the
    // next import finds none free.
    ASSERT_GE(HXDB_CreateDbase(), 0);
    EXPECT_EQ(Drawings(), 4);
    EXPECT_EQ(Import(Dir() + "/full.dxf"), -1);
    std::vector<std::string> boxes = hxtest::Host::RecordsOf("msgbox");
    EXPECT_NE(boxes.back().find("Exceeds maximum number of four open drawings!"), std::string::npos) << boxes.back();
    EXPECT_EQ(Drawings(), 4);
}

TEST_F(DxfIn, KonvertAnswerTurnsCodePageConversionOn) {
    // Byte 84 hex is a-umlaut in the OEM code pages 437 and 850, and E4 hex is the same letter in
    // Windows-1252. The escape ends at "h" because that is no hex digit; a letter from a to f
    // there would be read as part of it.
    const std::string file = "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\nM\x84hle\n"
                             "  0\nENDSEC\n  0\nEOF\n";
    WriteText(Dir() + "/oem.dxf", file);
    struct Case {
        const char* reply;
        const char* text;
    };
    // "ja" and "Y" convert the byte; "n" and an empty reply leave it, so No is the default on the
    // command line as well.
    for (const Case& c : {Case{"ja", "M\xE4hle"}, Case{"Y", "M\xE4hle"}, Case{"n", "M\x84hle"}, Case{"", "M\x84hle"}}) {
        SCOPED_TRACE(c.reply);
        hxtest::Host::Reset();
        hxtest::Host::Feed({c.reply});
        ASSERT_EQ(DxfInProc(HXWI_GetGlobalData(), (Dir() + "/oem.dxf").c_str(), 0), 0);
        auto& e = *static_cast<hxdb::ZnEntity*>(hxdb::Current()->entities.first->data);
        EXPECT_STREQ(e.groups.Find(1)->v.text, c.text);
    }
    // The box: Yes and No, question icon, No the default; Yes converts.
    hxtest::Host::Reset();
    // Queued before the import, this answer takes the place of the box's default, No.
    hxtest::Host::QueueMessageBoxAnswer(IDYES);
    ASSERT_EQ(DxfInProc(HXWI_GetGlobalData(), (Dir() + "/oem.dxf").c_str(), 1), 0);
    EXPECT_STREQ(static_cast<hxdb::ZnEntity*>(hxdb::Current()->entities.first->data)->groups.Find(1)->v.text, "M\xE4hle");
    // 292 is 4 + 32 + 256, the Windows values of MB_YESNO, MB_ICONQUESTION and MB_DEFBUTTON2.
    EXPECT_NE(hxtest::Host::RecordsOf("msgbox").back().find("style 292"), std::string::npos)
        << hxtest::Host::RecordsOf("msgbox").back();
    // A cancelled question: no drawing.
    hxtest::Host::Reset();
    hxtest::Host::Feed({"^C"});
    dxfport::Module().DialogMode = 0;  // DXFPORT_LoadDxfFile asks as the last driver call did
    // Cancelling counts as a failed load, unlike answering No: the result is -1 and the slot is
    // given back.
    EXPECT_EQ(DXFPORT_LoadDxfFile((Dir() + "/oem.dxf").c_str()), -1);
    EXPECT_EQ(Drawings(), 1);
    EXPECT_TRUE(Said("*Cancel*"));
}

TEST(DxfInFonts, FontNamesAreFixed) {
    // Names come out in upper case with the extension HSH. A name ending in .shx also loses its
    // folder, while one with another extension or none keeps it: c:\fonts\txt.shx gives TXT.HSH,
    // but c:\fonts\txt.fon gives C:\FONTS\TXT.HSH.
    const std::pair<const char*, const char*> cases[] = {
        {"romans.shx", "ROMANS.HSH"},   {"c:\\fonts\\txt.shx", "TXT.HSH"}, {"c:\\fonts\\txt", "C:\\FONTS\\TXT.HSH"},
        {"c:\\fonts\\txt.fon", "C:\\FONTS\\TXT.HSH"}, {"TXT.HSH", "TXT.HSH"}, {"fonts/simplex.pfb", "FONTS/SIMPLEX.HSH"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dxfport::FixedFontName(in), out) << in;
}

TEST_F(DxfIn, StandardStyleAndDefaultsForAMinimalFile) {
    // A style named standard in lower case: no second STANDARD; a missing current layer: "0".
    WriteText(Dir() + "/min.dxf",
              "  0\nSECTION\n  2\nHEADER\n  9\n$CLAYER\n  8\nGONE\n  9\n$CELTYPE\n  6\nGONE\n  0\nENDSEC\n"
              "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nSTYLE\n 70\n1\n  0\nSTYLE\n  2\nstandard\n 70\n0\n  3\ntxt\n"
              "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\nA\n 10\n1.0\n 20\n2.0\n 30\n0.0\n"
              " 40\n1.0\n  1\nxy\n  0\nENDSEC\n  0\nEOF\n");
    ASSERT_EQ(Import(Dir() + "/min.dxf"), 0);
    hxdb::HostDrawing& d = *hxdb::Current();
    // Comparing the whole list, not just looking for a name, proves that no second style was added
    // and that the file's spelling was kept.
    EXPECT_EQ(Names(d, hxdb::kStyle), std::vector<std::string>{"standard"});
    EXPECT_STREQ(static_cast<hxdb::HxStyleRec*>(d.tables[hxdb::kStyle].first->data)->font, "TXT.HSH");
    // Layers: "A" from the entity; the LAYER list is not empty, so no default "0" is added.
    EXPECT_EQ(Names(d, hxdb::kLayer), std::vector<std::string>{"A"});
    // $CLAYER names GONE, which is not in the layer list, so the current layer becomes A, the one
    // layer there. $CELTYPE also names GONE and falls back to BYLAYER.
    EXPECT_EQ(hxtest::Host::Variable("CLAYER"), "\"A\"");
    EXPECT_EQ(hxtest::Host::Variable("CELTYPE"), "\"BYLAYER\"");
    // The file has no linetype table, so the list was empty and gets its default entry.
    EXPECT_EQ(Names(d, hxdb::kLtype), std::vector<std::string>{"CONTINUOUS"});
    // A text with both alignment fields 0 keeps its insertion point.
    auto& e = *static_cast<hxdb::ZnEntity*>(d.entities.first->data);
    EXPECT_EQ(e.groups.Find(10)->v.point[0], 1.0);
    EXPECT_EQ(e.groups.Find(10)->v.point[1], 2.0);
}

TEST_F(DxfIn, ExportImportExportKeepsTheEntities) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    MakeEveryKind();
    std::string first = Dir() + "/A.DXF", second = Dir() + "/B.DXF";
    ASSERT_EQ(Export(first), 0);
    ASSERT_EQ(Import(first), 0);
    // The second export writes the current drawing. Were slot 0 still current, it would write the
    // original again and the comparison would prove nothing.
    ASSERT_EQ(hxdb::Context().current, 1);
    ASSERT_EQ(Export(second), 0);
    Facts a = ReadWithEzdxf(first), b = ReadWithEzdxf(second);
    EXPECT_EQ(Of(b, "audit")[0][1], "0");
    EXPECT_EQ(EntityFacts(a), EntityFacts(b));
    for (const char* kind : {"layer", "style", "ltype", "vport"}) {
        Facts x = Of(a, kind), y = Of(b, kind);
        // Table records may come in another order after the import, so both sides are sorted
        // before they are compared.
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(x, y) << kind;
    }
    std::string ta = ReadFile(first), tb = ReadFile(second);
    // Compares the text from the first "BLOCKS" to the end and leaves out what stands before it.
    // If the word were missing, substr would throw instead of comparing nothing.
    auto blocks = [](const std::string& t) { return t.substr(t.find("BLOCKS")); };
    EXPECT_EQ(blocks(ta), blocks(tb)) << "blocks and entities written the same";
}

// Truncations and mutations of real files: every read ends with a status, and every failure
// leaves no drawing behind (the sanitizers see leaks and bad accesses).
TEST_F(DxfIn, MutatedFilesNeverCrashTheReader) {
    std::vector<std::string> sources;
    if (MakeInputs()) sources = {ReadFile(Dir() + "/full.dxf"), ReadFile(Dir() + "/points.dxf")};
    MakeEveryKind();
    ASSERT_EQ(Export(Dir() + "/every.dxf"), 0);
    sources.push_back(ReadFile(Dir() + "/every.dxf"));
    // A fixed seed gives the same variants on the next run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string path = Dir() + "/fuzz.dxf";
    int loaded = 0, reads = 0;
    for (const std::string& src : sources) {
        std::vector<std::string> variants;
        // Cuts the source at 60 even steps, never at its full length: a file of 6100 bytes gives
        // prefixes of 100, 200 and so on up to 6000 bytes.
        for (int i = 1; i <= 60; ++i) variants.push_back(src.substr(0, src.size() * i / 61));
        for (int i = 0; i < 90; ++i) {
            std::string m = src;
            size_t at = random() % m.size();
            // Six kinds of damage, 15 variants of each: one changed byte, a deleted piece, a long
            // run of one digit, a copied piece of the file, stray records with a number too large
            // for a double, and a zero byte with a negative group code.
            switch (i % 6) {
            case 0: m[at] = static_cast<char>(random() % 256); break;
            case 1: m.erase(at, random() % 40); break;
            case 2: m.insert(at, std::string(random() % 3000, static_cast<char>('0' + random() % 10))); break;
            case 3: m.insert(at, m.substr(random() % m.size(), random() % 400)); break;
            case 4: m.insert(at, "\n  0\nSEQEND\n  0\nVERTEX\n 10\n1e400\n"); break;
            default: m.insert(at, std::string(1, '\0') + "\r\n-5\n"); break;
            }
            variants.push_back(m);
        }
        for (const std::string& v : variants) {
            WriteText(path, v);
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_TRUE(f);
            // The reader is called directly, so the test makes the slot itself and must destroy it
            // on both paths below.
            int16_t slot = HXDB_CreateDbase();
            ASSERT_GE(slot, 0);
            DxfLoadParams params{};
            int16_t r = zn_dxfi_load_dxf_file(f, HXDB_GetDbaseArea(slot), &params);
            std::fclose(f);
            EXPECT_TRUE(r == 0 || r == -1 || r == -2 || r == -3) << r;
            // The layer name must fit in 32 characters plus the ending zero, however long a name
            // the damaged file holds.
            EXPECT_LT(std::strlen(params.layer), 33u);
            if (r == 0) {
                ++loaded;
                // A loaded drawing goes through the module's repairs and the writer too.
                HostContext* ctx = HXWI_GetGlobalData();
                int16_t previous = ctx->current;
                // Destroyed before the second import, which makes a drawing of its own; otherwise
                // this one would remain and the count of 1 below would fail.
                HXDB_DestroyDbase(slot);
                hxtest::Host::Feed({"n"});
                // The driver may still refuse a file the bare reader accepted, and that is no
                // failure here. Only a loaded drawing has to export with status 0.
                if (DxfInProc(ctx, path.c_str(), 0) == 0) {
                    EXPECT_EQ(Export(Dir() + "/fuzz_out.dxf"), 0);
                    HXDB_DestroyDbase(ctx->current);
                }
                // The driver made its own drawing current and that one is gone now, so the earlier
                // slot is put back for the next variant.
                ctx->current = previous;
            } else {
                HXDB_DestroyDbase(slot);
            }
            ++reads;
            EXPECT_EQ(Drawings(), 1);
        }
    }
    // Guards against a reader that refuses everything, which would pass the checks in the loop
    // without reaching the repairs or the writer.
    EXPECT_GT(loaded, 0);
    EXPECT_GE(reads, 300);
}

}  // namespace
