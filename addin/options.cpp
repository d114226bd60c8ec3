// The option variables, their table and their defaults.
//
// OptionTable describes every option variable; OptionDefaults gives, row by row, the value
// ResetOptions puts in it: a text in the form of the options files (numbers separated by
// commas; a window is its mode, then for mode 1 the lower-left and upper-right corner), or
// the number of the message whose text is the default.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ormesa/options.h"
#include "ormesa/breaks.h"
#include "ormesa/color_map.h"
#include "ormesa/entity_points.h"
#include "ormesa/messages.h"
#include "ormesa/paint_mode.h"
#include "ormesa/surface.h"
#include "ormesa/triangle_flags.h"

// Holds the options as plain global variables and fills them with their defaults. Code can use a
// variable directly or reach it through OptionTable, which gives its address as an untyped pointer
// together with its type and limits. The defaults go in twice: once during static initialization,
// without those taken from messages, and again in ResetOptions, which includes them and then also
// resets the current surface, the painting state, the entity filter and the break data. Both
// passes pair row i of OptionTable with row i of OptionDefaults, so a new option needs a row at
// the same position in both arrays.
char curname[32];
uint8_t surfsort;
// Mode 2 is written to options files as "Max"; with another mode the file shows two opposite
// corners. The default "2" has no corner numbers, so it gives mode 2 with both corners passed as
// zero.
WindowRecord window;
double acute;
// A zero in the first element makes the pair show as "Auto", whatever the second element holds.
// Reading "Auto" sets both elements to 0.
double cellsize[2];
int16_t cellcnt[2];
double cellfac;
int32_t cellmin;
int32_t cellmax;
uint8_t usegreg;
double pingrid[3];
double meshbase;
// Zero stands for "Auto" here: it is shown as that word, and the value check lets it pass even
// where the row's input bits refuse zero.
double interval;
int16_t levels;
// Room for 132 characters and the terminator. The length in the OptionTable row must stay one
// below the array size, because texts are stored with a limit of length + 1 bytes.
char elevfile[133];
uint8_t rough;
uint8_t color;
// The default is a message text, so the load-time pass skips it and the variable stays empty until
// ResetOptions or another writer fills it.
char colcont[16];
int16_t c1split;
int16_t c2split;
double cesplit;
int16_t c1intvl;
int16_t c2intvl;
double chintvl;
int16_t scolcyc;
int16_t ncolcyc;
char cmapfile[133];
// Empty after loading for the same reason as colcont: its default comes from message 497.
char howcolor[16];
char slmeth[16];
int16_t startcol;
int16_t ncolors;
double colintvl;
int16_t blnkcolor;
uint8_t usecrange;
double cmaxv;
double cminv;
double viewpnt[3];
double targetpnt[3];
uint8_t uselegend;
// The values -1, 0, 256 and 257 are shown as XOR, Inv, Block and Layer, other values as plain
// numbers. The default -1 therefore appears as XOR.
int16_t showcolor;
// An options file may set this, but WriteOptionsFile leaves it out, so saving the options does not
// carry it along.
int32_t debug;
int32_t oem;
int16_t verbose;
int16_t gmethod;
int16_t dorder;
int16_t drapemode;
int16_t drapesave;
int16_t border;
int16_t weight;
uint8_t honor;
int16_t neighmethod;
uint8_t coorsys;
int16_t rings;
int16_t ttype;
int16_t torder[2];
// Options files hold this as a word: 0, 1 and 2 are TIn, Grid and TGrd, and other values are
// written as Auto. The default 3 therefore comes out as Auto.
int16_t cmethod;
uint8_t usecntrg;
double mincont;
double maxcont;
int16_t bmethod;
uint8_t maxsop;
uint8_t ptonbrk;
// The words Tin, Grid and Tgrd in an options file give 0, 1 and 2, but the value is written back
// as a number.
int16_t drbase;
int16_t drorder;
double drstep;
double stackfac;
double brkcrverr;
double brkacc;
double curvefac;
uint8_t leanleft;
uint8_t avoid;
uint8_t showhi;
uint8_t usedstep;
double denstep;
uint8_t usefilter;
uint8_t uselayer;
char filtlayer[27];
uint8_t userange;
double minelev;
double maxelev;
// Needs 32 bits: the default 2000000 is far beyond the int16_t limit of 32767.
int32_t npmax;
char fname[133];
int16_t colpos[3];
double scalefac[3];
int16_t bldtype;
WindowRecord extents;
double postoff[3];
double camheight;
double camlens;
int16_t slpunit;
double volconv;
char volunit[27];
int16_t vol_report;
double arconv;
char arunit[27];
uint8_t boundtol;
double intstep;
double intslpupr;
double endslpupr;
double intslpdnr;
double endslpdnr;
double intslpupl;
double endslpupl;
double intslpdnl;
double endslpdnl;
int16_t genseed;
int16_t variotype;
int16_t histintvl;
double nugget;
double range;
double sill;
double maxside;
int16_t triwatch;
// The row type OPT_SHORT3 alone tells the generic code to copy three elements, so the array size
// and the row type must change together.
int16_t ascii_prec[3];
int16_t autocycles;

