// The modeless dialog loop and the Enter rule, driven by the simulated user through a test add-in.
#include <gtest/gtest.h>

#include "app/host_app.h"
#include "test_support.h"
#include "win/bitmap.h"
#include "win/wndimpl.h"

using kelvotest::Library;

namespace {

// Signature of a command entry that takes one opaque pointer: `Run` always passes null, while
// `RunTrying` is called directly with the address of a trouble code.
typedef int (*CommandFn)(void*);
typedef int (*CountFn)();

// Each test loads TestAddin once through `m_addin`, and `SetUp` stops the test with the loader's
// reason if the load failed. `Run`, `Count` and `FirstText` look up their export by name on every
// call and call it at once.
class ModelessLoop : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_addin) << KelvoLastLoadError(); }
    int Run(const char* entry) { return m_addin.Proc<CommandFn>(entry)(nullptr); }
    int Count(const char* name) { return m_addin.Proc<CountFn>(name)(); }
    CString FirstText() { return m_addin.Proc<LPCWSTR (*)()>("TestFirstText")(); }
    Library m_addin{kelvotest::TestAddinPath("TestAddin")};
};

// One run of an entry with its queued user actions. `result` is what the entry returns (1 in the
// cases ending on OK, 2 otherwise), and the three counts are the add-in's OK steps, Cancel steps
// and other handled events.
struct LoopCase {
    const char* name;
    const char* entry;
    std::vector<std::string> actions;
    int result;
    int okSteps;
    int cancelSteps;
    int otherEvents;
    const char* transcript;  // a line that must appear, or nullptr
};

