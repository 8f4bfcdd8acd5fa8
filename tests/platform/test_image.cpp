// CImage: the DIB row layout, and PNG files that read back with the same pixels.
#include <atlimage.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace {

CString Wide(const std::string& path) { return CString(KelvoUtf8ToUtf16(path).c_str()); }

TEST(Image, RowsAreAddressedFromTheTopInBothLayouts) {
    // The sign picks the layout: 1 gives a positive height and so a bottom-up bitmap, -1 a
    // negative height and so a top-down one, yet GetHeight reports 2 for both.
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "bottom-up" : "top-down");
        CImage image;
        ASSERT_TRUE(image.Create(3, 2 * sign, 32));
        EXPECT_FALSE(image.Create(3, 2, 32)) << "an image that holds a bitmap makes no second one";
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetHeight(), 2);
        // Three 32-bit pixels take 12 bytes, so the pitch is -12 bottom-up and 12 top-down; in
        // both cases adding the pitch to row 0 lands on row 1.
        EXPECT_EQ(image.GetPitch(), 12 * -sign) << "bottom-up images step up through memory";
        auto* top = static_cast<BYTE*>(image.GetBits());
        EXPECT_EQ(top, image.GetPixelAddress(0, 0));
        EXPECT_EQ(top + image.GetPitch(), image.GetPixelAddress(0, 1));
        // Destroy releases the bitmap, after which IsNull holds and GetBits gives null.
        image.Destroy();
        EXPECT_TRUE(image.IsNull());
        EXPECT_EQ(image.GetBits(), nullptr);
    }
}

TEST(Image, CreateRefusesSizesAndDepthsItCannotHold) {
    struct Case {
        const char* name;
        int width, height, bpp;
    } cases[] = {
        {"zero width", 0, 5, 32}, {"zero height", 5, 0, 32}, {"negative width", -5, 5, 32},
        {"too wide", 40000, 5, 32}, {"eight bits", 5, 5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        // Each refused case must also leave the object null, so a failed Create holds no partial
        // bitmap.
        EXPECT_FALSE(image.Create(c.width, c.height, c.bpp));
        EXPECT_TRUE(image.IsNull());
    }
}

TEST(Image, SaveWritesAnUprightPngWhateverTheExtension) {
    CImage image;
    ASSERT_TRUE(image.Create(4, 3, 32));  // bottom-up
    // Blue, green, red byte order: the top-left pixel red, the bottom-right one blue, the rest white.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* p = static_cast<BYTE*>(image.GetPixelAddress(x, y));
            // The whole image is made white first, so only the two corners set below differ.
            p[0] = p[1] = p[2] = 255;
        }
    auto* tl = static_cast<BYTE*>(image.GetPixelAddress(0, 0));
    // Bytes run blue, green, red, so 0, 0, 255 is red.
    tl[0] = 0, tl[1] = 0, tl[2] = 255;
    auto* br = static_cast<BYTE*>(image.GetPixelAddress(3, 2));
    br[0] = 255, br[1] = 0, br[2] = 0;

    const std::string dir = kelvotest::TempDir("image");
    const std::string path = dir + "/picture.bmp";
    // The name ends in .bmp, yet the file read back must hold PNG data.
    EXPECT_EQ(image.Save(Wide(path)), S_OK);
    const kelvotest::PngPicture png = kelvotest::ReadPng(path);
    ASSERT_TRUE(png.ok) << "PNG data under any extension";
    ASSERT_EQ(png.width, 4);
    ASSERT_EQ(png.height, 3);
    // At gives alpha, red, green, blue from the high byte down, so the red pixel at the top-left
    // reads 0xFFFF0000; the blue one at (3, 2) must sit in the bottom row, which shows the
    // bottom-up rows were written upright.
    EXPECT_EQ(png.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(png.At(3, 2), 0xFF0000FFu);
    EXPECT_EQ(png.At(1, 1), 0xFFFFFFFFu);
}

TEST(Image, AFileThatCannotBeWrittenFailsAndLeavesNothing) {
    CImage empty;
    const std::string dir = kelvotest::TempDir("image-fail");
    // A null image saves nothing: E_FAIL and no file.
    EXPECT_EQ(empty.Save(Wide(dir + "/empty.png")), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir + "/empty.png"));
    CImage image;
    ASSERT_TRUE(image.Create(2, 2, 24));
    // Save does not create the missing folder; it fails with E_FAIL.
    EXPECT_EQ(image.Save(Wide(dir + "/missing/folder.png")), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

}  // namespace