int16_t onearth = 1;  // "1 at load"; ResetOptions leaves it alone

// The address column carries no type, so the type column must match the variable exactly; a wrong
// type would make the generic code write the wrong number of bytes. The last column is the longest
// text without its terminator and is 0 for rows that are not texts. The closing row with a null
// key ends the loops in FindOption and WriteOptionsFile, which do not use OptionCount.
const OptionEntry OptionTable[] = {
    {"curname", curname, OPT_TEXT, 0, nullptr, 916, 916, 31},
    {"surfsort", &surfsort, OPT_FLAG, 0, nullptr, 917, 917, 0},
    {"window", &window, OPT_WINDOW, 0, nullptr, 918, 919, 0},
    {"acute", &acute, OPT_REAL, 4, nullptr, 920, 921, 0},
    {"cellsize", cellsize, OPT_REAL2, 4, "Auto", 922, 923, 0},
    {"cellcnt", cellcnt, OPT_SHORT2, 4, "Auto", 924, 925, 0},
    {"cellfac", &cellfac, OPT_REAL, 6, nullptr, 926, 927, 0},
    {"cellmin", &cellmin, OPT_LONG, 6, nullptr, 928, 929, 0},
    {"cellmax", &cellmax, OPT_LONG, 6, nullptr, 930, 931, 0},
    {"usegreg", &usegreg, OPT_FLAG, 0, nullptr, 932, 932, 0},
    {"pingrid", pingrid, OPT_REAL3, 0, nullptr, 933, 934, 0},
    {"meshbase", &meshbase, OPT_REAL, 0, nullptr, 935, 936, 0},
    {"interval", &interval, OPT_DISTANCE, 6, "Auto", 937, 938, 0},
    {"levels", &levels, OPT_SHORT, 6, "Auto", 939, 940, 0},
    {"elevfile", elevfile, OPT_TEXT, 0, "Clear", 941, 942, 132},
    {"rough", &rough, OPT_FLAG, 0, nullptr, 943, 944, 0},
    {"color", &color, OPT_FLAG, 0, nullptr, 945, 945, 0},
    {"colcont", colcont, OPT_TEXT, 0, nullptr, 946, 947, 15},
    {"c1split", &c1split, OPT_SHORT, 6, nullptr, 948, 949, 0},
    {"c2split", &c2split, OPT_SHORT, 6, nullptr, 950, 951, 0},
    {"cesplit", &cesplit, OPT_REAL, 0, nullptr, 952, 953, 0},
    {"c1intvl", &c1intvl, OPT_SHORT, 6, nullptr, 954, 955, 0},
    {"c2intvl", &c2intvl, OPT_SHORT, 6, nullptr, 956, 957, 0},
    {"chintvl", &chintvl, OPT_REAL, 0, "Auto", 958, 959, 0},
    {"scolcyc", &scolcyc, OPT_SHORT, 6, nullptr, 960, 961, 0},
    {"ncolcyc", &ncolcyc, OPT_SHORT, 6, nullptr, 962, 963, 0},
    {"cmapfile", cmapfile, OPT_TEXT, 0, "Clear", 964, 965, 132},
    {"howcolor", howcolor, OPT_TEXT, 0, nullptr, 966, 967, 15},
    {"slmeth", slmeth, OPT_TEXT, 0, nullptr, 968, 969, 15},
    {"startcol", &startcol, OPT_SHORT, 6, nullptr, 970, 971, 0},
    {"ncolors", &ncolors, OPT_SHORT, 6, nullptr, 972, 973, 0},
    {"colintvl", &colintvl, OPT_REAL, 0, nullptr, 974, 975, 0},
    {"blnkcolor", &blnkcolor, OPT_SHORT, 6, nullptr, 976, 977, 0},
    {"usecrange", &usecrange, OPT_FLAG, 0, nullptr, 978, 978, 0},
    {"cmaxv", &cmaxv, OPT_REAL, 0, nullptr, 979, 979, 0},
    {"cminv", &cminv, OPT_REAL, 0, nullptr, 980, 980, 0},
    {"viewpnt", viewpnt, OPT_REAL3, 0, nullptr, 981, 982, 0},
    {"targetpnt", targetpnt, OPT_REAL3, 0, nullptr, 983, 984, 0},
    {"uselegend", &uselegend, OPT_FLAG, 0, nullptr, 985, 986, 0},
    {"showcolor", &showcolor, OPT_SHORT, 6, "Xor Invisible", 987, 988, 0},
    {"debug", &debug, OPT_LONG, 0, nullptr, 989, 990, 0},
    {"oem", &oem, OPT_LONG, 0, nullptr, 1325, 1325, 0},
    {"verbose", &verbose, OPT_SHORT, 0, nullptr, 1188, 1189, 0},
    {"gmethod", &gmethod, OPT_SHORT, 0, nullptr, 991, 992, 0},
    {"dorder", &dorder, OPT_SHORT, 0, nullptr, 993, 994, 0},
    {"drapemode", &drapemode, OPT_SHORT, 0, nullptr, 1203, 1204, 0},
    {"drapesave", &drapesave, OPT_SHORT, 0, nullptr, 1330, 1331, 0},
    {"border", &border, OPT_SHORT, 4, nullptr, 995, 996, 0},
    {"weight", &weight, OPT_SHORT, 4, nullptr, 997, 998, 0},
    {"honor", &honor, OPT_FLAG, 0, nullptr, 999, 999, 0},
    {"neighmethod", &neighmethod, OPT_SHORT, 0, nullptr, 1158, 1159, 0},
    {"coorsys", &coorsys, OPT_FLAG, 0, nullptr, 1000, 1001, 0},
    {"rings", &rings, OPT_SHORT, 6, nullptr, 1002, 1003, 0},
    {"ttype", &ttype, OPT_SHORT, 6, nullptr, 1004, 1005, 0},
    {"torder", torder, OPT_SHORT2, 4, nullptr, 1006, 1007, 0},
    {"cmethod", &cmethod, OPT_SHORT, 0, "TIn Grid TGrd Auto", 1008, 1009, 0},
    {"usecntrg", &usecntrg, OPT_FLAG, 0, nullptr, 1010, 1011, 0},
    {"mincont", &mincont, OPT_REAL, 0, nullptr, 1012, 1012, 0},
    {"maxcont", &maxcont, OPT_REAL, 0, nullptr, 1013, 1013, 0},
    {"bmethod", &bmethod, OPT_SHORT, 0, nullptr, 1014, 1015, 0},
    {"maxsop", &maxsop, OPT_FLAG, 0, nullptr, 1016, 1017, 0},
    {"ptonbrk", &ptonbrk, OPT_FLAG, 0, nullptr, 1142, 1143, 0},
    {"drbase", &drbase, OPT_SHORT, 4, "TIn Grid TGrd", 1018, 1019, 0},
    {"drorder", &drorder, OPT_SHORT, 4, nullptr, 1020, 1021, 0},
    {"drstep", &drstep, OPT_DISTANCE, 6, "Auto", 1022, 1023, 0},
    {"stackfac", &stackfac, OPT_REAL, 4, nullptr, 1024, 1025, 0},
    {"brkcrverr", &brkcrverr, OPT_REAL, 6, nullptr, 1026, 1027, 0},
    {"brkacc", &brkacc, OPT_REAL, 6, nullptr, 1028, 1029, 0},
    {"curvefac", &curvefac, OPT_REAL, 4, nullptr, 1030, 1031, 0},
    {"leanleft", &leanleft, OPT_FLAG, 0, nullptr, 1032, 1033, 0},
    {"avoid", &avoid, OPT_FLAG, 0, nullptr, 1034, 1034, 0},
    {"showhi", &showhi, OPT_FLAG, 0, nullptr, 1035, 1035, 0},
    {"usedstep", &usedstep, OPT_FLAG, 0, nullptr, 1036, 1036, 0},
    {"denstep", &denstep, OPT_DISTANCE, 4, "Auto", 1037, 1038, 0},
    {"usefilter", &usefilter, OPT_FLAG, 0, nullptr, 1039, 1039, 0},
    {"uselayer", &uselayer, OPT_FLAG, 0, nullptr, 1040, 1040, 0},
    {"filtlayer", filtlayer, OPT_TEXT, 0, nullptr, 1041, 1042, 26},
    {"userange", &userange, OPT_FLAG, 0, nullptr, 1043, 1043, 0},
    {"minelev", &minelev, OPT_REAL, 0, nullptr, 1044, 1045, 0},
    {"maxelev", &maxelev, OPT_REAL, 0, nullptr, 1046, 1047, 0},
    {"npmax", &npmax, OPT_LONG, 4, nullptr, 1048, 1049, 0},
    {"fname", fname, OPT_TEXT, 0, "Clear", 1050, 1051, 132},
    {"colpos", colpos, OPT_SHORT3, 4, nullptr, 1052, 1053, 0},
    {"scalefac", scalefac, OPT_REAL3, 2, nullptr, 1054, 1055, 0},
    {"bldtype", &bldtype, OPT_SHORT, 4, nullptr, 1056, 1057, 0},
    {"extents", &extents, OPT_WINDOW, 0, nullptr, 1058, 1059, 0},
    {"postoff", postoff, OPT_REAL3, 0, nullptr, 1060, 1061, 0},
    {"camheight", &camheight, OPT_REAL, 0, nullptr, 1062, 1063, 0},
    {"camlens", &camlens, OPT_REAL, 6, nullptr, 1064, 1065, 0},
    {"slpunit", &slpunit, OPT_SHORT, 0, nullptr, 1066, 1067, 0},
    {"volconv", &volconv, OPT_REAL, 0, nullptr, 1068, 1069, 0},
    {"volunit", volunit, OPT_TEXT, 0, nullptr, 1070, 1070, 26},
    {"vol_report", &vol_report, OPT_SHORT, 0, "Cut-fill Average-value", 1572, 1573, 0},
    {"arconv", &arconv, OPT_REAL, 0, nullptr, 1071, 1072, 0},
    {"arunit", arunit, OPT_TEXT, 0, nullptr, 1073, 1073, 26},
    {"boundtol", &boundtol, OPT_FLAG, 0, nullptr, 1074, 1074, 0},
    {"intstep", &intstep, OPT_DISTANCE, 6, "Auto", 1075, 1076, 0},
    {"intslpupr", &intslpupr, OPT_REAL, 6, nullptr, 1077, 1078, 0},
    {"endslpupr", &endslpupr, OPT_REAL, 6, nullptr, 1079, 1080, 0},
    {"intslpdnr", &intslpdnr, OPT_REAL, 6, nullptr, 1081, 1082, 0},
    {"endslpdnr", &endslpdnr, OPT_REAL, 6, nullptr, 1083, 1084, 0},
    {"intslpupl", &intslpupl, OPT_REAL, 6, nullptr, 1085, 1086, 0},
    {"endslpupl", &endslpupl, OPT_REAL, 6, nullptr, 1087, 1088, 0},
    {"intslpdnl", &intslpdnl, OPT_REAL, 6, nullptr, 1089, 1090, 0},
    {"endslpdnl", &endslpdnl, OPT_REAL, 6, nullptr, 1091, 1092, 0},
    {"genseed", &genseed, OPT_SHORT, 4, "Auto", 1093, 1094, 0},
    {"onearth", &onearth, OPT_SHORT, 6, nullptr, 976, 977, 0},
    {"variotype", &variotype, OPT_SHORT, 0, "Linear Piecewise Exp Gauss Spherical Hole", 1168, 1177, 0},
    {"histintvl", &histintvl, OPT_SHORT, 0, nullptr, 1178, 1179, 0},
    {"nugget", &nugget, OPT_REAL, 0, nullptr, 1180, 1181, 0},
    {"range", &range, OPT_REAL, 0, nullptr, 1182, 1183, 0},
    {"sill", &sill, OPT_REAL, 0, nullptr, 1184, 1185, 0},
    {"maxside", &maxside, OPT_REAL, 0, nullptr, 1207, 1208, 0},
    {"triwatch", &triwatch, OPT_SHORT, 0, nullptr, 1209, 1210, 0},
    {"ascii_prec", ascii_prec, OPT_SHORT3, 0, nullptr, 1313, 1314, 0},
    {"autocycles", &autocycles, OPT_SHORT, 0, nullptr, 1389, 1390, 0},
    {nullptr, nullptr, 0, 0, nullptr, 0, 0, 0},
};

