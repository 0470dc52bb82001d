// datatool image: a picture stored for the GS keeps its alpha on the GS's
// scale, read so by the engine, and its dump gives the picture's scale back.
#include "datatool/Command.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ImageCommand, AGsTextureStoresAlphaAsTheGsReadsItAndItsDumpGivesItBack)
{
    TempDir     dir;
    ImagePixels picture;
    picture.width  = 4;
    picture.height = 2;
    for (int i = 0; i < 8; ++i)
        picture.pixels.push_back(color(u8(30 * i), 90, 200, i < 4 ? 255 : 128));
    ASSERT_TRUE(IMG_WritePng(dir / "a.png", picture));

    testing::internal::CaptureStdout();
    const int made = DatatoolRun({"image", dir / "a.png", dir / "a.img", "--format", "P8_ABGR_8888", "--swizzle-clut"});
    const int dumped          = DatatoolRun({"image", "dump", dir / "a.img", dir / "back.png"});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(made, 0);
    ASSERT_EQ(dumped, 0);
    EXPECT_NE(printed.find("0 to 128"), std::string::npos) << printed;

    // What the engine reads: 128 opaque, a picture's 128 half of it.
    std::vector<unsigned char> stored;
    ASSERT_TRUE(TOOLS_ReadFile(dir / "a.img", stored));
    ImagePixels read;
    std::string error;
    ASSERT_TRUE(IMG_DecodeStored(stored, 0, read, error)) << error;
    ImagePixels back;
    ASSERT_TRUE(IMG_ReadPicture(dir / "back.png", back, error)) << error;
    ASSERT_EQ(back.pixels.size(), picture.pixels.size());
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        EXPECT_EQ(read.pixels[i].a, i < 4 ? 128 : 64) << i;
        EXPECT_EQ(read.pixels[i].r, picture.pixels[i].r) << i;
        EXPECT_LE(std::abs(back.pixels[i].a - picture.pixels[i].a), 1) << i;
    }
}
