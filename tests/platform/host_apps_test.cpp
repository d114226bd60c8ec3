// Applications on the stand-in host: loading, registration in order, dispatch by export name,
// a missing export failing only when called, LISP calls with node-chain arguments and results.
#include "host_fixture.h"

TEST_F(HostTest, RegistersInOrderAndDispatchesByExportName) {
    LoadToy();
    std::vector<std::string> names = Host::Registrations();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "C:TOY toy_command");
    EXPECT_EQ(names[1], "C:TOYMISSING toy_not_there");  // registered although the export is absent
    EXPECT_EQ(names[2], "TOY_TYPES toy_types");
    Host::Feed({"toy"});  // typed commands compare without regard to case
    Host::RunUntilIdle();
    EXPECT_TRUE(Contains(Host::Transcript(), "Command: toy\ntoy ran"));
}

TEST_F(HostTest, MissingExportFailsWhenCalled) {
    LoadToy();
    Host::Feed({"TOYMISSING", "UNHEARD"});
    Host::RunUntilIdle();
    EXPECT_TRUE(Contains(Host::Transcript(), "; unknown function"));
    EXPECT_TRUE(HasRecord("status", "TOYMISSING -5001"));
    EXPECT_TRUE(Contains(Host::Transcript(), "Unknown command \"UNHEARD\""));
}

TEST_F(HostTest, LispArgumentsArriveAsNodeChain) {
    LoadToy();
    EXPECT_EQ(Host::Call("(toy_types 1 70000 2.5 \"s\" '(1 2) '(1 2 3) '(1 \"a\") nil T '(\"k\" . 4))"),
              "(5003 5010 5001 5005 5002 5009 5016 5003 5005 5017 5019 5021 5016 5005 5018 5003 5017)");
}

TEST_F(HostTest, RetlistResultPrintsInLispForm) {
    LoadToy();
    const std::string expected = "(1 2.5 \"A\" (1.0 2.0 3.0) (\"X\" . 1))";
    EXPECT_EQ(Host::Call("(toy_list)"), expected);
    EXPECT_TRUE(Contains(Host::Transcript(), "\n" + expected));
    EXPECT_EQ(Host::Call("(toy_invoke)"), expected);  // the same function through hst_invoke
    EXPECT_EQ(Host::Call("(setq r (toy_list)) (car (cdr r))"), "2.5");
}

TEST_F(HostTest, UnknownLispFunctionAndBadSyntax) {
    EXPECT_EQ(Host::Call("(no_such_fn 1)"), "nil");
    EXPECT_TRUE(HasRecord("lisp error", "no function definition: NO_SUCH_FN"));
    EXPECT_EQ(Host::Call("(list 1 \"a\\\"b\\n\")"), "(1 \"a\\\"b\\n\")");
    Host::Call("(list 1");
    EXPECT_TRUE(HasRecord("lisp error", "missing )"));
}

TEST_F(HostTest, ExitCanBeReplacedAndRestored) {
    LoadToy();
    EXPECT_EQ(hst_delcmd("EXIT"), RTNORM);
    Host::Feed({"EXIT", "TOY"});
    Host::RunUntilIdle();  // EXIT is deleted: unknown, and the commands go on
    EXPECT_TRUE(Contains(Host::Transcript(), "Unknown command \"EXIT\""));
    EXPECT_TRUE(Contains(Host::Transcript(), "toy ran"));
    EXPECT_EQ(hst_actcmd("EXIT"), RTNORM);
    Host::Feed({"EXIT", "TOY"});
    Host::RunUntilIdle();
    EXPECT_EQ(Host::RecordsOf("exit").size(), 1u);
    EXPECT_EQ(Host::Transcript().find("toy ran"), Host::Transcript().rfind("toy ran"));  // stopped at EXIT
}

TEST_F(HostTest, ExitOfApplicationsOnUnloadAndLoadFailures) {
    LoadToy();
    EXPECT_EQ(Host::LoadApplication(HX_TOYAPP), RTERROR);  // already loaded
    EXPECT_EQ(Host::LoadApplication("no_such_application"), RTERROR);
    EXPECT_EQ(hst_register("C:LOOSE", "x"), RTERROR);  // no application is current
    Host::UnloadApplications();
    EXPECT_TRUE(Contains(Host::Transcript(), "toy exit"));
    EXPECT_TRUE(Host::Registrations().empty());
}
