// The message store: the message file read whole into one buffer, rewritten in place so
// that every message is a NUL-terminated text, and a table of the offsets of the messages.
//
// Loading takes three passes over the bytes up to the first 0x1A:
//   1. line ends: a CR becomes NUL; an LF right after a CR is kept (it starts the next line
//      and is skipped there), any other LF becomes a blank; the message lines are counted;
//   2. offsets: at every NUL a message line gets the next slot, at its first character;
//   3. escapes: "\n" becomes CR LF and "\t" two blanks, in place.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/messages.h"

namespace {

constexpr char EndOfText = 0x1A;

struct MessageStore {
    std::unique_ptr<char[]> text;       // the file, rewritten, then 0x1A
    std::unique_ptr<int32_t[]> offset;  // one offset per message, message 0 first
    int count = 0;
};

MessageStore Store;

// What is known of the line being read.
struct LineState {
    bool content = false;  // a character other than a blank (or a kept LF)
    bool comment = false;  // a "#" somewhere
    bool IsMessage() const { return content && !comment; }
    void Note(char c) {
        if (c == '#')
            comment = true;
        else if (c != ' ' && c != '\n')
            content = true;
    }
};

// Pass 1: rewrites the line ends and returns the number of message lines.
int RewriteLineEnds(char* text) {
    int count = 0;
    LineState line;
    bool afterCr = false;
    for (char* p = text; *p != EndOfText; ++p) {
        if (*p == '\r') {
            *p = '\0';
            count += line.IsMessage();
            line = LineState();
            afterCr = true;
            continue;
        }
        if (*p == '\n' && !afterCr) *p = ' ';
        afterCr = false;
        line.Note(*p);
    }
    return count;
}

// Pass 2: the offset of every message line. Returns false when more or fewer lines qualify
// than `count` (a NUL byte in the file ends a line here but not in pass 1), so that no slot
// is left without an offset.
bool FindOffsets(const char* text, int count, int32_t* offset) {
    int next = 0;
    LineState line;
    int32_t start = 0;
    for (int32_t i = 0; text[i] != EndOfText; ++i) {
        if (text[i] != '\0') {
            line.Note(text[i]);
            continue;
        }
        if (line.IsMessage()) {
            if (next >= count) return false;
            offset[next++] = start;
        }
        line = LineState();
        start = i + 1;
        if (text[start] == '\n') ++start;  // the LF of the CR LF pair
    }
    return next == count;
}

// Pass 3: replaces the escapes, two characters for two.
void ReplaceEscapes(char* text) {
    for (char* p = text; *p != EndOfText; ++p) {
        if (p[0] != '\\' || p[1] == EndOfText) continue;
        if (p[1] == 'n') {
            p[0] = '\r';
            p[1] = '\n';
        } else if (p[1] == 't') {
            p[0] = p[1] = ' ';
        } else if (p[1] != '\\') {
            continue;
        }
        ++p;
    }
}

// Reads the whole file into a new buffer with 0x1A after the last byte; 0 after a message.
int ReadWhole(std::FILE* file, MessageStore& store, long& length) {
    if (std::fseek(file, 0, SEEK_END) != 0 || (length = std::ftell(file)) < 0 ||
        std::fseek(file, 0, SEEK_SET) != 0 || length > 0x7FFFFFF0L) {
        hst_printf("\nERROR: Reading messages");
        return 0;
    }
    store.text.reset(new (std::nothrow) char[static_cast<size_t>(length) + 4]);
    if (!store.text) {
        hst_printf("\nNot enough memory to read messages");
        return 0;
    }
    size_t got = std::fread(store.text.get(), 1, static_cast<size_t>(length), file);
    store.text[static_cast<size_t>(length)] = EndOfText;
    if (got != static_cast<size_t>(length)) {
        hst_printf("\nERROR: Reading messages");
        return 0;
    }
    return 1;
}

}  // namespace

int LoadMessageFile(const char* path) {
    FreeMessages();
    std::FILE* file = hxpath::Open(path, "rb");
    if (!file) {
        hst_printf("\nUnable to open file \"msgfile.olb\" to read messages");
        return 0;
    }
    MessageStore store;
    long length = 0;
    int ok = ReadWhole(file, store, length);
    std::fclose(file);
    if (!ok) return 0;
    int count = RewriteLineEnds(store.text.get());
    store.offset.reset(new (std::nothrow) int32_t[static_cast<size_t>(count) + 1]);
    if (!store.offset) {
        hst_printf("\nNot enough memory to read messages");
        return 0;
    }
    if (!FindOffsets(store.text.get(), count, store.offset.get())) {
        hst_printf("\nERROR: Message index out of range");
        return 0;
    }
    ReplaceEscapes(store.text.get());
    store.count = count;
    Store = std::move(store);
    return 1;
}

int LoadMessages() {
    char path[260] = {};
    if (hst_findfile("msgfile.olb", path) != RTNORM) {
        hst_printf("\nUnable to find file \"msgfile.olb\".");
        return 0;
    }
    path[sizeof path - 1] = '\0';
    return LoadMessageFile(path);
}

void FreeMessages() { Store = MessageStore(); }

int MessageCount() { return Store.count; }

const char* GetMsg(int number) {
    if (!Store.text || !Store.offset || Store.count == 0) return " ";
    if (number < 0 || number >= Store.count) number = 0;
    return Store.text.get() + Store.offset[number];
}
