// Export of the host's drawing: every entity kind read back by independent readers (ezdxf with
// its audit, ogrinfo), the HEADER section's variables and line layout, the TABLES section with
// the viewport tiling on copies, write failures, and the export command's dialogue and backups.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "../addin/file_size_limit.h"
#include "db_entities.h"
#include "dxf_fixture.h"
#include "dxfport.h"
#include "hxlibs/hxutils.h"

namespace {

// Main and sub-entities of the drawing in list order: (type, handle) pairs.
std::vector<std::pair<std::string, std::string>> DatabaseEntities(hxdb::HostDrawing& d) {
    std::vector<std::pair<std::string, std::string>> out;
    char h[24];
    // Passing null starts the walk and passing the last entity continues it, until null comes
    // back.
    for (hxdb::ZnEntity* e = hxdb::NextEntity(d, nullptr); e; e = hxdb::NextEntity(d, e)) {
        // Handles are formatted as upper-case hex without padding, because they are compared as
        // text with those the reader reports.
        std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e->handle));
        out.emplace_back(hxdb::TypeName(*e), h);
    }
    return out;
}

// Every value of group 5 after the HEADER section.
std::vector<unsigned long long> FileHandles(const std::string& text) {
    std::vector<unsigned long long> out;
    // Starting at TABLES keeps the group 5 of $HANDSEED out of the result. The match is 7
    // characters long (line end, three-character code, line end), so at + 7 is the first digit of
    // the handle, and strtoull stops at the carriage return after it.
    for (size_t at = text.find("\r\n  5\r\n", text.find("TABLES")); at != std::string::npos; at = text.find("\r\n  5\r\n", at + 1))
        out.push_back(std::strtoull(text.c_str() + at + 7, nullptr, 16));
    return out;
}

TEST_F(Dxf, EveryEntityKindReadsBackWithoutAuditErrors) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    MakeEveryKind();
    std::string path = Dir() + "/ALL.DXF";
    // When HX_DXF_KEEP is set, the export goes to the path it holds instead of the test folder.
    if (const char* keep = std::getenv("HX_DXF_KEEP")) path = keep;
    ASSERT_EQ(Export(path), 0);
    Facts facts = ReadWithEzdxf(path);
    ASSERT_FALSE(Of(facts, "audit").empty());
    EXPECT_EQ(Of(facts, "audit")[0][1], "0") << "ezdxf audit reports errors";

    // Main entities and their sub-entities: same types, handles and order as the database.
    std::vector<std::pair<std::string, std::string>> read;
    for (const auto& f : facts)
        if (f[0] == "entity" || f[0] == "sub") read.emplace_back(f[1], f[2]);
    // Sorts a copy taken by value, so the two lists compare as collections of type and handle
    // pairs, repeats included, whichever way each was walked.
    auto ordered = [](std::vector<std::pair<std::string, std::string>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(ordered(read), ordered(DatabaseEntities(Drawing())));

    // Layers and first points of the main entities.
    std::map<std::string, std::vector<std::string>> byHandle;
    // In an entity row, field 2 is the handle, field 3 the layer name and fields 4 to 6 the first
    // point.
    for (const auto& f : Of(facts, "entity")) byHandle[f[2]] = f;
    char h[24];
    for (hxdb::DbItem* it = Drawing().entities.first; it; it = it->next) {
        auto& e = *static_cast<hxdb::ZnEntity*>(it->data);
        std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e.handle));
        // This has to stop the test before the lookup below: operator[] would add an empty row for
        // an unknown handle, and f[3] would then read past its end.
        ASSERT_TRUE(byHandle.count(h)) << hxdb::TypeName(e);
        const auto& f = byHandle[h];
        EXPECT_EQ(f[3], static_cast<hxdb::HxRecHead*>(Drawing().layers.rec[e.layer])->name);
        // The point is compared only if the entity stores a group 10 and the reader gave one; "-"
        // in field 4 stands for none. Entities of kind 16 are left out of this comparison.
        const std::optional<hxdb::DbGroup> p = e.groups.Find(10);
        if (p && f[4] != "-" && e.kind != 16) {
            // The comparison is exact, so the written text must carry enough digits for each
            // coordinate to read back as the same double.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(std::strtod(f[4 + k].c_str(), nullptr), p->v.point[k]) << f[1];
        }
    }
    std::set<std::string> layers;
    for (const auto& f : Of(facts, "layer")) layers.insert(f[1]);
    for (const char* name : {"0", "ROAD", "PTS", "TXT", "PL", "CONTOUR"}) EXPECT_TRUE(layers.count(name)) << name;

    // HANDSEED above every handle of the file.
    std::string text = ReadFile(path);
    auto handles = FileHandles(text);
    // max_element below is dereferenced, which needs at least one handle.
    ASSERT_FALSE(handles.empty());
    std::string seed;
    for (const auto& f : Of(facts, "header"))
        if (f[1] == "$HANDSEED") seed = f[2];
    // The seed is hexadecimal like the handles. If the header row were absent, the empty text
    // would convert to 0 and the check would fail.
    EXPECT_GT(std::strtoull(seed.c_str(), nullptr, 16), *std::max_element(handles.begin(), handles.end()));
}

