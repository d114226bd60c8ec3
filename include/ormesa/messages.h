// Numbered messages of the add-on and the one checked way to format them.
//
// Message texts come from the external message file and are used as printf formats. Since
// that file is outside data, every message goes through FormatMsg: each conversion of the
// text is matched against the argument passed for it (count and kind: integer, real, text);
// when they do not match, the text is shown unformatted after a warning, never handed to
// printf with arguments it does not describe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The message store, loaded whole from "msgfile.olb" (found on the host's search path) at
// start-up and freed at shut-down.
//
// File format: lines end with CR LF (an LF without a CR before it is a blank inside the
// line); the byte 0x1A ends the text; a line holding a "#" anywhere is a comment; a line of
// blanks only is skipped; every other line is one message, numbered from 0 in file order.
// A last line without a CR is not a message. In a text "\n" becomes CR LF, "\t" two
// blanks, and "\\" stays as it is.

// Finds and loads "msgfile.olb". Returns 1 when loaded, 0 after a line on the command line.
int LoadMessages();
// Loads the message file at `path` (the work of LoadMessages once the file is found).
int LoadMessageFile(const char* path);
// Frees the store; safe when nothing is loaded.
void FreeMessages();
// The number of messages loaded (0 when none).
int MessageCount();
// The text of message `number`, valid until FreeMessages. A number outside 0 to count - 1
// gives message 0; with nothing loaded the text is one blank.
const char* GetMsg(int number);

// One argument of a message, with its kind.
struct MsgArg {
    enum Kind { Int, Real, Text } kind;
    long long i = 0;
    double d = 0;
    const char* s = nullptr;

    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    MsgArg(T v) : kind(Int), i(static_cast<long long>(v)) {}
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    MsgArg(T v) : kind(Real), d(static_cast<double>(v)) {}
    MsgArg(const char* v) : kind(Text), s(v ? v : "(null)") {}
    MsgArg(char* v) : MsgArg(static_cast<const char*>(v)) {}
    MsgArg(const std::string& v) : kind(Text), s(v.c_str()) {}
};

// Formats `format` with `args`. Returns false (and the text unformatted in `out`) when a
// conversion does not match its argument or the counts differ.
bool FormatChecked(const char* format, const MsgArg* args, size_t count, std::string& out);

// Counts the arguments a format asks for (a "*" width or precision counts as one); -1 when
// the format holds a conversion this helper does not take.
int CountConversions(const char* format);

// Formats a message by number; a mismatch prints a warning on the command line.
std::string FormatMsgArgs(int number, const MsgArg* args, size_t count);
void PrintMsgArgs(int number, const MsgArg* args, size_t count);

template <class... A>
std::string FormatMsg(int number, const A&... args) {
    const MsgArg list[] = {MsgArg(args)..., MsgArg(0)};
    return FormatMsgArgs(number, list, sizeof...(A));
}

// Prints a message on the host's command line (hst_printf).
template <class... A>
void PrintMsg(int number, const A&... args) {
    const MsgArg list[] = {MsgArg(args)..., MsgArg(0)};
    PrintMsgArgs(number, list, sizeof...(A));
}
