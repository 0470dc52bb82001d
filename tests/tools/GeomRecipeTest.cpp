// A geometry recipe's collision mesh: "coll leaf N" keeps up to N faces in a
// node; at the default leaf size a figure of touching boxes (whose faces
// meet along edges no split separates) still builds a small tree, and a tree
// that would outgrow its budget is an error, not an abort; a malformed
// statement is an error.
#include "datatool/Command.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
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
// Loads a geometry file's collision mesh and prints it as "coll dump" does.
std::string GeomRecipeCollDump(const std::string& geo)
{
    testing::internal::CaptureStdout();
    const int         dumped  = DatatoolRun({"coll", "dump", geo});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dumped, 0) << printed;
    return printed;
}

// The node count "coll dump" prints ("..., N nodes").
long GeomRecipeDumpedNodes(const std::string& printed)
{
    const size_t at = printed.find(" nodes");
    if (at == std::string::npos)
        return -1;
    const size_t from = printed.rfind(' ', at - 1);
    return std::stol(printed.substr(from + 1, at - from - 1));
}

// A 3 x 3 x 3 stack of touching cubes little larger than the tree's margin:
// its faces meet everywhere, so that splitting at the default leaf size went
// on at every level.
std::string GeomRecipeCubeStack()
{
    std::ostringstream obj;
    const float        s = 0.15f;
    int                n = 0;
    for (int c = 0; c < 27; c++, n += 8)
    {
        for (int v = 0; v < 8; v++)
            obj << "v " << s * float(c % 3 + (v & 1)) << " " << s * float(c / 3 % 3 + (v >> 1 & 1)) << " "
                << s * float(c / 9 + (v >> 2 & 1)) << "\n";
        static const int faces[6][4] = {{1, 2, 4, 3}, {5, 7, 8, 6}, {1, 5, 6, 2},
                                        {3, 4, 8, 7}, {1, 3, 7, 5}, {2, 6, 8, 4}};
        for (const int* f : faces)
            obj << "f " << n + f[0] << " " << n + f[1] << " " << n + f[2] << " " << n + f[3] << "\n";
    }
    return obj.str();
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

TEST(GeomRecipe, CollOfTouchingBoxesAtTheDefaultLeafIsSmall)
{
    TempDir dir;
    GeomRecipeBoxes(dir);
    std::ofstream(dir / "boxes.geom.txt") << "obj boxes.obj\ncoll\n";
    std::vector<u8> out;
    std::string     error;
    ASSERT_TRUE(TOOLS_GeometryFromRecipe(dir / "boxes.geom.txt", out, error)) << error;
    // Splitting down to the last level, eight copies of the faces at every
    // corner and edge, made megabytes of these 24 faces.
    EXPECT_LT(out.size(), 64u * 1024u);
    ASSERT_TRUE(TOOLS_WriteFile(dir / "boxes.geo", out.data(), out.size()));
    const std::string printed = GeomRecipeCollDump(dir / "boxes.geo");
    EXPECT_NE(printed.find("24 faces"), std::string::npos) << printed;
    const long nodes = GeomRecipeDumpedNodes(printed);
    EXPECT_GT(nodes, 1) << printed; // still split where a split separates faces
    EXPECT_LT(nodes, 1000) << printed;
}

TEST(GeomRecipe, CollOutgrowingItsBudgetIsAnError)
{
    TOOLS_CollMesh mesh;
    std::string    error;
    ASSERT_TRUE(TOOLS_ParseObj(GeomRecipeCubeStack(), "", mesh, error)) << error;
    ASSERT_EQ(mesh.faces.size(), 324u);
    // It ran out of address space; it builds a small tree now.
    TOOLS_CollOptions options;
    std::vector<u8>   out;
    ASSERT_TRUE(TOOLS_WriteCollGeometry(mesh, options, out, error)) << error;
    EXPECT_LT(out.size(), 64u * 1024u);

    // A tree past its budget is an error, found before it is all built.
    TOOLS_IffNode coll;
    for (int leaf : {8, 1})
    {
        SCOPED_TRACE(leaf);
        options.leafFaces = leaf;
        options.maxBytes  = 16 * 1024;
        error.clear();
        EXPECT_FALSE(TOOLS_BuildColl(mesh, options, coll, error));
        EXPECT_NE(error.find("the octree needs more than 16384 bytes (at depth "), std::string::npos) << error;
        EXPECT_NE(error.find("raise the leaf size or lower the depth"), std::string::npos) << error;
    }

    for (int depth : {-1, 11})
    {
        options          = TOOLS_CollOptions();
        options.maxDepth = depth;
        EXPECT_FALSE(TOOLS_BuildColl(mesh, options, coll, error)) << depth;
        EXPECT_EQ(error, "the octree's depth is 0 to 10");
    }
}

// A recipe's "mtllib" dresses the OBJ's faces in its own library: each face
// keeps the material of its name (the order of the two libraries differs),
// the OBJ's own textures are not written, and a material the recipe's
// library lacks is an error.
TEST(GeomRecipe, RecipeMaterialLibraryReplacesTheObjs)
{
    TempDir dir;
    GeomRecipeBoxes(dir);
    std::ofstream(dir / "boxes.mtl") << "newmtl Body\nmap_Kd Plain.bmp\nnewmtl Tanks\nmap_Kd Plain.bmp\n";
    std::ofstream(dir / "guard.mtl") << "newmtl Tanks\nmap_Kd Steel.bmp\nnewmtl Body\nmap_Kd Green.bmp\n";
    std::ofstream(dir / "guard.geom.txt") << "mtllib guard.mtl\nobj boxes.obj\n";
    std::vector<u8> out;
    std::string     error;
    ASSERT_TRUE(TOOLS_GeometryFromRecipe(dir / "guard.geom.txt", out, error)) << error;
    const std::string bytes(out.begin(), out.end());
    EXPECT_NE(bytes.find("Green.bmp"), std::string::npos);
    EXPECT_NE(bytes.find("Steel.bmp"), std::string::npos);
    EXPECT_EQ(bytes.find("Plain.bmp"), std::string::npos);
    ASSERT_TRUE(TOOLS_WriteFile(dir / "guard.geo", out.data(), out.size()));
    testing::internal::CaptureStdout();
    const int         dumped  = DatatoolRun({"geom", "dump", dir / "guard.geo"});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(dumped, 0) << printed;
    EXPECT_NE(printed.find("material 0: Tanks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("material 1: Body"), std::string::npos) << printed;

    std::ofstream(dir / "short.mtl") << "newmtl Body\nmap_Kd Green.bmp\n";
    std::ofstream(dir / "short.geom.txt") << "mtllib short.mtl\nobj boxes.obj\n";
    EXPECT_FALSE(TOOLS_GeometryFromRecipe(dir / "short.geom.txt", out, error));
    EXPECT_EQ(error, "boxes.obj: no material Tanks in the recipe's material library");
}
