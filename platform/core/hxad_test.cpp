// Test API of the stand-in host: see hxad_test.h.
#include "hxad_test.h"

#include "core_host.h"
#include "db_store.h"

namespace hxtest {

// Passes test calls on to the in-process host core, which holds the state, so Host has only static
// methods and no fields. A test calls Reset first, then either feeds lines and runs the loop or
// runs one line at once, and afterwards reads the transcript, records, results or variables. In
// Reset, applications are unloaded before the reset functions run, and the vector option is set
// last so that no reset can overwrite it.
void Host::Reset(const Options& options) {
    hxcore::UnloadApplications();
    hxcore::RunResets();
    hxdb::Vectors().fullRecording = options.fullVectorRecording;
}

int Host::LoadApplication(const std::string& path) { return hxcore::LoadApplication(path); }
void Host::UnloadApplications() { hxcore::UnloadApplications(); }
void Host::Feed(const std::vector<std::string>& lines) { hxcore::FeedLines(lines); }
void Host::RunUntilIdle() { hxcore::RunCommandLoop(); }

std::string Host::Call(const std::string& lispExpression) {
    hxcore::RunCommandLine(lispExpression);
    std::vector<std::string> results = hxcore::LispResults();
    // With several results only the last one is returned; an empty result list reads as "nil".
    return results.empty() ? "nil" : results.back();
}

void Host::Command(const std::string& line) { hxcore::RunCommandLine(line); }

const std::string& Host::Transcript() { return hxcore::TranscriptText(); }
std::string Host::LastLine() { return hxcore::LastTranscriptLine(); }
const std::vector<hxcore::RecordEntry>& Host::Records() { return hxcore::Records(); }

std::vector<std::string> Host::RecordsOf(const std::string& kind) {
    std::vector<std::string> texts;
    for (const hxcore::RecordEntry& r : hxcore::Records())
        if (r.kind == kind) texts.push_back(r.text);
    return texts;
}

std::string Host::Variable(const std::string& name) {
    hst_resbuf node{};
    if (hxcore::GetVariable(name, node) != RTNORM) return "nil";
    std::string text = hxcore::PrintChain(&node, false);
    // The node lies on the stack, so only its string is freed, and only after the text has been
    // built from it.
    if (node.restype == RTSTR) hst_strfree(node.resval.rstring);
    return text;
}

std::vector<std::string> Host::LispResults() { return hxcore::LispResults(); }

std::vector<std::string> Host::Registrations() {
    std::vector<std::string> names;
    for (const hxcore::Registration& r : hxcore::Registrations()) names.push_back(r.hostName + " " + r.exportName);
    return names;
}

int Host::ExpectFailures() { return hxcore::ExpectFailures(); }
void Host::ArmBreak(int polls) { hxcore::ArmBreak(polls); }
void Host::QueueMessageBoxAnswer(int answer) { hxcore::QueueMessageBoxAnswer(answer); }

}  // namespace hxtest