namespace {

// The default of one option: a text, or the text of a message when `message` is not 0.
struct OptionDefault {
    // Ignored for a text option whose message number is not 0; for the other types this is the
    // text that gets parsed.
    const char* text;
    // Looked at by ApplyDefault for text rows only, so a numeric option must have its default in
    // `text`.
    int16_t message;
};

// Rows are matched by position, and the trailing names are only comments. The onearth row is
// skipped when defaults are applied, but it must stay, because without it the rows after it would
// belong to the wrong options.
constexpr OptionDefault OptionDefaults[] = {
    {"", 0},  // curname
    {"1", 0},  // surfsort
    {"2", 0},  // window
    {"0", 0},  // acute
    {"0,0", 0},  // cellsize
    {"0,0", 0},  // cellcnt
    {"4", 0},  // cellfac
    {"500", 0},  // cellmin
    {"10000", 0},  // cellmax
    {"0", 0},  // usegreg
    {"0,0,0", 0},  // pingrid
    {"0", 0},  // meshbase
    {"0", 0},  // interval
    {"0", 0},  // levels
    {"", 0},  // elevfile
    {"0", 0},  // rough
    {"1", 0},  // color
    {"", 530},  // colcont
    {"5", 0},  // c1split
    {"15", 0},  // c2split
    {"0", 0},  // cesplit
    {"5", 0},  // c1intvl
    {"15", 0},  // c2intvl
    {"5", 0},  // chintvl
    {"1", 0},  // scolcyc
    {"24", 0},  // ncolcyc
    {"", 0},  // cmapfile
    {"", 497},  // howcolor
    {"", 0},  // slmeth
    {"1", 0},  // startcol
    {"20", 0},  // ncolors
    {"1", 0},  // colintvl
    {"251", 0},  // blnkcolor
    {"0", 0},  // usecrange
    {"1e7", 0},  // cmaxv
    {"-1e7", 0},  // cminv
    {"0,0,0", 0},  // viewpnt
    {"1,1,0", 0},  // targetpnt
    {"0", 0},  // uselegend
    {"-1", 0},  // showcolor
    {"0", 0},  // debug
    {"0", 0},  // oem
    {"1", 0},  // verbose
    {"1", 0},  // gmethod
    {"2", 0},  // dorder
    {"1", 0},  // drapemode
    {"0", 0},  // drapesave
    {"2", 0},  // border
    {"2", 0},  // weight
    {"0", 0},  // honor
    {"1", 0},  // neighmethod
    {"1", 0},  // coorsys
    {"4", 0},  // rings
    {"2", 0},  // ttype
    {"4,4", 0},  // torder
    {"3", 0},  // cmethod
    {"0", 0},  // usecntrg
    {"-1e6", 0},  // mincont
    {"1e6", 0},  // maxcont
    {"1", 0},  // bmethod
    {"1", 0},  // maxsop
    {"1", 0},  // ptonbrk
    {"0", 0},  // drbase
    {"1", 0},  // drorder
    {"0", 0},  // drstep
    {"1e-13", 0},  // stackfac
    {"0", 0},  // brkcrverr
    {"0.01", 0},  // brkacc
    {"0.0005", 0},  // curvefac
    {"0", 0},  // leanleft
    {"0", 0},  // avoid
    {"0", 0},  // showhi
    {"0", 0},  // usedstep
    {"0", 0},  // denstep
    {"0", 0},  // usefilter
    {"0", 0},  // uselayer
    {"", 0},  // filtlayer
    {"0", 0},  // userange
    {"-90000", 0},  // minelev
    {"90000", 0},  // maxelev
    {"2000000", 0},  // npmax
    {"", 0},  // fname
    {"1,2,3", 0},  // colpos
    {"1,1,1", 0},  // scalefac
    {"0", 0},  // bldtype
    {"1,-1e8,-1e8,1e8,1e8", 0},  // extents
    {"1,1,0", 0},  // postoff
    {"10", 0},  // camheight
    {"30", 0},  // camlens
    {"0", 0},  // slpunit
    {"1", 0},  // volconv
    {"", 0},  // volunit
    {"0", 0},  // vol_report
    {"1", 0},  // arconv
    {"", 0},  // arunit
    {"0", 0},  // boundtol
    {"0", 0},  // intstep
    {"1", 0},  // intslpupr
    {"1", 0},  // endslpupr
    {"1", 0},  // intslpdnr
    {"1", 0},  // endslpdnr
    {"1", 0},  // intslpupl
    {"1", 0},  // endslpupl
    {"1", 0},  // intslpdnl
    {"1", 0},  // endslpdnl
    {"0", 0},  // genseed
    {"1", 0},  // onearth
    {"0", 0},  // variotype
    {"24", 0},  // histintvl
    {"0", 0},  // nugget
    {"0", 0},  // range
    {"0", 0},  // sill
    {"0", 0},  // maxside
    {"0", 0},  // triwatch
    {"4,4,4", 0},  // ascii_prec
    {"6", 0},  // autocycles
};
// Catches a missing or surplus row at compile time, but not two rows in the wrong order.
// OptionCount leaves out the closing null row of OptionTable.
static_assert(sizeof(OptionDefaults) / sizeof(OptionDefaults[0]) == OptionCount,
              "one default per option");

// Reads up to `count` comma-separated numbers of `text` into `out`; missing ones are 0.
void ReadNumbers(const char* text, double* out, int count) {
    // With "1,2,3" and a count of 5 the result is 1, 2, 3, 0, 0: after the 3 the pointer rests on
    // the terminator, where strtod finds no number and returns 0 for each remaining place.
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtod(text, &end);
        // Only a comma is stepped over. At another character the pointer stays put, so the next
        // round tries to parse from there and cannot run past the terminator.
        text = (*end == ',') ? end + 1 : end;
    }
}

