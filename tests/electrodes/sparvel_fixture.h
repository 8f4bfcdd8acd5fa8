// The electrode report driven like a user: small parts written per test, the command run through the
// simulated user, and two verbs of the tests' own: "peek <id>" notes a control's state, "erase <id>"
// deletes an entity while the dialog is open (as another command of the host would).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace sparveltest {

struct Level {
    int number;
    std::string name;
    bool visible = true;
};

// An arc that is a reference point unless flag or sub-kind say otherwise; the centre lies in the
// coordinates of its view.
struct RefPoint {
    int id;
    int level;
    double x, y, z;
    double angle = 0;  // start angle, radians
    int colour = 10;
    int view = 1;
    int flag = 1;
    int subKind = 5;
};

// A part file's text: the levels, the arcs, and further top-level fields ("planes": ...) as given.
std::string PartText(const std::vector<Level>& levels, const std::vector<RefPoint>& points,
                     const std::string& moreFields = "");

// A control's state as "peek" saw it.
struct Peek {
    std::string text;                // window text (UTF-8)
    std::vector<std::string> items;  // list and combo items
    std::vector<int> checks;         // check states of list items
    int selection = -1;              // selected item of a list or combo box
    int check = 0;                   // BM_GETCHECK of a button
    bool image = false;              // a button shows a bitmap
    bool enabled = false;
};
// What the peeks of the last run saw, in order.
const std::vector<Peek>& Peeks();

// The lines of a text file split at CR LF; a bare line feed fails the test.
std::vector<std::string> ReadLines(const std::string& path);
using kelvotest::ReadText;
using kelvotest::WriteText;

class SparvelTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs Sparvel.m_main with these user actions; answers its result.
    int Run(const std::vector<std::string>& actions);
    // Writes the part under this name into the test's folder and opens it; answers its path.
    std::string OpenPart(const std::string& text, const std::string& name = "part.kpart");
    // The test's own folder, where OpenPart writes.
    const std::string& Folder() const { return m_folder; }
    // The hidden backup file of the settings.
    static std::string BackupPath();
    // The settings block of the current part: false when the part has none.
    static bool PartBlock(std::string& bytes);
    static void SetPartBlock(const std::string& bytes);

    kelvotest::Library m_addin{kelvotest::AddinPath("Sparvel")};
    std::string m_folder;
};

}  // namespace sparveltest