TEST_F(Dxf, OgrinfoCountsTheSameLines) {
    if (Shell("command -v ogrinfo >/dev/null").ok == false) GTEST_SKIP() << "gdal-bin not installed";
    for (int i = 0; i < 25; ++i) {
        double a[3] = {double(i), 0, 0}, b[3] = {double(i), 10, 1};
        Make(hst_buildlist(RTDXF0, "LINE", 8, i % 2 ? "ODD" : "EVEN", 10, a, 11, b, 0));
    }
    // The vertices must follow their POLYLINE and SEQEND must close them. Together they form one
    // entity, so the reader is expected to count one feature for all five records.
    Make(hst_buildlist(RTDXF0, "POLYLINE", 70, 8, 0));
    double v[3][3] = {{0, 0, 5}, {1, 1, 5}, {2, 0, 5}};
    for (auto& p : v) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 32, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    std::string path = Dir() + "/LINES.DXF";
    ASSERT_EQ(Export(path), 0);
    ShellRun r = Shell("ogrinfo -ro -al -so '" + path + "' 2>&1");
    ASSERT_TRUE(r.ok) << r.out;
    // 25 lines and one polyline make 26 features.
    EXPECT_NE(r.out.find("Feature Count: 26"), std::string::npos) << r.out;
    ShellRun odd = Shell("ogrinfo -ro -al -q -where \"Layer='ODD'\" '" + path + "' | grep -c LINESTRING");
    // i runs from 0 to 24, which holds 12 odd numbers (1 to 23), so 12 lines are on ODD and 13 on
    // EVEN.
    EXPECT_EQ(std::atoi(odd.out.c_str()), 12) << odd.out;
}