// Stores the default of `row` into its variable.
void ApplyDefault(const OptionEntry& row, const OptionDefault& dflt) {
    // Five places suit the longest form, a window with its mode and two corners of two
    // coordinates.
    double v[5] = {0, 0, 0, 0, 0};
    if (row.type == OPT_TEXT) {
        // A message number takes precedence over the text. The message must be available by now,
        // which is why ApplyDefaults filters these rows during loading.
        const char* text = dflt.message ? GetMsg(dflt.message) : dflt.text;
        // The limit of length + 1 bytes leaves room for the terminator; a longer default is cut,
        // not written past the array.
        std::snprintf(static_cast<char*>(row.value), static_cast<size_t>(row.length) + 1, "%s",
                      text ? text : "");
        return;
    }
    // Parses the full five places for each non-text type; the cases below take as many as their
    // type needs, and places absent from the text are 0.
    ReadNumbers(dflt.text, v, 5);
    switch (row.type) {
    case OPT_FLAG: *static_cast<uint8_t*>(row.value) = static_cast<uint8_t>(v[0]); break;
    case OPT_LONG: *static_cast<int32_t*>(row.value) = static_cast<int32_t>(v[0]); break;
    case OPT_REAL:
    case OPT_DISTANCE: *static_cast<double*>(row.value) = v[0]; break;
    case OPT_SHORT:
    case OPT_SHORT2:
    case OPT_SHORT3: {
        // Relies on OPT_SHORT3 following OPT_SHORT2 directly in the type numbering: OPT_SHORT2
        // gives 2 and OPT_SHORT3 gives 3. Renumbering the types would change how many elements are
        // written.
        const int n = row.type == OPT_SHORT ? 1 : row.type - OPT_SHORT2 + 2;
        for (int i = 0; i < n; ++i) static_cast<int16_t*>(row.value)[i] = static_cast<int16_t>(v[i]);
        break;
    }
    case OPT_REAL2:
    case OPT_REAL3: {
        // The same dependence on neighbouring type numbers holds for OPT_REAL2 and OPT_REAL3.
        const int n = row.type - OPT_REAL2 + 2;
        for (int i = 0; i < n; ++i) static_cast<double*>(row.value)[i] = v[i];
        break;
    }
    case OPT_WINDOW: {
        auto& w = *static_cast<WindowRecord*>(row.value);
        // Clears the record first, so nothing from an earlier window survives in a field that
        // SetWindowRecord might not set.
        w = WindowRecord{};
        // The mode is v[0], so the corners start at v[1]. For extents, "1,-1e8,-1e8,1e8,1e8" gives
        // mode 1, the lower-left corner (-1e8, -1e8) and the upper-right corner (1e8, 1e8); the
        // third coordinate is 0.
        const double lo[3] = {v[1], v[2], 0}, hi[3] = {v[3], v[4], 0};
        SetWindowRecord(lo, hi, w, static_cast<uint16_t>(v[0]));
        break;
    }
    default: break;
    }
}

