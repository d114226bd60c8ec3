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

// The message store (loaded from "msgfile.olb" at start-up).
int LoadMessages();
void FreeMessages();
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
