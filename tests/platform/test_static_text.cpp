// The text of a dialog's static control: what a program puts there is what a person sees, so the
// transcript shows it, one line each time, and nothing for other controls or the template's texts.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/wndimpl.h"

namespace {

// Two controls: id 7 is the static whose text the cases set, and id 8 is an edit whose text must
// give no transcript line.
const KelvoResControl kControls[] = {
    {7, u"Static", WS_VISIBLE, 0, u"Segments:", 0, 0, 80, 10},
    {8, u"Edit", WS_VISIBLE | WS_TABSTOP, 0, u"", 0, 20, 80, 12},
};
// The dialog is titled "Counts" and holds the two controls above, so its control count is 2.
const KelvoResDialog kTemplate = {u"Counts", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 50, kControls, 2};

// The transcript lines of the category "dialog".
std::vector<std::string> DialogLines() {
    std::vector<std::string> lines;
    // An rfind at position 0 matches only at the start, so only lines that begin with "dialog: "
    // are kept, in transcript order.
    for (const std::string& line : camhost::TranscriptLines())
        if (line.rfind("dialog: ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(StaticText, WhatAProgramPutsInADialogsStaticShowsInTheTranscript) {
    camhost::ClearTranscript();
    // Template id 4242 is the number the transcript lines name the dialog by.
    HWND dialog = KelvoCreateDialog(nullptr, 4242, kTemplate, nullptr, nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{"dialog: opened dialog 4242 \"Counts\""}))
        << "the template's own texts are shown when the dialog opens";
    // This static has id 9 and no dialog around it, so setting its text must add no line.
    HWND loose = KelvoCreateWindow(u"Static", u"", WS_POPUP, 0, 9, nullptr, nullptr);
    const struct {
        const char* name;
        std::function<void()> set;
        std::vector<std::string> lines;
    } cases[] = {
        {"SetDlgItemText", [&] { SetDlgItemTextW(dialog, 7, u"Segments: 9"); },
         {"dialog: control 7 of dialog 4242 \"Counts\" shows \"Segments: 9\""}},
        {"the same text again", [&] { SetWindowTextW(GetDlgItem(dialog, 7), u"Segments: 9"); },
         {"dialog: control 7 of dialog 4242 \"Counts\" shows \"Segments: 9\""}},
        {"a text of two lines", [&] { SetDlgItemTextW(dialog, 7, u"Range\n\"0 <---> 12.5\""); },
         {"dialog: control 7 of dialog 4242 \"Counts\" shows \"Range\\n\\\"0 <---> 12.5\\\"\""}},
        {"an edit", [&] { SetDlgItemTextW(dialog, 8, u"typed"); }, {}},
        {"a static outside a dialog", [&] { SetWindowTextW(loose, u"alone"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the transcript before each case means each expectation covers only that case's
        // one set call.
        camhost::ClearTranscript();
        c.set();
        EXPECT_EQ(DialogLines(), c.lines);
    }
    DestroyWindow(loose);
    DestroyWindow(dialog);
    camhost::ClearTranscript();
}

}  // namespace
