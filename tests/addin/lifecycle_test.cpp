// The add-on's life in the host, with the real shared library loaded by the stand-in host:
// registration in table order, the EXIT replacement and its one clean-up, the version
// commands, the command list and its break.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/commands.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with its own macro; Clang is asked through __has_feature
// below. With neither, the name stays undefined and the later #if reads it as 0.
#define HX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature call sits in an #if of its own because a preprocessor that lacks it could not
// parse the call, even behind a defined() test on the same line.
#define HX_LEAK_CHECKED 1
#endif
#endif
#if HX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

using hxtest::Host;

namespace {

const char* const Library = HX_BINARY_DIR "/out/libormesa.so";

// Counts the texts that begin with `prefix`; a match further inside does not count, so "load" does
// not pick up the "unload" records.
int Count(const std::vector<std::string>& texts, const std::string& prefix) {
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.compare(0, prefix.size(), prefix) == 0;
    }));
}

class LifeCycle : public ::testing::Test {
protected:
    void SetUp() override { Host::Reset(); }
    void TearDown() override { Host::Reset(); }
    // Loads the add-on with FILEDIA as given; `kvcad` set first when not null.
    void Load(int filedia, const char* kvcad = nullptr) {
        // FILEDIA decides whether the load brings in the dialog files: the tests see both loaded
        // with 1 and neither with 0.
        Host::Command("(setvar \"FILEDIA\" " + std::to_string(filedia) + ")");
        if (kvcad) Host::Call(std::string("(setq kvcad ") + kvcad + ")");
        // A failed ASSERT returns from Load only, so the calling test still runs on after it.
        ASSERT_EQ(Host::LoadApplication(Library), RTNORM) << Host::Transcript();
    }
};

TEST_F(LifeCycle, RegistersTheTableInOrderThenExit) {
    Load(0);
    std::vector<std::string> names = Host::Registrations();
    // The one name beyond the table is the add-on's own EXIT, registered last.
    ASSERT_EQ(names.size(), static_cast<size_t>(CommandCount) + 1);
    for (int k = 0; k < CommandCount; ++k)
        EXPECT_EQ(names[k], std::string(CommandTable[k].hostName) + " " + CommandTable[k].exportName);
    EXPECT_EQ(names.back(), "C:EXIT om_shut_down");
    EXPECT_EQ(Count(Host::RecordsOf("delcmd"), "EXIT"), 1);
    // The Lisp variable ormesa works as a loaded flag: 1 after the load, 0 once the clean-up has
    // run.
    EXPECT_EQ(Host::Call("(progn ormesa)"), "1");
}

TEST_F(LifeCycle, TableHasUniqueHostNamesAndTheDocumentedMix) {
    int typed = 0, lisp = 0;
    std::vector<std::string> seen;
    for (const CommandRow& row : CommandTable) {
        std::string name = row.hostName;
        EXPECT_LT(name.size(), 40u);
        EXPECT_LT(std::string(row.exportName).size(), 40u);
        // The search comes before the push, otherwise each name would find itself.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
        seen.push_back(name);
        // Searching backwards from position 0 can match only at the start. A row with neither
        // prefix, such as MODSTATUS, enters neither count.
        typed += name.rfind("C:", 0) == 0;
        lisp += name.rfind("OMI_", 0) == 0;
    }
    EXPECT_EQ(typed, 74);
    EXPECT_EQ(lisp, 62);
}

TEST_F(LifeCycle, VersionForLispAndOnTheCommandLine) {
    Load(0);
    // The inner quotes belong to the answer: the host prints a Lisp string with them.
    EXPECT_EQ(Host::Call("(OMI_OMVER)"), "\"Ormesa for Windows 5.1\"");
    Host::Command("OMVER");
    EXPECT_NE(Host::Transcript().find("\nOrmesa for Windows 5.1"), std::string::npos)
        << Host::Transcript();
}

TEST_F(LifeCycle, VersionInTheAboutBoxWithDialogsOn) {
    Load(1);
    Host::Command("OMVER");
    std::vector<std::string> dialog = Host::RecordsOf("dialog");
    EXPECT_EQ(Count(dialog, "start om_about_box"), 1);
    EXPECT_EQ(Count(dialog, "load dunwin.dlg"), 1);
    EXPECT_EQ(Count(dialog, "load zuzer.dlg"), 1);
    // Both conditions must hold for the same record; the version text in some other dialog record
    // would not show that the about box received it.
    bool shown = std::any_of(dialog.begin(), dialog.end(), [](const std::string& t) {
        return t.rfind("init om_about_box", 0) == 0 && t.find("Ormesa for Windows 5.1") != std::string::npos;
    });
    EXPECT_TRUE(shown);
}

TEST_F(LifeCycle, OmListsThreeNamesPerLineWithoutThePrefix) {
    Load(0);
    Host::Command("OM");
    const std::string& t = Host::Transcript();
    EXPECT_NE(t.find("Ormesa for Windows 5.1 Commands"), std::string::npos);
    EXPECT_NE(t.find(std::string(70, '-')), std::string::npos);
    // Rows 1 to 3 of the table: "MODSTATUS", "C:TD", "C:OMVER".
    std::string first = std::string(11, ' ') + "MODSTATUS      " + std::string(18, ' ') + "TD      " +
                        std::string(15, ' ') + "OMVER      \n";
    EXPECT_NE(t.find(first), std::string::npos) << t;
    EXPECT_NE(t.find("OMI_MAXPREC"), std::string::npos);
    // Only the C: prefix is dropped; the OMI_ names are listed whole, as the check above shows.
    EXPECT_EQ(t.find("C:CSURF"), std::string::npos);
    EXPECT_NE(t.find("RCMAP      "), std::string::npos);
}