// For every case, the run must also leave the session with no actions, no top-level window open,
// and "closed dialog 100" in the transcript, including the cases whose queue is empty from the
// start.
TEST_F(ModelessLoop, CasesOfTheLoop) {
    const LoopCase cases[] = {
        {"enter in an edit moves the focus and the dialog stays", "m_main",
         {"type 1001 abc", "key enter", "type 1002 next"}, 2, 0, 0, 0, "no user action left: the event wait ends"},
        {"a click on OK runs the OK steps", "m_main", {"type 1001 \"a b\"", "click 1"}, 1, 1, 0, 0, nullptr},
        {"enter with the focus on OK runs the OK steps", "m_main", {"focus 1", "key enter"}, 1, 1, 0, 0, nullptr},
        {"tab from the last edit reaches OK, then enter", "m_main",
         {"focus 1002", "key tab", "key tab", "key tab", "key enter"}, 1, 1, 0, 0, nullptr},
        {"escape runs cancel", "m_main", {"key escape"}, 2, 0, 1, 0, nullptr},
        {"the Cancel button runs cancel", "m_main", {"click 2"}, 2, 0, 1, 0, nullptr},
        {"a 0x200 event with code 3 keeps the loop waiting", "m_main", {"event 0x200 3", "click 2"}, 2, 0, 1, 1,
         nullptr},
        {"a failed event call ends the wait without OK or Cancel steps", "m_main", {}, 2, 0, 0, 0,
         "no user action left"},
        {"waiting on after a failed event call until the host closes the dialog", "RunWaiting", {}, 2, 0, 1, 0,
         "no user action left: closing dialog 100"},
        {"a 0x8000 event reaches the loop's own handling", "RunWaiting", {"event 0x8000 54", "click 1"}, 1, 1, 0, 1,
         nullptr},
        {"an event of a kind not asked for is passed over", "m_main", {"event 0x8000 54", "click 1"}, 1, 1, 0, 0,
         "event not asked for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the transcript first means `TranscriptHas` below only sees lines written by
        // this case's run.
        camhost::ClearTranscript();
        kelvotest::Queue(c.actions);
        EXPECT_EQ(Run(c.entry), c.result);
        EXPECT_EQ(Count("TestOkSteps"), c.okSteps);
        EXPECT_EQ(Count("TestCancelSteps"), c.cancelSteps);
        EXPECT_EQ(Count("TestOtherEvents"), c.otherEvents);
        if (c.transcript) {
            EXPECT_TRUE(kelvotest::TranscriptHas(c.transcript)) << kelvotest::TranscriptText();
        }
        EXPECT_TRUE(camhost::Session::Current().Empty());
        EXPECT_TRUE(KelvoTopLevelWindows().empty());
        EXPECT_TRUE(kelvotest::TranscriptHas("closed dialog 100")) << kelvotest::TranscriptText();
    }
}

// The trouble code 3 makes button 1004 post thread message 0x8001 carrying the OK value. The run
// must ignore it and return 1 only after the later click on OK, so the first edit shows "later",
// the text typed after that message.
TEST_F(ModelessLoop, OnlyTheDialogsCloseMessageEndsTheWait) {
    // A thread message of another kind carrying the OK value is passed over; the run goes on.
    int trouble = 3;
    kelvotest::Queue({"click 1004", "type 1001 later", "click 1"});
    EXPECT_EQ(m_addin.Proc<CommandFn>("RunTrying")(&trouble), 1);
    EXPECT_EQ(FirstText(), CString(u"later"));
    EXPECT_TRUE(kelvotest::TranscriptHas("thread message 0x8001 passed over")) << kelvotest::TranscriptText();
    EXPECT_TRUE(camhost::Session::Current().Empty());
}

// Each trouble code makes a different handler throw. The run must show that error's own text in a
// message box, and after "answer ok" the dialog must still take typing and end on OK with one OK
// step.
TEST_F(ModelessLoop, ExceptionOutOfAHandlerIsReportedWithItsOwnMessageAndTheLoopGoesOn) {
    const struct {
        const char* name;
        int trouble;
        std::vector<std::string> actions;
        const char* box;
    } cases[] = {
        {"a cut file read in OnInitDialog", 1, {"answer ok", "type 1001 after", "click 1"},
         "\"An unexpected end of file was found while reading cut.cfg.\""},
        {"a file error in a button handler", 2, {"click 1004", "answer ok", "type 1001 after", "click 1"},
         "\"Access to locked.cfg was denied.\""},
        {"memory in a button handler", 4, {"click 1004", "answer ok", "type 1001 after", "click 1"},
         "\"Out of memory.\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camhost::ClearTranscript();
        kelvotest::Queue(c.actions);
        int trouble = c.trouble;
        EXPECT_EQ(m_addin.Proc<CommandFn>("RunTrying")(&trouble), 1);
        EXPECT_TRUE(kelvotest::TranscriptHas(c.box)) << kelvotest::TranscriptText();
        EXPECT_EQ(FirstText(), CString(u"after"));
        EXPECT_EQ(Count("TestOkSteps"), 1);
        EXPECT_TRUE(camhost::Session::Current().Empty());
    }
}

// No action is queued: with no dialog created, the run must return 2 at once, without reaching the
// empty-queue wait and without running any step.
TEST_F(ModelessLoop, DialogThatCannotBeCreatedEndsTheRunAtOnce) {
    // Even the loop that waits on after a failed event call: no window could ever post a close value.
    camhost::ClearTranscript();
    EXPECT_EQ(Run("RunWithoutTemplate"), 2);
    EXPECT_TRUE(kelvotest::TranscriptHas("dialog: template 999 not found: no dialog")) << kelvotest::TranscriptText();
    EXPECT_FALSE(kelvotest::TranscriptHas("no user action left")) << kelvotest::TranscriptText();
    EXPECT_EQ(Count("TestOkSteps") + Count("TestCancelSteps") + Count("TestOtherEvents"), 0);
}

// The first Enter in edit 1001 must not run the OK steps. The single OK step, run by the click,
// reads the edit as it is then, so it sees "second", not "first".
TEST_F(ModelessLoop, OkStepsSeeTheTypedTextAndEnterInAnEditDoesNot) {
    kelvotest::Queue({"type 1001 first", "key enter", "type 1001 second", "click 1"});
    EXPECT_EQ(Run("m_main"), 1);
    EXPECT_EQ(Count("TestOkSteps"), 1);
    EXPECT_EQ(FirstText(), CString(u"second"));
}

// While the entry runs, the resource handle must be the add-in's resource library, and afterwards
// the host's again. The 2x2 bitmap comes from that library, and the test deletes the handle it
// received.
TEST_F(ModelessLoop, DialogComesFromTheResourceLibraryWithItsButtonImage) {
    HINSTANCE host = AfxGetResourceHandle();
    kelvotest::Queue({"click 2"});
    Run("m_main");
    EXPECT_EQ(m_addin.Proc<HINSTANCE (*)()>("TestHandleDuringRun")(), m_addin.Proc<HINSTANCE (*)()>("TestResourceHandle")());
    EXPECT_EQ(AfxGetResourceHandle(), host);
    EXPECT_TRUE(kelvotest::TranscriptHas("opened dialog 100 \"Test dialog\""));
    HBITMAP image = m_addin.Proc<HBITMAP (*)()>("TestImage")();
    ASSERT_NE(image, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectW(image, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(image);
}

}  // namespace
