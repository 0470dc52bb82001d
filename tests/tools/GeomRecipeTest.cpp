// A geometry recipe's collision mesh: "coll leaf N" keeps up to N faces in a
// node, so a figure of touching boxes (whose faces straddle every split)
// stays one node instead of splitting without end; a malformed statement is
// an error.
#include "datatool/Command.h"
#include "lib/GeomWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Two touching boxes, the second of the surface "Tanks".
void GeomRecipeBoxes(const TempDir& dir)
{
    std::ofstream obj(dir / "boxes.obj");
    obj << "mtllib boxes.mtl\nsurfaces boxes.txt\n";
    const float boxes[2][6] = {{-0.3f, 0.3f, 0.0f, 1.8f, -0.15f, 0.14f}, {-0.25f, 0.25f, 0.6f, 1.5f, 0.14f, 0.44f}};
    for (int b = 0; b < 2; ++b)
    {
        const float* e = boxes[b];
        obj << "usemtl " << (b ? "Tanks" : "Body") << "\n";
        for (int i = 0; i < 8; ++i)
            obj << "v " << e[(i == 1 || i == 2 || i == 5 || i == 6) ? 1 : 0] << " " << e[(i % 4) >= 2 ? 3 : 2] << " "
                << e[i >= 4 ? 5 : 4] << "\n";
        const int        n           = 8 * b;
        static const int faces[6][4] = {{5, 6, 7, 8}, {2, 1, 4, 3}, {6, 2, 3, 7},
                                        {1, 5, 8, 4}, {8, 7, 3, 4}, {1, 2, 6, 5}};
        for (const int* f : faces)
            obj << "f " << n + f[0] << " " << n + f[1] << " " << n + f[2] << " " << n + f[3] << "\n";
    }
    std::ofstream(dir / "boxes.mtl") << "newmtl Body\nnewmtl Tanks\n";
    std::ofstream(dir / "boxes.txt")
        << "*Material = \"Body\"\n{\n *m_t = 1\n}\n*Material = \"Tanks\"\n{\n *m_t = 1\n}\n";
}
} // namespace

TEST(GeomRecipe, CollLeafKeepsTouchingBoxesInOneNode)
{
    TempDir dir;
    GeomRecipeBoxes(dir);
    std::ofstream(dir / "boxes.geom.txt") << "obj boxes.obj\ncoll leaf 64\n";
    std::vector<u8> out;
    std::string     error;
    ASSERT_TRUE(TOOLS_GeometryFromRecipe(dir / "boxes.geom.txt", out, error)) << error;
    ASSERT_TRUE(TOOLS_WriteFile(dir / "boxes.geo", out.data(), out.size()));
    testing::internal::CaptureStdout();
    const int         dumped  = DatatoolRun({"coll", "dump", dir / "boxes.geo"});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(dumped, 0);
    EXPECT_NE(printed.find("24 faces"), std::string::npos) << printed;
    EXPECT_NE(printed.find(", 1 nodes"), std::string::npos) << printed;
    EXPECT_NE(printed.find("material 2: Tanks"), std::string::npos) << printed;

    for (const char* bad : {"coll leaf", "coll leaf 0", "coll leaves 8", "coll leaf x"})
    {
        SCOPED_TRACE(bad);
        std::ofstream(dir / "bad.geom.txt") << "obj boxes.obj\n" << bad << "\n";
        error.clear();
        EXPECT_FALSE(TOOLS_GeometryFromRecipe(dir / "bad.geom.txt", out, error));
        EXPECT_EQ(error, "line 2: expected coll or coll leaf N");
    }
}
