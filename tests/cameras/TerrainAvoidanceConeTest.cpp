// The terrain avoidance cone: the ring of base points, the side casts
// against a wall, and the hint the free-follow behaviour takes from it.
#include "CameraTestSupport.h"

#include <cmath>

TEST(TerrainAvoidanceCone, RingOfBasePoints)
{
    CTerrainAvoidanceCone cone;
    cone.m_Apex       = vector3(0, 1, 0);
    cone.m_BaseCentre = vector3(0, 1, 10);
    cone.SetParameters(2.0f, 1, 5, 0);
    cone.GenerateLocalBasePoints();
    // Aligned: the first point above a horizontal axis.
    ExpectNear(cone.m_BasePoints[0], vector3(0, 2, 0));
    vector3 sum(0, 0, 0);
    for (int i = 0; i < 5; i++)
    {
        EXPECT_NEAR(cone.m_BasePoints[i].Length(), 2.0f, 1e-5f);
        EXPECT_NEAR(cone.m_BasePoints[i].z, 0.0f, 1e-5f);
        sum += cone.m_BasePoints[i];
    }
    ExpectNear(sum, vector3(0, 0, 0));
    // Not aligned: turned by half a step, 36 degrees for 5 points.
    cone.m_AlignedStart = 0;
    cone.GenerateLocalBasePoints();
    EXPECT_NEAR(std::acos(cone.m_BasePoints[0].Dot(vector3(0, 2, 0)) / 4.0f), 36.0f * X_PI / 180.0f, 1e-4f);
    // An axis straight up takes w = (1, 0, 0).
    cone.m_AlignedStart = 1;
    cone.m_Apex         = vector3(0, 11, 0.05f);
    cone.m_BaseCentre   = vector3(0, 1, 0);
    cone.GenerateLocalBasePoints();
    const vector3 a = (cone.m_Apex - cone.m_BaseCentre) * (1.0f / (cone.m_Apex - cone.m_BaseCentre).Length());
    vector3       r = vector3(1, 0, 0).Cross(a);
    ExpectNear(cone.m_BasePoints[0], r * (2.0f / r.Length()));
}

// The wall at x = 2 ends at z = -5: lines from the apex at x = 0 to base
// points at x = 4 meet it halfway where they pass z > -5.
TEST(TerrainAvoidanceCone, WallBlocksOneSideAtHalfLength)
{
    CameraWorld world;
    world.UseWorld("Wall");
    CTerrainAvoidanceCone cone;
    cone.m_pLevel     = &world.level;
    cone.m_Apex       = vector3(0, 2.5f, -5.3f);
    cone.m_BaseCentre = vector3(4, 2.5f, -5.3f);
    cone.SetParameters(1.0f, 1, 5, 0);
    vector3 out;
    EXPECT_EQ(cone.GetAverageBasePoint(out), CTerrainAvoidanceCone::SOME_CLEAR);
    vector3 expected = cone.m_BaseCentre;
    int     blocked  = 0;
    for (int i = 0; i < 5; i++)
    {
        const vector3 off = cone.m_BasePoints[i] - cone.m_BaseCentre;
        if (-5.3f + off.z * 0.5f > -5.0f)
        {
            expected += off * (0.5f - 1.0f);
            blocked++;
        }
    }
    EXPECT_GE(blocked, 1);
    ExpectNear(out, expected, 5e-3f); // the contact stops within the collision skin

    // Every line through the wall: none clear.
    cone.m_Apex       = vector3(0, 2.5f, 0);
    cone.m_BaseCentre = vector3(4, 2.5f, 0);
    EXPECT_EQ(cone.GetAverageBasePoint(out), CTerrainAvoidanceCone::NONE_CLEAR);
    cone.SetNumberOfBasePoints(0);
    EXPECT_EQ(cone.GetAverageBasePoint(out), CTerrainAvoidanceCone::NONE_CLEAR);
}

TEST(TerrainAvoidanceCone, HintFromTheFreeFollow)
{
    CameraWorld world;
    world.UseWorld("Wall");
    world.AddFocus(vector3(0, 2.5f, 0));
    world.AddCamera(vector3(-4, 2.5f, 0));
    world.camera->SetFocusActor(world.focus, 0);
    world.AddFreeFollow();
    CFreeFollowCameraBehavior& b = *world.follow;

    // Nothing in the way: (nearly) zero.
    vector3 hint;
    EXPECT_TRUE(b.CalculateTerrainAvoidanceHintVector(hint, vector3(-4, 2.5f, 0), CameraWorld::dt));
    ExpectNear(hint, vector3(0, 0, 0), 1e-5f);
    EXPECT_FLOAT_EQ(b.m_Cone.m_BaseRadius, 0.85f);

    // Every line through the wall: no hint.
    EXPECT_FALSE(b.CalculateTerrainAvoidanceHintVector(hint, vector3(4, 2.5f, 0), CameraWorld::dt));
    ExpectNear(hint, vector3(0, 0, 0));

    // At 3 units a second the cone widens.
    world.focus->m_pPhysics->m_Velocity = vector3(3, 0, 0);
    EXPECT_NEAR(b.TAConeBaseRadius(), 1.175f, 1e-6f);
    b.CalculateTerrainAvoidanceHintVector(hint, vector3(-4, 2.5f, 0), CameraWorld::dt);
    EXPECT_NEAR(b.m_Cone.m_ApexRadius, 0.41125f, 1e-6f);
}