// Puts every option except `onearth` to its default; message defaults only when
// `withMessages` (the message file is not loaded while the library loads).
void ApplyDefaults(bool withMessages) {
    for (int i = 0; i < OptionCount; ++i) {
        const OptionEntry& row = OptionTable[i];
        // The address identifies onearth, so the test still works if its row moves. Without
        // messages, colcont and howcolor are passed over and keep what they hold, which at load
        // time is an empty text.
        if (row.value == &onearth || (OptionDefaults[i].message && !withMessages)) continue;
        ApplyDefault(row, OptionDefaults[i]);
    }
}

// The options hold their defaults from the moment the library is loaded.
[[maybe_unused]] const bool DefaultsAtLoad = (ApplyDefaults(false), true);

}  // namespace

// Must run after the message file is loaded, since it fetches message texts. It reaches beyond the
// option variables: the break store is released too, so break data held there is gone afterwards.
void ResetOptions() {
    ApplyDefaults(true);
    // The defaults have just emptied curname, and an empty name stands for WorkingSurface, so the
    // pointer must follow to keep the two in agreement.
    if (CurrentSurface != &WorkingSurface) {
        CurrentSurface = &WorkingSurface;
        // The table is released only when the current surface really changes, as
        // CurrentFromCurname does too.
        ReleaseMinNeighbourTable();
    }
    PaintMode = 1;
    // The table must remain a true array here; if it became a pointer, sizeof would give the
    // pointer's size and most of the table would keep its old contents.
    std::memset(PaintIntervalTable, 0, sizeof PaintIntervalTable);
    UsePaintIntervals = 0;
    IdentityColorMap(ColorRemap);
    EntityFilterMask = AllEntityTypes;
    ClearLongEdgeMarks();
    FreeBreakStore();  // released, not only forgotten
    ReadCeColor();
}
