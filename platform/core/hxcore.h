// Inner interface of the stand-in host core, shared by the pieces of the stand-in host
// (HST functions, the drawing database, the dialog library, the UI shims, the DXF module's
// host libraries). The delivered libraries never include this header: they see only the
// host interfaces under include/host/.
//
// One host per process: single-threaded, deterministic, everything recorded.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hxcore {

// --- Scripted input -------------------------------------------------------------------
// The one input stream of lines (script file, standard input, or lines fed by a test).
// Directives ("@..." lines) and comments ("#...") are handled inside and never returned.
// Returns false at end of input; from then on every further call returns false too (until a
// test or hxhost feeds more lines).
bool ReadLine(std::string& line);
// True once the input is exhausted.
bool InputEnded();
// Pushes lines to the end of the input (tests, hxhost).
void FeedLines(const std::vector<std::string>& lines);
// A line of the input that went wrong (unknown function or command, LISP error, end of input
// inside a prompt or a dialog, a line a dialog could not use, an unbalanced expression, a failed
// directive): recorded ("script error"), counted unless "@errors off" is in force, and handed
// to the error sink with the number of the script line (`line`, else the line read last).
void ScriptError(const std::string& reason, int line = 0);
// Number of the script line read last (lines fed by a test are not counted).
int ScriptLine();
// While on, script errors are recorded only (the fault of the line was reported already).
void QuietScriptErrors(bool quiet);

// --- Transcript and records -----------------------------------------------------------
// Appends text to the command-line transcript ("\n" starts a line).
void Transcript(const std::string& text);
// Adds one record (kind such as "alert", "fail", "grtext", "msgbox", "help", "beep",
// "cursor", "command", "dialog", "warning") with its text, in sequence order.
void Record(const std::string& kind, const std::string& text);

struct RecordEntry {
    uint64_t seq;
    std::string kind;
    std::string text;
};
const std::vector<RecordEntry>& Records();

// --- Message boxes -----------------------------------------------------------------------
// The next queued answer ("@msgbox yes|no|ok|cancel", or a test's queue), else the default
// button of the style: IDOK 1, IDYES 6, IDNO 7 when the second button is the default.
int MessageBoxAnswer(unsigned style);

// --- Settings, search path ---------------------------------------------------------------
// Host setting ("@env NAME VALUE", else the process environment); empty when unset.
std::string Setting(const std::string& name);
void SetSetting(const std::string& name, const std::string& value);
// The host's file search: the name as given; when it has no folder part, the folders of the
// search path ("@path", setting SUPPORT), the drawing's folder (DWGPREFIX), the host program's
// folder. "X.dll" is also tried as "libX.so". Names are resolved by the path resolver.
bool FindFile(const std::string& name, std::string& fullPath);

// --- Life of the host ------------------------------------------------------------------
// Registers a function run by every reset of the host (tests give each case a fresh host);
// each piece of the stand-in registers the reset of its own state once, at load.
void OnReset(std::function<void()> reset);
// Keeps the shared library that holds `address` loaded until the process ends. Host libraries
// (dialogs, UI shims) call it when they register resets or dumps: they may first be loaded as a
// dependency of an application, and must not go away with it while the host still calls them.
void KeepLibraryLoaded(const void* address);
// Registers a handler of "@dump WHAT" for one WHAT ("entities", "tables", "dialog" ...).
void OnDump(const std::string& what, std::function<void()> dump);
// The same for "@dump WHAT ARGUMENT": the handler gets the rest of the line (a file name ...).
void OnDumpTo(const std::string& what, std::function<void(const std::string&)> dump);

// --- Host commands ---------------------------------------------------------------------
// Commands reachable through hst_command / hst_cmd (".CIRCLE", ".DELETE", ".ZOOM" ...). The
// handler gets the tokens after the command name as a node chain (the "_" of option words
// already dropped is the handler's business) and returns a HostStatus. Names compare without
// regard to case and without a leading "." or "_". Pieces of the stand-in register the
// commands that act on what they own. Returns the handler it replaces (empty when none), so
// that a test can put it back.
using HostCommandHandler = std::function<int(const void* firstToken /* const hst_resbuf* */)>;
HostCommandHandler RegisterHostCommand(const std::string& name, HostCommandHandler handler);

// --- Variables ---------------------------------------------------------------------------
// Sets a variable like hst_setvar, read-only ones too (the host's own commands: ".ZOOM" sets
// VIEWCTR and VIEWSIZE, ".UCS" UCSORG). value: a const hst_resbuf*. Returns a HostStatus.
int SetVariable(const std::string& name, const void* value);

// --- Breaks ----------------------------------------------------------------------------
// True when a command is running (the input cancels pending prompts after end of input and
// hst_usrbrk stays 1 until the command returns).
bool CommandRunning();

}  // namespace hxcore
