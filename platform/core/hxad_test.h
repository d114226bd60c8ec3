// Test API of the stand-in host: GoogleTest drives the same in-process host that hxhost runs.
// One host per process (the HST functions have no context argument); Reset gives each test a
// fresh host: applications unloaded, every piece's state back to its start.
#pragma once
#include <string>
#include <vector>

#include "hxcore.h"

namespace hxtest {

struct Options {
    bool fullVectorRecording = true;  // keep every temporary vector (not only the first 100,000)
};

class Host {
public:
    // Unloads every application (calling its hst_app_exit), then runs every reset function.
    static void Reset(const Options& options = Options());
    // Loads an application by path or name (as "@load"); a HostStatus.
    static int LoadApplication(const std::string& path);
    // What the host does at its end: hst_app_exit of every application, then unload.
    static void UnloadApplications();
    // Appends lines to the scripted input.
    static void Feed(const std::vector<std::string>& lines);
    // Runs the command loop over the input until it is exhausted or the host is told to exit.
    static void RunUntilIdle();
    // Evaluates a LISP expression as if typed at "Command:"; its printed result.
    static std::string Call(const std::string& lispExpression);
    // Runs one command line ("NAME" or a LISP expression) as typed.
    static void Command(const std::string& line);

    static const std::string& Transcript();
    static std::string LastLine();
    static const std::vector<hxcore::RecordEntry>& Records();
    // Texts of the records of one kind, in order.
    static std::vector<std::string> RecordsOf(const std::string& kind);
    // A variable in LISP form ("256", "\"0\"", "(0.0 0.0 1.0)"); "nil" when unknown.
    static std::string Variable(const std::string& name);
    static std::vector<std::string> LispResults();
    // Registered names in registration order ("C:TOY toy_command").
    static std::vector<std::string> Registrations();
    static int ExpectFailures();

    static void ArmBreak(int polls);
    static void QueueMessageBoxAnswer(int answer);
};

}  // namespace hxtest