TEST_F(LifeCycle, BreakStopsTheList) {
    Load(0);
    // Armed before the command, since the list is written while OM runs.
    Host::ArmBreak(4);
    Host::Command("OM");
    const std::string& t = Host::Transcript();
    EXPECT_NE(t.find("CSURF      "), std::string::npos) << t;  // the fourth row
    EXPECT_EQ(t.find("TGEN"), std::string::npos);              // the fifth is not listed
}

TEST_F(LifeCycle, ExitCleansUpOnceAndExitsTheHost) {
    Load(1);
    Host::Command("EXIT");
    EXPECT_EQ(Count(Host::RecordsOf("exit"), "host exit requested"), 1);
    // One unload for each of the two dialog files.
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "unload"), 2);
    Host::UnloadApplications();  // hst_app_exit: no second clean-up
    // Records accumulate until a reset, so an unchanged 2 means that the unload added nothing.
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "unload"), 2);
    EXPECT_EQ(Count(Host::RecordsOf("actcmd"), "EXIT"), 1);
    EXPECT_EQ(Host::Call("(progn ormesa)"), "0");
}

TEST_F(LifeCycle, UnloadCleansUpAndRestoresExit) {
    Load(1);
    Host::UnloadApplications();
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "unload"), 2);
    EXPECT_EQ(Count(Host::RecordsOf("actcmd"), "EXIT"), 1);
    // Unloading restores the host's EXIT but must not ask the host to quit, unlike the EXIT
    // command.
    EXPECT_TRUE(Host::RecordsOf("exit").empty());
    EXPECT_EQ(Host::Call("(progn ormesa)"), "0");
}

// A boundary read, then the unload: nothing the add-on allocated outlives it (checked by
// LeakSanitizer where the tests run under it).
TEST_F(LifeCycle, UnloadLeavesNoBoundaryBehind) {
    // The process number in the name keeps test processes running side by side off each other's
    // file.
    const std::string file = HX_BINARY_DIR "/lifecycle_" + std::to_string(::getpid()) + ".bnd";
    {
        // The inner block closes the stream, so that all lines are on disk before RBOUND reads
        // them.
        std::ofstream out(file);
        for (int k = 0; k < 1000; ++k) out << k << "," << (k * k) % 17 << ",0\n";
    }
    Load(0);
    Host::Feed({file});
    Host::Command("RBOUND");
    EXPECT_NE(Host::Transcript().find("1000"), std::string::npos) << Host::Transcript();
    Host::UnloadApplications();
    std::remove(file.c_str());
#if HX_LEAK_CHECKED
    // Runs after the unload, when no boundary memory may remain. This form of the check returns
    // nonzero on a leak and lets the process go on, so the test can report it.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(LifeCycle, KvcadOneLeavesExitAlone) {
    Load(0, "1");
    std::vector<std::string> names = Host::Registrations();
    // No extra entry here: with kvcad 1 the add-on registers no EXIT.
    EXPECT_EQ(names.size(), static_cast<size_t>(CommandCount));
    EXPECT_TRUE(Host::RecordsOf("delcmd").empty());
    EXPECT_EQ(Host::Call("(progn ormesa)"), "1");
}

TEST_F(LifeCycle, KvcadNotOneReplacesExitAndExitLeavesTheHost) {
    // Any value but 1 would not do as proof of "set": 2 shows that the value counts, not merely
    // that kvcad exists.
    Load(0, "2");
    EXPECT_EQ(Host::Registrations().back(), "C:EXIT om_shut_down");
    Host::Command("EXIT");
    EXPECT_EQ(Count(Host::RecordsOf("exit"), "host exit requested"), 1);
}

TEST_F(LifeCycle, DialogFilesLoadedWhileTurnedOnAreUnloaded) {
    Load(0);
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "load"), 0);
    Host::Command("TD");  // dialogs on: both files
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "load"), 2);
    Host::Command("EXIT");
    EXPECT_EQ(Count(Host::RecordsOf("dialog"), "unload"), 2);
    // One named vector supplies both ends of the range below.
    const std::vector<std::string> records = Host::RecordsOf("dialog");
    EXPECT_TRUE(std::none_of(records.begin(), records.end(),
                             [](const std::string& t) { return t.rfind("error", 0) == 0; }));
}

TEST_F(LifeCycle, NotAvailableExportsAnswerNil) {
    Load(0);
    for (const char* call : {"(MODSTATUS)", "(OMI_PFILL)", "(OMI_OM3DS)", "(OMI_OMXTIN)", "(OMI_SAVE)"}) {
        EXPECT_EQ(Host::Call(call), "nil") << call;
    }
    EXPECT_NE(Host::Transcript().find("OMI_SAVE is not available"), std::string::npos);
    // A nil alone could also come from a name the host does not know, so the transcript must show
    // that the functions were found.
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
}

}  // namespace
