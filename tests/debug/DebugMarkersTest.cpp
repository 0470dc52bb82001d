/*
 * Checks how long debug markers live and which line segments they are drawn with. The first test
 * hands markers to the list and advances its clock with Update, reading m_Markers after each step.
 * The second builds markers directly, without a list, and reads the point pairs that Lines puts
 * out, so lifetime and shape are tested apart.
 */
#include "debug/DebugMarkers.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(DebugMarkers, AMarkerLastsFromAddingUntilStartPlusDuration)
{
    // start 1, duration 0: drawn for one second.
    CDebugMarkers markers;
    markers.Add(CDebugMarker(CDebugMarker::KIND_SPHERE, vector3(2, 2, 2), vector3(0, 0, 0), 1.0f, 0.0f));
    markers.Add(CDebugMarker(CDebugMarker::KIND_LINE, vector3(1, 0, 0), vector3(0, 0, 0), 0.0f, 3.0f));
    markers.Update(0.5f);
    EXPECT_EQ(markers.m_Markers.size(), 2u);
    markers.Update(0.5f);
    ASSERT_EQ(markers.m_Markers.size(), 1u);
    EXPECT_EQ(markers.m_Markers[0].m_Kind, CDebugMarker::KIND_LINE);
    // Three seconds have now passed, the line's 0 + 3, and it goes at the exact end, as the sphere
    // did at 1 + 0. Steps of 0.5 and 2 add up without rounding error.
    markers.Update(2.0f);
    EXPECT_TRUE(markers.m_Markers.empty());
}

TEST(DebugMarkers, ShapesAreWireframesOfTheirExtent)
{
    const vector3 at(10, 20, 30);
    const auto    lines = [&](CDebugMarker::KindType kind, const vector3& extent)
    {
        std::vector<vector3> out;
        CDebugMarker(kind, extent, at, 0.0f, 1.0f).Lines(out);
        return out;
    };

    const std::vector<vector3> line = lines(CDebugMarker::KIND_LINE, vector3(1, 2, 3));
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].x, 11.0f);
    EXPECT_EQ(line[1].z, 33.0f);

    // Three circles of 12 segments, every point on the sphere.
    const std::vector<vector3> sphere = lines(CDebugMarker::KIND_SPHERE, vector3(2, 2, 2));
    ASSERT_EQ(sphere.size(), 3u * 12u * 2u);
    for (const vector3& p : sphere)
        EXPECT_NEAR(std::sqrt((p.x - 10) * (p.x - 10) + (p.y - 20) * (p.y - 20) + (p.z - 30) * (p.z - 30)), 2.0f,
                    1e-3f);

    // Extent (2r, h, 2r): two rings of radius r, from the base up to h.
    const std::vector<vector3> cylinder = lines(CDebugMarker::KIND_CYLINDER, vector3(4, 5, 4));
    ASSERT_EQ(cylinder.size(), 3u * 12u * 2u);
    for (const vector3& p : cylinder)
    {
        EXPECT_NEAR(std::sqrt((p.x - 10) * (p.x - 10) + (p.z - 30) * (p.z - 30)), 2.0f, 1e-3f);
        EXPECT_TRUE(p.y == 20.0f || p.y == 25.0f) << p.y;
    }

    // A kind that has no shape gives no points at all.
    EXPECT_TRUE(lines(CDebugMarker::KindType(7), vector3(1, 1, 1)).empty());
}
