// Inner interface between the units of the host core and the HST functions over it: the
// parts of the core that only the core's own units and the test API use (hxcore.h holds what
// the other pieces of the stand-in call).
#pragma once
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxcore.h"

namespace hxcore {

// --- Transcript (records.cpp) ------------------------------------------------------------
// Receives every piece of transcript text as it is written (hxhost prints it).
void SetTranscriptSink(std::function<void(const std::string&)> sink);
const std::string& TranscriptText();
// The last line of the transcript that holds more than blanks.
std::string LastTranscriptLine();
// After an echoed answer the next text starts a new line even without a leading "\n".
void EndAnswerLine();
// Runs every registered reset function; runs the dump of one WHAT (false when none).
void RunResets();
bool RunDump(const std::string& what);

// --- Input stream and breaks (script.cpp) -------------------------------------------------
// Lines read after the fed ones are exhausted (hxhost: the script file or standard input).
void SetInputSource(std::function<bool(std::string&)> source);
// User break at the n-th poll of hst_usrbrk from now (n >= 1).
void ArmBreak(int polls);
// hst_usrbrk: 1 once when an armed break fires; 1 while a command runs after end of input.
int PollBreak();
void QueueMessageBoxAnswer(int answer);
// Number of "@expect" lines that failed since the last reset.
int ExpectFailures();
// Number of script errors counted since the last reset; where each one is reported as it
// happens (hxhost: standard error), one line each ("line N: reason").
int ScriptErrors();
void SetErrorSink(std::function<void(const std::string&)> sink);

// --- Settings and search (settings.cpp) ---------------------------------------------------
// Folders searched after the host program's folder (hxhost --libdir).
void AddLibraryFolder(const std::string& folder);

// --- Variables (variables.cpp) ------------------------------------------------------------
// hst_getvar / hst_setvar; `force` also writes read-only variables.
int GetVariable(const std::string& name, hst_resbuf& out);
int SetVariableNode(const std::string& name, const hst_resbuf& value, bool force);
// "@set NAME VALUE": the text read by the variable's type.
int SetVariableText(const std::string& name, const std::string& text);
// Counts every change of a variable's value (sets and resets): readers that keep a value test
// whether it is still the same.
uint64_t VariableGeneration();
// Value of a short / real variable (0 when unknown); point variables as three doubles.
int ShortVariable(const char* name);
double RealVariable(const char* name);
void PointVariable(const char* name, double* point);

// --- Nodes (resbuf.cpp) ----------------------------------------------------------------------
// Deep copy of a chain (texts copied as host strings); null for null or on no memory.
hst_resbuf* CopyChain(const hst_resbuf* list);
hst_resbuf* CopyNode(const hst_resbuf& node);
// Chain from (code, value) pairs ending with 0 or RTNONE; `first` is the first code. Value
// types by code as in entity lists. Null for an empty chain or an unknown code (`ok` false).
hst_resbuf* ChainFromArgs(int first, va_list args, bool* ok);
// A host string copy of text.
char* HostString(const std::string& text);

// --- Prompts (input.cpp) -----------------------------------------------------------------------
// Text without leading and trailing blanks and tabs; ASCII upper case.
std::string Trim(const std::string& text);
std::string Upper(std::string text);
struct InputRules {
    int bits = 0;
    std::vector<std::string> keywords;
};
// Takes the rules set by hst_initget (they serve one input call) and clears them.
InputRules TakeRules();
void SetRules(int bits, const char* keywords);
// Shows the prompt and reads the answer line: false at end of input or on "^C" (cancel).
bool Ask(const char* prompt, std::string& answer);
// Keyword of the list that the typed word abbreviates, or empty.
std::string MatchKeyword(const InputRules& rules, const std::string& typed);
// Remembers the keyword of a -5003 answer for hst_getinput.
void SetLastKeyword(const std::string& keyword);
const std::string& LastKeyword();
// Cuts text to 131 characters (recording a warning) and copies it into a 132-byte reply.
void CopyReply(const std::string& text, char* reply);
// Reads "a,b[,c]" into out: the number of coordinates (2 or 3), 0 when the text is not that.
int ParseCoordinates(const std::string& text, double* out);
// Parses "x,y[,z]" or "@dx,dy[,dz]" (relative to base, else to LASTPOINT).
bool ParsePoint(const std::string& text, const double* base, double* point);
bool ParseReal(const std::string& text, double* value);
// Prints a complaint about an answer before the prompt is shown again.
void Complain(const char* text);

// --- Applications, registration and calls (loader.cpp) -------------------------------------
int LoadApplication(const std::string& path);
// Calls hst_app_exit of every application (load order), unloads them all.
void UnloadApplications();
// True while UnloadApplications runs the applications' exits.
bool Unloading();
int Register(const char* hostName, const char* exportName);
int DeleteCommand(const char* name);
int ActivateCommand(const char* name);
// A registered, active typed command "C:word" (word case ignored).
bool HasTypedCommand(const std::string& word);
// Registered LISP functions (also "C:" names), case ignored.
bool HasFunction(const std::string& name);
// Calls the export bound to a name: its status, or -5001 ("; unknown function") when the
// export is missing. For LISP calls args is the argument chain and *result gets a copy of the
// result chain (caller frees) with *isList telling whether it was set by hst_retlist.
int CallFunction(const std::string& name, const hst_resbuf* args, hst_resbuf** result,
                 bool* isList);
// Call frames of running LISP functions.
hst_resbuf* CurrentArgs();
void SetResult(hst_resbuf* chain, bool isList);
struct Registration {
    std::string hostName, exportName, application;
    bool active;
};
std::vector<Registration> Registrations();
// Built-in EXIT: active unless deleted by hst_delcmd.
bool BuiltinActive(const std::string& word);

// --- The DXF module (dxf_module.cpp) --------------------------------------------------------
// "@module NAME": loads the module; a HostStatus.
int LoadModule(const std::string& name);
// DXFOUT / DXFIN typed at "Command:": runs the module's command; false when the word is not one
// of them or no module is loaded.
bool RunModuleCommand(const std::string& word);

// --- Commands (commands.cpp) ---------------------------------------------------------------
// The command loop over the input: commands, LISP expressions; until end of input or EXIT.
void RunCommandLoop();
// Runs one command line ("NAME" or a LISP expression) as typed at "Command:".
void RunCommandLine(const std::string& line);
// hst_command / hst_cmd on a token chain.
int RunHostCommand(const hst_resbuf* tokens);
// Marks a command (or LISP evaluation) running for its duration.
struct CommandScope {
    CommandScope();
    ~CommandScope();
};
bool ExitRequested();
void RequestExit();

// --- LISP (lisp_eval.cpp) ----------------------------------------------------------------------
// Evaluates one expression; the printed result (errors print "; error: ..." and give "nil").
std::string EvalText(const std::string& text);
std::vector<std::string> LispResults();
// Symbol table shared with hst_getsym / hst_putsym.
int PutSymbol(const std::string& name, const hst_resbuf* value);
hst_resbuf* GetSymbol(const std::string& name);  // host-owned until the next call; null unset
// A node chain in LISP form ("(1.5 2.0 0.0)", "\"TEXT\"", "nil"); asList as for hst_retlist.
std::string PrintChain(const hst_resbuf* chain, bool asList);

}  // namespace hxcore
