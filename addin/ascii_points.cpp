// Multi-column ASCII point files: the commands "C:OMML" (convert and load), "C:ASC2OMB"
// (convert only) and their LISP twins "OMI_OMML" and "OMI_OMAOMB".
//
// A text table of x, y and any number of elevation columns becomes one surface per
// elevation column. The table is written to a binary surface file beside the text file
// (same name, extension ".OMB", the 196-byte record layout 0x0A000B14: first an empty record,
// then the columns) and, in load mode, that file is loaded into the surface list.
//
// Header lines before the first data line may set the delimiter ("#delimiter ;"), the quote
// mark ("#quotemark '"), fixed column positions ("#fixed 1,10,11,20,21,30": 1-based first and
// last character of x, y and each elevation column) and the column names ("#X,Y,top,base").
//
// The file is outside data: lines are taken at most LineLength characters at a time (a
// longer line goes on as the next one), every character that is not printable becomes a
// blank, positions and fields never reach beyond the line, a number is read only from a
// decimal text that gives a finite value, and the surface file is written to a temporary
// file that replaces the target only when every write succeeded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "host/safe_save.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/export.h"
#include "ormesa/filename.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/omb_file.h"
#include "ormesa/omb_layout.h"
#include "ormesa/sections_points.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgCannotOpen = 861,
    MsgNoDataLine = 862,
    MsgBadFixed = 863,
    MsgCannotWrite = 864,
    MsgKeptExisting = 1163,
    MsgNotLoaded = 1166,
    MsgFileTitle = 1191,
};

constexpr size_t PathSize = 256;     // the text file's path: at most 255 characters
constexpr size_t ArgumentPathLength = 254;  // the longest path a LISP form takes
constexpr size_t LineLength = 199;   // characters of a line taken at a time
constexpr int HeaderLines = 25;      // the first data line must come within these
constexpr size_t NameLength = 31;    // characters of a column name
constexpr uint32_t ModifiedWord = 0x1000u;  // the flag word of every record written

// The file name of the converter, kept from one command to the next.
struct AsciiPointFile {
    char path[PathSize] = "";
};
AsciiPointFile PointFile;

// One elevation column while reading: its surface record (name, points, counts) with the
// point capacity and, in fixed mode, its first and last character (0-based; -1 none).
struct AsciiColumn {
    SurfaceRecord record{};
    uint32_t capacity = 0;
    int first = -1;
    int last = -1;
};

// What the header sets and the columns read; the columns are released with it.
struct AsciiReadState {
    char delimiter = ',';
    char quote = '"';
    bool fixed = false;
    int x[2] = {0, 0};
    int y[2] = {0, 0};
    std::vector<AsciiColumn> columns;

    AsciiReadState() = default;
    AsciiReadState(const AsciiReadState&) = delete;
    AsciiReadState& operator=(const AsciiReadState&) = delete;
    ~AsciiReadState() { Release(); }
    void Release() {
        for (AsciiColumn& c : columns) FreeSurfaceData(&c.record);
        columns.clear();
    }
    // Column `k` (from 1), created unnamed when there are fewer.
    AsciiColumn& Column(size_t k) {
        if (columns.size() < k) columns.resize(k);
        return columns[k - 1];
    }
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A letter, digit, punctuation mark (what the C locale prints, less the blank).
bool IsMark(char c) { return c > ' ' && c < 0x7F; }
const char* SkipBlanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}
bool HoldsLetterOrDigit(const char* line) {
    for (; *line; ++line)
        if (IsLetter(*line) || IsDigit(*line)) return true;
    return false;
}

