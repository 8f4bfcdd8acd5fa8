// Shared set-up of the part database tests: a fresh part, or the electrode fixture part, per test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "camhost_db.h"
#include "part/part_db.h"
#include "part/part_file.h"
#include "test_support.h"

namespace parttest {

inline std::string FixturePath(const std::string& name) { return kelvotest::DataPath("parts/" + name); }

// Ids of the part's entities in list order.
inline std::vector<int> ListIds() {
    std::vector<int> ids;
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next) ids.push_back(n->eptr->id);
    return ids;
}

// Ids that get_ent yields from the start of the list.
inline std::vector<int> WalkIds(int mode, int kindMask) {
    std::vector<int> ids;
    DB_LIST_ENT* cursor = Cnc::Globals::Database::DbStart();
    DB_LIST_ENT* node = nullptr;
    ent e{};
    bool found = true;
    while (true) {
        get_ent(&cursor, &node, &e, mode, kindMask, &found);
        if (!found) break;
        ids.push_back(e.id);
    }
    return ids;
}

inline ent Line(double x1, double y1, double x2, double y2, int level = 1) {
    ent e{};
    e.kind = ENT_LINE;
    e.level = level;
    e.u.li.ep1 = {x1, y1, 0};
    e.u.li.ep2 = {x2, y2, 0};
    return e;
}

class NewPartTest : public testing::Test {
protected:
    void SetUp() override { camhost::NewPart(); }
    void TearDown() override { camhost::NewPart(); }
};

class ElectrodePartTest : public NewPartTest {
protected:
    void SetUp() override {
        NewPartTest::SetUp();
        const camhost::PartFileResult r = camhost::LoadPartFile(FixturePath("electrodes.kpart"));
        ASSERT_TRUE(r) << r.description;
    }
};

}  // namespace parttest