TEST_F(Dxf, HeaderHoldsTheVariablesInOrderWithTheirLineLayout) {
    std::string path = Dir() + "/HEAD.DXF";
    ASSERT_EQ(Export(path), 0);
    std::string text = ReadFile(path);
    // rfind with position 0 can match only at the very start, so this checks how the file begins.
    EXPECT_EQ(text.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n", 0), 0u);
    EXPECT_NE(text.find("  9\r\n$HANDLING\r\n 70\r\n     1\r\n"), std::string::npos);
    EXPECT_NE(text.find("  9\r\n$CECOLOR\r\n 62\r\n   256\r\n"), std::string::npos);
    EXPECT_NE(text.find("  9\r\n$CLAYER\r\n  8\r\n0\r\n  9\r\n$CELTYPE\r\n  6\r\nBYLAYER\r\n"), std::string::npos);
    // The test makes no entity before exporting, and the header then has no $EXTMIN at all.
    EXPECT_EQ(text.find("$EXTMIN"), std::string::npos);
    // Names in the table's order, 131 of them; the handle seed of a fresh drawing.
    int count = 0;
    const dxfport::HeaderVariable* vars = dxfport::HeaderVariables(&count);
    ASSERT_EQ(count, 131);
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // Each search resumes where the previous name was found, so a name that is written too
        // early counts as missing. The line end after the name keeps it from matching a longer
        // name that starts the same way.
        at = text.find(std::string("  9\r\n$") + vars[i].name + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << vars[i].name << " missing or out of order";
    }
    char seed[40];
    // The seed is written 1000 above the drawing's next handle, in hex: a next handle of 0x20 (32)
    // gives 1032, written as 408.
    std::snprintf(seed, sizeof seed, "$HANDSEED\r\n  5\r\n%llX\r\n",
                  static_cast<unsigned long long>(Drawing().nextHandle + 1000));
    EXPECT_NE(text.find(seed), std::string::npos);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end in CR LF";
    // The check above looks at the first line only. Equal totals of the two characters extend it
    // to the rest of the file, where a bare line feed would tip the balance.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST_F(Dxf, IndependentReaderFindsTheHeaderVariablesInWritingOrder) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    hxtest::Host::Call("(setvar \"TEXTSIZE\" 3.25)");
    std::string path = Dir() + "/ORDER.DXF";
    ASSERT_EQ(Export(path), 0);
    // The script prints the value of $TEXTSIZE first and then one name per line. The backslash
    // before the dollar sign stops the shell from expanding it inside the double quotes.
    ShellRun names = Shell("/usr/bin/python3 -c \"import ezdxf, sys; d = ezdxf.readfile(sys.argv[1]); "
                           "print(d.header['\\$TEXTSIZE']); print(*d.header.varnames(), sep=chr(10))\" '" + path + "'");
    ASSERT_TRUE(names.ok) << names.out;
    std::istringstream lines(names.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(std::atof(line.c_str()), 3.25);
    int count = 0;
    const dxfport::HeaderVariable* vars = dxfport::HeaderVariables(&count);
    // The reader keeps the names in the sequence it met them, so line i must be entry i of the
    // table. Names after the last table entry are not looked at.
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "the reader stops before " << vars[i].name;
        EXPECT_EQ(line, std::string("$") + vars[i].name);
    }
}

TEST_F(Dxf, HeaderFallsBackForAMissingCurrentLayer) {
    // The current layer's record is renamed away: CLAYER names no layer and is written as "0".
    hxtest::Host::Call("(setvar \"CLAYER\" \"0\")");
    auto* layer0 = static_cast<hxdb::HxRecHead*>(Drawing().layers.rec[0]);
    // The name is a heap string held by the record, so the old one is freed and the new one is a
    // fresh copy, not a literal.
    std::free(layer0->name);
    layer0->name = hxdb::DupText("GONE");
    std::string path = Dir() + "/CL.DXF";
    ASSERT_EQ(Export(path), 0);
    EXPECT_NE(ReadFile(path).find("$CLAYER\r\n  8\r\n0\r\n"), std::string::npos);
}

TEST_F(Dxf, HeaderReadByEzdxf) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    hxtest::Host::Call("(command \"._LAYER\" \"_M\" \"SITE\" \"\")");
    std::string path = Dir() + "/H.DXF";
    ASSERT_EQ(Export(path), 0);
    Facts facts = ReadWithEzdxf(path);
    std::map<std::string, std::string> header;
    // A row without a value field is stored as empty text, which avoids reading f[2] where it does
    // not exist.
    for (const auto& f : Of(facts, "header")) header[f[1]] = f.size() > 2 ? f[2] : "";
    EXPECT_EQ(header["$ACADVER"], "AC1009");
    EXPECT_EQ(header["$HANDLING"], "1");
    EXPECT_EQ(header["$TEXTSTYLE"], "STANDARD");
    EXPECT_EQ(header["$CELTYPE"], "BYLAYER");
    // Variable returns a string value with its quotation marks, so the first and last characters
    // are cut off before comparing.
    EXPECT_EQ(header["$CLAYER"], hxtest::Host::Variable("CLAYER").substr(1, hxtest::Host::Variable("CLAYER").size() - 2));
}

// --- Tables ----------------------------------------------------------------------------------------

