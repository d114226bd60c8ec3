// The Windows user-interface calls: message boxes answered from the queue or by the default
// button of their style, help calls, beeps and cursor changes recorded.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "host/winui.h"

namespace {

TEST(WinUi, MessageBoxAnswersAndShowsTextAndCaption) {
    dialogtest::ResetHost();
    struct Case {
        unsigned style;
        // With nothing queued, the answer is the style's default button: the first one, or the
        // second with MB_DEFBUTTON2, which turns the yes/no box from IDYES to IDNO.
        int answer;
    } const defaults[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
    };
    for (const Case& c : defaults) EXPECT_EQ(MessageBoxA(nullptr, "Proceed?", "Check", c.style), c.answer);
    // A null caption is shown and recorded as "Error". Style 16 is MB_ICONERROR with a plain OK
    // button.
    EXPECT_EQ(MessageBoxA(nullptr, "Error: Unable to locate message file.", nullptr, 16), IDOK);
    std::string transcript = dialogtest::TranscriptText();
    EXPECT_NE(transcript.find("[Error] Error: Unable to locate message file."), std::string::npos);
    EXPECT_TRUE(dialogtest::HasRecord(
        "msgbox", "\"Error: Unable to locate message file.\" caption \"Error\" style 16 answer OK"));
    // The queued answer goes before the default, which would be IDYES for this style.
    dialogtest::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "DXFIN", MB_YESNO), IDNO);
    EXPECT_NE(dialogtest::TranscriptText().find("[DXFIN] Overwrite? -> NO"), std::string::npos);
}

TEST(WinUi, HelpBeepsAndCursorsAreRecorded) {
    dialogtest::ResetHost();
    const char* topic = "Display TIN";
    // With HELP_KEY, 257 in the record, the last argument is the address of the topic text passed
    // as an integer.
    EXPECT_EQ(WinHelpA(GetForegroundWindow(), "om.HLP", HELP_KEY, reinterpret_cast<unsigned long>(topic)), 1);
    EXPECT_NE(GetForegroundWindow(), nullptr);
    EXPECT_TRUE(dialogtest::HasRecord("help", "om.HLP command 257 key Display TIN"));
    MessageBeep(0);
    MessageBeep(0);
    // Equal beeps are gathered into one record with a count.
    EXPECT_TRUE(dialogtest::HasRecord("beep", "type 0 count 2"));
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    // SetCursor returns the cursor it replaces, which the caller keeps to restore later.
    HCURSOR before = SetCursor(wait);
    EXPECT_NE(before, wait);
    EXPECT_EQ(SetCursor(before), wait);  // restoring gives back the wait cursor
    EXPECT_TRUE(dialogtest::HasRecord("cursor", "set wait previous arrow"));
    EXPECT_TRUE(dialogtest::HasRecord("cursor", "set arrow previous wait"));
    dialogtest::ResetHost();
    // The wait cursor is set neither here nor left over: the restored arrow is the previous
    // cursor, with the same handle as before the reset.
    EXPECT_EQ(SetCursor(nullptr), before);  // a reset shows the arrow again
}

}  // namespace
