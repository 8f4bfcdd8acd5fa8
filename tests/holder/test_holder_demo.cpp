// The tool holder builder's part of the bundled demo: the holder in the library beside the sample
// parts, its stages in the transcript, and the preview picture.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "test_support.h"

namespace {

TEST(HolderDemo, TheSampleHolderGoesIntoTheLibraryBesideThePartsWithItsPreview) {
    std::string root;
    const std::string transcript = kelvotest::RunDemoCopy("holder-demo", &root);
    ASSERT_FALSE(transcript.empty());
    const std::string section = transcript.substr(transcript.find("holder.kpart"));
    // A coarser tolerance tried after the chaining draws fewer segments; back at 0.1, nine again.
    const std::string shows = "\"Tool holder\" shows \"Segments: ";
    const size_t coarse = section.find("user: type 18045 0.2");
    ASSERT_NE(coarse, std::string::npos) << section;
    EXPECT_LT(section.find(shows + "8\"", coarse), section.find("user: type 18045 0.1")) << section;
    EXPECT_NE(section.find(shows + "9\"", section.find("user: type 18045 0.1")), std::string::npos) << section;
    EXPECT_NE(section.find("host:   stage 1: diameters 44 and 63, height 13"), std::string::npos) << section;
    EXPECT_NE(section.find("host:   stage 9: diameters 24 and 24, height 20"), std::string::npos);
    EXPECT_NE(section.find("msgbox: \"The holder is saved in the tool library.\""), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((root + "/examples/parts/holders.tooldb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, units, (SELECT count(*) FROM holder_stages) FROM holders", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "Shrink fit 24");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "mm");
    EXPECT_EQ(sqlite3_column_int(s, 2), 9);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);

    const kelvotest::PngPicture preview = kelvotest::ReadPng(root + "/examples/parts/holder-preview.png");
    ASSERT_TRUE(preview.ok);
    EXPECT_EQ(preview.width, 156);
    EXPECT_EQ(preview.height, 210);
}

}  // namespace