TEST(DxfTiling, CornersByActiveCountAndOrdinal) {
    // a is the number of active viewports, k the ordinal counted from 0, and tiled the expected
    // return value. Two and three viewports become columns of full height: a = 3, k = 1 spans x
    // from 1/3 to 2/3. Four become quadrants, the bottom row first, left to right. Counts of 1 and
    // 5 and ordinals outside the count, such as -1 or 2 of 2, give no tile.
    struct Row {
        int a, k;
        bool tiled;
        double llx, lly, urx, ury;
    } rows[] = {
        {1, 0, false, 0, 0, 0, 0},          {2, 0, true, 0, 0, 0.5, 1},
        {2, 1, true, 0.5, 0, 1, 1},         {2, 2, false, 0, 0, 0, 0},
        {3, 0, true, 0, 0, 1.0 / 3, 1},     {3, 1, true, 1.0 / 3, 0, 2.0 / 3, 1},
        {3, 2, true, 2.0 / 3, 0, 1, 1},     {4, 0, true, 0, 0, 0.5, 0.5},
        {4, 1, true, 0.5, 0, 1, 0.5},       {4, 2, true, 0, 0.5, 0.5, 1},
        {4, 3, true, 0.5, 0.5, 1, 1},       {5, 0, false, 0, 0, 0, 0},
        {2, -1, false, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // The start value -1 lies outside every expected corner, so a corner left unwritten by a
        // successful call shows up.
        double ll[2] = {-1, -1}, ur[2] = {-1, -1};
        ASSERT_EQ(dxfport::TiledCorners(r.a, r.k, ll, ur), r.tiled) << r.a << " " << r.k;
        if (!r.tiled) continue;
        EXPECT_EQ(ll[0], r.llx);
        EXPECT_EQ(ll[1], r.lly);
        EXPECT_EQ(ur[0], r.urx);
        EXPECT_EQ(ur[1], r.ury);
    }
}

TEST_F(Dxf, TiledViewportsAreWrittenFromCopies) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    // Two active viewports one above the other, and a saved configuration after them.
    hxdb::HostDrawing& d = Drawing();
    auto* first = static_cast<hxdb::HxVportRec*>(d.vports.rec[0]);
    first->ll[0] = 0, first->ll[1] = 0.5, first->ur[0] = 1, first->ur[1] = 1;
    auto* second = reinterpret_cast<hxdb::HxVportRec*>(hxdb::NewRecord(hxdb::kVport, "*ACTIVE"));
    second->ll[0] = 0, second->ll[1] = 0, second->ur[0] = 1, second->ur[1] = 0.5;
    second->active = 1;
    hxdb::AddRecord(d, hxdb::kVport, &second->head);
    auto* saved = reinterpret_cast<hxdb::HxVportRec*>(hxdb::NewRecord(hxdb::kVport, "SAVED"));
    saved->ll[0] = 0.25, saved->ll[1] = 0.25, saved->ur[0] = 0.75, saved->ur[1] = 0.75;
    saved->active = 0;
    hxdb::AddRecord(d, hxdb::kVport, &saved->head);
    // The drawing already has one viewport record, used above as first, and the two added here
    // make three.
    ASSERT_EQ(d.vports.count, 3);

    std::string path = Dir() + "/VP.DXF";
    ASSERT_EQ(Export(path), 0);
    Facts vports = Of(ReadWithEzdxf(path), "vport");
    ASSERT_EQ(vports.size(), 3u);
    // Two active viewports are tiled as left and right halves whatever corners they hold, while
    // SAVED keeps its own. The rows are text as Python prints it, hence "0.0", and find accepts
    // them in any sequence.
    std::vector<std::string> want[] = {{"vport", "*ACTIVE", "0.0", "0.0", "0.5", "1.0"},
                                       {"vport", "*ACTIVE", "0.5", "0.0", "1.0", "1.0"},
                                       {"vport", "SAVED", "0.25", "0.25", "0.75", "0.75"}};
    for (const auto& w : want) EXPECT_NE(std::find(vports.begin(), vports.end(), w), vports.end()) << w[2];
    // The drawing keeps its own layout.
    EXPECT_EQ(first->ll[1], 0.5);
    EXPECT_EQ(second->ur[1], 0.5);
    EXPECT_EQ(saved->ll[0], 0.25);
}