// Reads up to LineLength characters of a line (its line feed taken, not kept) into `line`;
// a character that is not printable becomes a blank. False at the end of the file.
bool ReadLine(std::FILE* file, char* line) {
    size_t n = 0;
    bool any = false;
    int c = 0;
    while (n < LineLength && (c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line[n++] = c >= ' ' && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    line[n] = '\0';
    return any;
}

// The number at the start of `text` (after blanks): a sign, digits with at most one ".",
// an optional exponent; what follows is ignored. False when there is none or it is not
// finite.
bool ReadNumber(const char* text, double* value) {
    const char* p = SkipBlanks(text);
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.')
        for (++p; IsDigit(*p); ++p) ++digits;
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    const std::string number(start, p);
    const double v = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// ---- header directives ---------------------------------------------------------------

bool SameWord(const std::string& word, const char* name) {
    if (word.size() != std::strlen(name)) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if ((word[k] | 0x20) != (name[k] | 0x20)) return false;
    return true;
}

// "#delimiter c", "#quotemark c": the first mark after the blanks.
void SetMark(const char* p, char* mark) {
    p = SkipBlanks(p);
    if (IsMark(*p)) *mark = *p;
}

// The comma-separated whole numbers from p (stopping at anything else); each is clamped so
// that no position overflows.
std::vector<int> ReadPositions(const char* p) {
    std::vector<int> numbers;
    for (;;) {
        p = SkipBlanks(p);
        if (!IsDigit(*p)) break;
        long v = 0;
        for (; IsDigit(*p); ++p) v = v < 1000000 ? v * 10 + (*p - '0') : v;
        numbers.push_back(static_cast<int>(v));
        p = SkipBlanks(p);
        if (*p != ',') break;
        ++p;
    }
    return numbers;
}

// "#fixed [,] xs,xe,ys,ye,s1,e1,...": fixed mode with the ranges checked; false when they
// are faulty (fewer than four, out of order, or an elevation start without its end).
bool SetFixed(const char* p, AsciiReadState& s) {
    p = SkipBlanks(p);
    if (*p == ',') ++p;
    const std::vector<int> n = ReadPositions(p);
    if (n.size() < 4 || n.size() % 2 != 0) return false;
    if (n[0] < 1 || n[1] < n[0] || n[2] <= n[1] || n[3] < n[2]) return false;
    for (size_t k = 4; k < n.size(); k += 2)
        if (n[k] <= n[k - 1] || n[k + 1] < n[k]) return false;
    s.fixed = true;
    s.x[0] = n[0] - 1, s.x[1] = n[1] - 1;
    s.y[0] = n[2] - 1, s.y[1] = n[3] - 1;
    for (size_t k = 4; k < n.size(); k += 2) {
        AsciiColumn& c = s.Column((k - 2) / 2);
        c.first = n[k] - 1;
        c.last = n[k + 1] - 1;
    }
    return true;
}

// Sets the name of a column (the old one freed). False after NoMemoryAlert.
bool NameColumn(AsciiColumn& c, const char* name) {
    std::free(c.record.Name);
    c.record.Name = nullptr;
    return SetStringField(&c.record.Name, name) == 0;
}

// A column name from a header field: at most NameLength characters, blanks and other
// characters that are not marks as "_", trailing "_" dropped; empty: "S" and the number.
std::string ColumnName(std::string text, size_t number) {
    const size_t from = text.find_first_not_of(' ');
    text = from == std::string::npos ? std::string() : text.substr(from);
    if (text.size() > NameLength) text.resize(NameLength);
    for (char& c : text)
        if (!IsMark(c)) c = '_';
    while (!text.empty() && text.back() == '_') text.pop_back();
    return text.empty() ? "S" + std::to_string(number) : text;
}

// "#X,Y,name,...": names the columns in order. A line whose second field is not "Y" is
// ignored. False after NoMemoryAlert.
bool SetNames(const char* p, AsciiReadState& s) {
    p = SkipBlanks(p);
    if (*p != ',') return true;
    std::vector<std::string> fields;
    std::string field;
    for (++p;; ++p) {
        if (*p == ',' || !*p) {
            fields.push_back(field);
            field.clear();
            if (!*p) break;
        } else {
            field += *p;
        }
    }
    const size_t y0 = fields[0].find_first_not_of(' ');
    const size_t y1 = fields[0].find_last_not_of(' ');
    if (y0 == std::string::npos || !SameWord(fields[0].substr(y0, y1 - y0 + 1), "Y")) return true;
    for (size_t k = 1; k < fields.size(); ++k)
        if (!NameColumn(s.Column(k), ColumnName(fields[k], k).c_str())) return false;
    return true;
}

// One directive line (after its "#"). 0, or the message that ends the reading.
int ReadDirective(const char* p, AsciiReadState& s) {
    p = SkipBlanks(p);
    std::string word;
    for (; IsLetter(*p); ++p) word += *p;
    if (SameWord(word, "delimiter")) SetMark(p, &s.delimiter);
    else if (SameWord(word, "quotemark")) SetMark(p, &s.quote);
    else if (SameWord(word, "fixed")) return SetFixed(p, s) ? 0 : MsgBadFixed;
    else if (SameWord(word, "x")) return SetNames(p, s) ? 0 : -1;
    return 0;
}

// Reads the header up to the first data line, left in `line`. 0, a message to show, or -1
// when the reason was shown already.
int ReadHeader(std::FILE* file, char* line, AsciiReadState& s) {
    for (int n = 0; n < HeaderLines; ++n) {
        if (!ReadLine(file, line)) return MsgNoDataLine;
        if (line[0] == '#') {
            if (const int status = ReadDirective(line + 1, s)) return status;
        } else if (HoldsLetterOrDigit(line)) {
            return 0;
        }
    }
    return MsgNoDataLine;
}

// ---- data lines ------------------------------------------------------------------------

// Quote marks become blanks, and so do delimiters between an opening and a closing mark.
void RemoveQuotes(char* line, char quote, char delimiter) {
    for (char* open = std::strchr(line, quote); open; open = std::strchr(open, quote)) {
        *open = ' ';
        char* close = std::strchr(open + 1, quote);
        if (!close) break;
        for (char* p = open + 1; p < close; ++p)
            if (*p == delimiter) *p = ' ';
        *close = ' ';
        open = close + 1;
    }
}

// Adds (x, y, z) to column k. False when the point array cannot grow.
bool AddPoint(AsciiReadState& s, size_t k, double x, double y, double z) {
    AsciiColumn& c = s.Column(k);
    const double p[3] = {x, y, z};
    return AppendPoint(p, &c.record.Points, &c.record.PointCount, &c.capacity) == 0;
}

// A delimited line: field 1 x, field 2 y, field 2 + k column k. False when out of memory.
bool ReadDelimited(char* line, AsciiReadState& s) {
    std::vector<char*> fields{line};
    for (char* p = line; *p; ++p)
        if (*p == s.delimiter) {
            *p = '\0';
            fields.push_back(p + 1);
        }
    double x = 0, y = 0;
    if (fields.size() < 2 || !ReadNumber(fields[0], &x) || !ReadNumber(fields[1], &y)) return true;
    for (size_t k = 1; k + 1 < fields.size(); ++k) {
        s.Column(k);
        double z = 0;
        if (ReadNumber(fields[k + 1], &z) && !AddPoint(s, k, x, y, z)) return false;
    }
    return true;
}

// The number in characters [first, last] of a line of `length` characters (cut at its end).
bool FieldNumber(const char* line, size_t length, int first, int last, double* value) {
    if (first < 0 || static_cast<size_t>(first) >= length) return false;
    const size_t end = std::min(length, static_cast<size_t>(last) + 1);
    return ReadNumber(std::string(line + first, line + end).c_str(), value);
}

// A line of fixed columns; x and y must end within the line. False when out of memory.
bool ReadFixed(const char* line, AsciiReadState& s) {
    const size_t length = std::strlen(line);
    double x = 0, y = 0;
    if (static_cast<size_t>(s.x[1]) >= length || static_cast<size_t>(s.y[1]) >= length) return true;
    if (!FieldNumber(line, length, s.x[0], s.x[1], &x) ||
        !FieldNumber(line, length, s.y[0], s.y[1], &y))
        return true;
    for (size_t k = 1; k <= s.columns.size(); ++k) {
        const AsciiColumn& c = s.columns[k - 1];
        double z = 0;
        if (FieldNumber(line, length, c.first, c.last, &z) && !AddPoint(s, k, x, y, z)) return false;
    }
    return true;
}

// Reads the text file into the columns. False after the reason was shown (the columns
// released).
bool ReadAsciiColumns(const char* path, AsciiReadState& s) {
    std::FILE* file = hxpath::Open(path, "r");
    if (!file) {
        AlertBox(GetMsg(MsgCannotOpen), "");
        return false;
    }
    char line[LineLength + 1];
    const int status = ReadHeader(file, line, s);
    bool read = status == 0;
    while (read) {
        RemoveQuotes(line, s.quote, s.delimiter);
        read = s.fixed ? ReadFixed(line, s) : ReadDelimited(line, s);
        if (!read || !ReadLine(file, line)) break;
    }
    std::fclose(file);
    if (status > 0) AlertBox(GetMsg(status), "");
    if (!read) s.Release();
    return read;
}

// Columns without a name get "S" and their number; points with a coordinate equal to
// GridNull are removed (the last point takes each one's place). False when out of memory.
bool FinishColumns(AsciiReadState& s) {
    const double null = static_cast<double>(GridNull);
    for (size_t k = 1; k <= s.columns.size(); ++k) {
        SurfaceRecord& r = s.columns[k - 1].record;
        if (!r.Name && !NameColumn(s.columns[k - 1], ("S" + std::to_string(k)).c_str())) return false;
        for (uint32_t i = 0; i < r.PointCount;) {
            double* p = r.Points + 3 * static_cast<size_t>(i);
            if (p[0] != null && p[1] != null && p[2] != null) {
                ++i;
                continue;
            }
            --r.PointCount;
            std::memmove(p, r.Points + 3 * static_cast<size_t>(r.PointCount), 3 * sizeof(double));
        }
        r.PCount = r.PointCount;
    }
    return true;
}

// ---- the surface file --------------------------------------------------------------------

// The output file: every write checked, the position counted.
struct SurfaceFileSink {
    std::FILE* file = nullptr;
    bool ok = true;
    uint64_t pos = 0;
    void Put(const void* data, size_t n) {
        if (ok && n && std::fwrite(data, 1, n, file) != n) ok = false;
        pos += n;
    }
    void Seek(uint64_t to) {
        if (ok && std::fseek(file, static_cast<long>(to), SEEK_SET) != 0) ok = false;
        pos = to;
    }
};

// Writes one record at the sink's position: the image, then its name and its present items
// (the offsets noted), then the image again with the offsets. False beyond 32-bit offsets.
bool WriteRecord(SurfaceFileSink& sink, const OmbImageLayout& layout, SurfaceRecord& r,
                 uint32_t* entry) {
    UpdateSurfaceExtents(&r);
    *entry = static_cast<uint32_t>(sink.pos);
    OmbImage image;
    std::vector<uint8_t> bytes(layout.size);
    sink.Put(bytes.data(), bytes.size());
    if (r.Name) {
        image.word[W_NAME] = static_cast<uint32_t>(sink.pos);
        sink.Put(r.Name, std::strlen(r.Name) + 1);
    }
    for (size_t k = 0; k < OmbItemCount; ++k) {
        const OmbItem& item = OmbItems[k];
        const void* data = *OmbItemField(&r, item);
        const uint64_t n = data ? OmbItemElements(r, item, false) : 0;
        if (!n) continue;
        std::vector<uint8_t> encoded(static_cast<size_t>(n) * item.shape->size);
        EncodeOmbElements(*item.shape, static_cast<const uint8_t*>(data), n, false, encoded.data());
        image.word[item.word] = static_cast<uint32_t>(sink.pos);
        sink.Put(encoded.data(), encoded.size());
    }
    if (sink.pos > UINT32_MAX) return false;
    image.word[W_FLAGS] = ModifiedWord;
    image.word[W_POINT_COUNT] = r.PointCount;
    image.word[W_PCOUNT] = r.PCount;
    std::memcpy(image.real + R_EXTENTS, r.Pextents, sizeof r.Pextents);
    std::memcpy(image.real + R_EXTENTS + 6, r.Gextents, sizeof r.Gextents);
    const uint64_t end = sink.pos;
    EncodeOmbImageAs(layout, image, false, bytes.data());
    sink.Seek(*entry);
    sink.Put(bytes.data(), bytes.size());
    sink.Seek(end);
    return sink.ok;
}

// Writes the records in order into the open sink: header, directory, records.
bool WriteRecords(SurfaceFileSink& sink, const std::vector<SurfaceRecord*>& records) {
    const OmbImageLayout* layout = FindOmbLayout(kOmbVersion14);
    std::vector<uint8_t> header(8 + 4 * records.size());
    sink.Put(header.data(), header.size());
    PutOmbU32(header.data(), kOmbVersion14, false);
    PutOmbU32(header.data() + 4, static_cast<uint32_t>(records.size()), false);
    for (size_t k = 0; k < records.size() && sink.ok; ++k) {
        uint32_t entry = 0;
        if (!WriteRecord(sink, *layout, *records[k], &entry)) sink.ok = false;
        PutOmbU32(header.data() + 8 + 4 * k, entry, false);
    }
    sink.Seek(0);
    sink.Put(header.data(), header.size());
    return sink.ok && std::fflush(sink.file) == 0;
}

// Writes a surface file of the 196-byte layout holding `records` in order (the converter's
// writer). 0 written; 1 after AlertBox with message 864 (an existing file left as it was).
int WriteOmbFile(const std::vector<SurfaceRecord*>& records, const std::string& path) {
    hxpath::SafeSave save(path);
    SurfaceFileSink sink;
    sink.file = save.Open(false);
    bool written = false;
    if (sink.file) {
        written = WriteRecords(sink, records);
        written = save.Close() && written && save.Commit();
    }
    if (written) return 0;
    AlertBox(GetMsg(MsgCannotWrite), "");
    return 1;
}


// Converts the text file named by PointFile into a surface file and, in mode 0, loads it.
void AsciiLoad(int mode) {
    AsciiReadState s;
    if (!ReadAsciiColumns(PointFile.path, s)) return;
    if (s.columns.empty()) {
        PointFile.path[0] = '\0';
        return;
    }
    if (!FinishColumns(s)) return;
    const std::string out = WithExtension(PointFile.path, ".OMB");
    const int answer = hxpath::Exists(out) ? OverwriteBox(nullptr) : OVERWRITE_YES;
    bool failed = false;
    if (answer == OVERWRITE_YES) {
        SurfaceRecord empty{};
        std::vector<SurfaceRecord*> records{&empty};
        for (AsciiColumn& c : s.columns) records.push_back(&c.record);
        failed = WriteOmbFile(records, out) != 0;
    }
    s.Release();
    if (mode == 0 && !failed && answer != OVERWRITE_NEITHER) {
        std::FILE* file = hxpath::Open(out, "rb");
        if (!file) {
            AlertBox(GetMsg(MsgCannotWrite), "");
            return;
        }
        LoadOmbSurfaces(file, out.c_str(), 0);
        std::fclose(file);
    } else if (mode == 1) {
        PrintMsg(MsgNotLoaded);
    } else if (!failed) {
        PrintMsg(MsgKeptExisting);
    }
}

// The interactive forms: the file dialog (cancelled: nothing), then the conversion.
int AskAndLoad(int mode, const char* ext, int flags) {
    if (host_file_box(GetMsg(MsgFileTitle), PointFile.path, ext, flags, PointFile.path,
                      sizeof PointFile.path) != 0)
        return RTNORM;
    AsciiLoad(mode);
    return RTNORM;
}

// The LISP forms: (path); a path longer than the buffer is refused rather than cut.
int ArgumentAndLoad(int mode) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    char path[PathSize] = "";
    if (ArgString(arg, path, sizeof path) != 0) return RTNORM;
    if (!arg->resval.rstring || std::strlen(arg->resval.rstring) > ArgumentPathLength) {
        AlertBox(GetMsg(MsgCannotOpen), "");
        return RTNORM;
    }
    std::memcpy(PointFile.path, path, sizeof path);
    AsciiLoad(mode);
    return RTNORM;
}

}  // namespace

OM_EXPORT int u_ascii_load(void) { return AskAndLoad(0, "txt", 4); }
OM_EXPORT int u_ascii2omb(void) { return AskAndLoad(1, nullptr, 0); }
OM_EXPORT int a_ascii_load(void) { return ArgumentAndLoad(0); }
OM_EXPORT int a_ascii2omb(void) { return ArgumentAndLoad(1); }
