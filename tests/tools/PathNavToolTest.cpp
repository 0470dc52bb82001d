/*
 * Turns small OBJ texts into path and navigation blocks, then checks fragments of the listing
 * PATHNAV_Dump prints from them, so writer and reader are tested as a pair.
 */
#include "lib/PathNavWriter.h"

#include <gtest/gtest.h>

TEST(PathNavTool, WritesBlocksTheEngineReadsBack)
{
    // Vertex indices count from 1 here and from 0 in the listings. The polyline ends on its first
    // vertex, which closes the path: three nodes, not four.
    const std::string obj = "o Yard\nv 0 0 0\nv 10 0 0\nv 10 0 10\nl 1 2 3 1\n";
    std::string       text, out, error;
    ASSERT_TRUE(PATHNAV_WritePaths(obj, 0.0f, text, error)) << error;
    ASSERT_TRUE(PATHNAV_Dump(text, out, error)) << error;
    EXPECT_NE(out.find("path \"Yard\" id 0 closed, 3 nodes, total 3\n"), std::string::npos) << out;
    // At speed 0 each leg takes one unit of time, so node 2 is reached at 2 and the closing leg
    // makes the total 3.
    EXPECT_NE(out.find("  node 2 at { 10, 0, 10 } arrive 2 depart 2"), std::string::npos) << out;

    // With a speed the times follow the lengths: 10 / 5 on the first leg.
    ASSERT_TRUE(PATHNAV_WritePaths("v 0 0 0\nv 10 0 0\nl 1 2\n", 5.0f, text, error)) << error;
    ASSERT_TRUE(PATHNAV_Dump(text, out, error));
    EXPECT_NE(out.find("open, 2 nodes, total 2\n"), std::string::npos) << out;

    ASSERT_TRUE(PATHNAV_WriteNav(obj, text, error)) << error;
    ASSERT_TRUE(PATHNAV_Dump(text, out, error));
    // Node 0 lists links 0 and 2 because the first edge leaves it and the closing edge returns to
    // it.
    EXPECT_NE(out.find("navdata 3 nodes, 3 links\n  node 0 at { 0, 0, 0 } links 0 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  link 2 type 0: 2 -> 0\n"), std::string::npos) << out;

    // Polylines under "Type<N>" give their edges that link type.
    ASSERT_TRUE(
        PATHNAV_WriteNav("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nl 1 2\no Type4\nl 2 3 4\ng Type10\nl 4 1\n", text, error))
        << error;
    ASSERT_TRUE(PATHNAV_Dump(text, out, error));
    EXPECT_NE(out.find("  link 0 type 0: 0 -> 1\n  link 1 type 4: 1 -> 2\n  link 2 type 4: 2 -> 3\n"
                       "  link 3 type 10: 3 -> 0\n"),
              std::string::npos)
        << out;
    // The type number must end the name, so a trailing letter fails the write.
    EXPECT_FALSE(PATHNAV_WriteNav("o Type4x\nv 0 0 0\nv 1 0 0\nl 1 2\n", text, error));

    // Indices that point at nothing are named.
    ASSERT_TRUE(PATHNAV_Dump("*NavData = 1\n{\n\t*N = 1\n\t{\n\t\t*Connections[1] = { 4 }\n\t}\n"
                             "\t*L = 1\n\t{\n\t\t*n_sn = 0\n\t\t*n_en = 9\n\t}\n}\n",
                             out, error));
    // Only link 0 and node 0 exist here; the dump still succeeds and marks the bad index.
    EXPECT_NE(out.find("links 4 (missing)"), std::string::npos) << out;
    EXPECT_NE(out.find("0 -> 9 (missing)"), std::string::npos) << out;

    // Refused: a line to vertex 7 when there is one vertex, then vertices with no line at all.
    EXPECT_FALSE(PATHNAV_WritePaths("v 0 0 0\nl 1 7\n", 0.0f, text, error));
    EXPECT_FALSE(PATHNAV_WritePaths("v 0 0 0\n", 0.0f, text, error));
}