TEST_F(Dxf, TablesHoldCountsLayersStylesAndLinetypes) {
    double o[3] = {0, 0, 0};
    // No layer command is given; naming WATER on the entity is enough for the layer to be in the
    // exported table.
    Make(hst_buildlist(RTDXF0, "POINT", 8, "WATER", 10, o, 0));
    std::string path = Dir() + "/T.DXF";
    ASSERT_EQ(Export(path), 0);
    std::string text = ReadFile(path);
    char layers[64];
    // The count comes from the live drawing and is padded to six places, the layout of integer
    // values in the file.
    std::snprintf(layers, sizeof layers, "  0\r\nTABLE\r\n  2\r\nLAYER\r\n 70\r\n%6d\r\n", Drawing().layers.count);
    EXPECT_NE(text.find(layers), std::string::npos);
    EXPECT_NE(text.find("  0\r\nTABLE\r\n  2\r\nVIEW\r\n 70\r\n     0\r\n  0\r\nENDTAB\r\n"), std::string::npos)
        << "an empty list still gives its table";
    const char* order[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE"};
    size_t at = 0;
    for (const char* t : order) {
        at = text.find(std::string("TABLE\r\n  2\r\n") + t + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << t;
    }
    // The text checks above need no reader, so without ezdxf the test ends here as passed instead
    // of being skipped.
    if (!HaveEzdxf()) return;
    Facts facts = ReadWithEzdxf(path);
    std::set<std::string> names;
    for (const auto& f : facts) names.insert(f[0] + " " + f[1]);
    for (const char* n : {"layer 0", "layer WATER", "style STANDARD", "ltype CONTINUOUS"}) EXPECT_TRUE(names.count(n)) << n;
}

// --- Failures ----------------------------------------------------------------------------------------

TEST_F(Dxf, WriteFailureIsReported) {
    MakeEveryKind();
    struct stat st;
    // On Linux, /dev/full can be opened but fails writes as if the disk were full, so the error
    // arises after a successful open.
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(Export("/dev/full"), -1);
    EXPECT_NE(hxtest::Host::Transcript().find("Error writing \"/dev/full\""), std::string::npos);
    // A target that cannot be created: nothing written, failure.
    EXPECT_EQ(Export(Dir() + "/no/such/folder/X.DXF"), -1);
}

// A write that fails part way (a file-size limit in a child process): the previous file and
// its backup stay as they were, no partial file or temporary file is left, the failure is
// said. The command's backup is made only when the new file is whole.
TEST_F(Dxf, FailedWriteKeepsThePreviousFileAndItsBackup) {
    MakeEveryKind();
    const std::string path = Dir() + "/SITE.DXF", backup = Dir() + "/SITE.BAK";
    ASSERT_EQ(Export(path), 0);
    std::ofstream(backup) << "the older backup";
    const std::string before = ReadFile(path);
    // The export must be larger than the limit of 4000 bytes used below, or the limited writes
    // would succeed and test nothing.
    ASSERT_GT(before.size(), 4000u);
    // This is evaluated inside the child process, where the message is produced. The parent learns
    // the outcome only through the 0 or 1 that the callback returns.
    auto failed = [] {
        return hxtest::Host::Transcript().find("the file was not written") != std::string::npos;
    };
    // The driver, then the command (its overwrite question answered yes).
    EXPECT_EQ(hxtest::UnderFileSizeLimit(4000, [&] { return Export(path) == -1 && failed() ? 0 : 1; }), 0);
    EXPECT_EQ(hxtest::UnderFileSizeLimit(4000, [&] {
                  hxtest::Host::Feed({path, "Y"});
                  return dxfout(HXWI_GetGlobalData()) == -1 && failed() ? 0 : 1;
              }),
              0);
    // From here the parent looks at what both failed attempts left on disk.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(ReadFile(backup), "the older backup");
    EXPECT_FALSE(std::ifstream(path + ".~tmp").good());
    // Unlimited, the command replaces the file and keeps the old one as the backup.
    hxtest::Host::Feed({path, "Y"});
    // The older backup is replaced too: SITE.BAK now holds what SITE.DXF held before this run.
    EXPECT_EQ(dxfout(HXWI_GetGlobalData()), 0);
    EXPECT_EQ(ReadFile(backup), before);
}

TEST_F(Dxf, NoCurrentDrawingIsRefusedBeforeAnythingIsOpened) {
    HostContext* ctx = HXWI_GetGlobalData();
    std::string path = Dir() + "/NONE.DXF";
    // The index belongs to the host's global data, so it is put back before the test ends.
    int16_t saved = ctx->current;
    ctx->current = -1;
    EXPECT_EQ(DxfOutProc(ctx, path.c_str(), 0), -1);
    EXPECT_EQ(dxfout(ctx), -1);
    EXPECT_NE(hxtest::Host::Transcript().find("Modul: DXFPORT.DLL (-1003)"), std::string::npos);
    ctx->current = 2;  // an empty slot
    EXPECT_EQ(DxfOutProc(ctx, path.c_str(), 1), -1);
    ctx->current = saved;
    // An absent file reads as empty text, so this shows that none of the refused calls wrote any
    // output.
    EXPECT_FALSE(ReadFile(path).size());
}

// --- The command's dialogue ---------------------------------------------------------------------------

TEST(DxfBackup, NameReplacesTheExtensionOfTheFilePart) {
    // Only a dot in the last path component counts as the start of an extension. In /a.b/SITE the
    // dot belongs to the folder, so .BAK is appended, while X.D and SITE.LONGEXT lose the whole
    // extension whatever its length. Both kinds of path separator are covered.
    struct {
        const char *name, *backup;
    } rows[] = {
        {"C:\\PLANS\\SITE.DXF", "C:\\PLANS\\SITE.BAK"}, {"C:\\DATA\\X.D", "C:\\DATA\\X.BAK"},
        {"SITE.D", "SITE.BAK"}, {"/a.b/SITE", "/a.b/SITE.BAK"}, {"/w/SITE.LONGEXT", "/w/SITE.BAK"},
    };
    for (const auto& r : rows) EXPECT_EQ(dxfport::BackupName(r.name), r.backup) << r.name;
}

TEST_F(Dxf, CommandAsksKeepsBackupAndHonoursCancel) {
    // The current folder belongs to the whole process. It is saved here because the test types
    // relative names from its own folder, and it is restored at the end.
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir(Dir().c_str()), 0);
    HostContext* ctx = HXWI_GetGlobalData();
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
    // An unrelated file that the old three-character cut would have removed.
    std::FILE* keep = std::fopen("SITBAK", "w");
    ASSERT_TRUE(keep);
    std::fclose(keep);

    hxtest::Host::Feed({"site"});
    EXPECT_EQ(dxfout(ctx), 0);
    std::string first = ReadFile("SITE.DXF");
    ASSERT_FALSE(first.empty()) << "site becomes SITE.DXF in the current folder";

    Make(hst_buildlist(RTDXF0, "LINE", 10, b, 11, a, 0));
    // The file exists by now, so a second answer is needed for the overwrite question, and "ja" is
    // taken as yes.
    hxtest::Host::Feed({"site", "ja"});
    EXPECT_EQ(dxfout(ctx), 0);
    EXPECT_EQ(ReadFile("SITE.BAK"), first);
    // The second export holds one more line than the first, so a larger file proves that it was
    // really replaced.
    EXPECT_GT(ReadFile("SITE.DXF").size(), first.size());

    // "n" asks for the name again; then a cancelled overwrite question cancels the command.
    std::string before = ReadFile("SITE.DXF");
    // The four answers go in turn to the name, the overwrite question, the name asked again, and
    // the second overwrite question, where ^C ends the command with -1.
    hxtest::Host::Feed({"site", "n", "site", "^C"});
    EXPECT_EQ(dxfout(ctx), -1);
    EXPECT_EQ(ReadFile("SITE.DXF"), before);
    EXPECT_NE(hxtest::Host::Transcript().find("*Cancel*"), std::string::npos);

    // A name that would not fit with its extension is refused like an invalid one.
    hxtest::Host::Feed({std::string(300, 'x'), "^C"});
    EXPECT_EQ(dxfout(ctx), -1);
    EXPECT_NE(hxtest::Host::Transcript().find("Invalid file name!@"), std::string::npos);
    EXPECT_FALSE(hxtest::Host::RecordsOf("beep").empty());

    // A one-letter extension: the backup is SITE.BAK, the unrelated file stays.
    hxtest::Host::Feed({"site.d"});
    EXPECT_EQ(dxfout(ctx), 0);
    hxtest::Host::Feed({"site.d", "Y"});
    // SITE.D exists after the previous run, so this one makes a backup. Cutting three characters
    // off SITE.D and adding BAK would give SITBAK, the unrelated file checked below.
    EXPECT_EQ(dxfout(ctx), 0);
    struct stat st;
    EXPECT_EQ(::stat("SITBAK", &st), 0);
    EXPECT_EQ(::chdir(cwd), 0);
}

TEST_F(Dxf, MessagesFollowTheLanguageSetting) {
    const std::string res = ReadFile(HX_SOURCE_DIR "/dxf/messages.msg");
    // The size is counted in bytes, so re-encoding the message file or changing its line ends
    // fails here, as does an edited text.
    EXPECT_EQ(res.size(), 931u);
    EXPECT_EQ(dxfport::Msg("DN"), "File name: ");
    // The texts are requested again after each change of HXLANG, so Msg must follow the current
    // setting and not keep the language of its first call.
    hxcore::SetSetting("HXLANG", "1");
    EXPECT_EQ(dxfport::Msg("DN"), "Dateiname: ");
    // The umlaut is the single byte FC, not a UTF-8 pair, so messages are passed on in a one-byte
    // encoding.
    EXPECT_EQ(dxfport::Msg("UDN"), "Ung\xFCltiger Dateiname!@");
    hxcore::SetSetting("HXLANG", "3");
    EXPECT_EQ(dxfport::Msg("ABDEX"), "B\xF6yle \"%s\" bir veri var! Olanin \xFCzerine yazilsinmi <H> ? ");
    // An unknown key gives empty text, not an error.
    EXPECT_EQ(dxfport::Msg("NOKEY"), "");
    hxcore::SetSetting("HXLANG", "");
}

}  // namespace
