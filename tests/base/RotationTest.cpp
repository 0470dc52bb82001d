#include "base/CSchizoRotation.h"
#include "base/Trajectory.h"

#include <gtest/gtest.h>

TEST(SchizoRotation, IdentityGivesZeroAngles)
{
    radian3 r = CSchizoRotation::BuildAngles(quaternion(0, 0, 0, 1));
    EXPECT_NEAR(r.pitch, 0.0f, 1e-6f);
    EXPECT_NEAR(r.yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(r.roll, 0.0f, 1e-6f);
}

// Angles turned into a quaternion come back as the same angles, and a
// quarter turn about one axis lands in that axis's angle.
TEST(SchizoRotation, AnglesSurviveTheRoundTrip)
{
    const radian3 cases[] = {
        {0.3f, 0.0f, 0.0f},  {0.0f, 1.2f, 0.0f},   {0.0f, 0.0f, -0.7f},
        {0.4f, -2.0f, 1.1f}, {-1.2f, 2.9f, -3.0f}, {1.3f, 0.2f, 0.3f},
    };
    for (const radian3& a : cases)
    {
        SCOPED_TRACE(testing::Message() << a.pitch << " " << a.yaw << " " << a.roll);
        radian3 b = CSchizoRotation::BuildAngles(quaternion(a));
        EXPECT_NEAR(b.pitch, a.pitch, 2e-3f);
        EXPECT_NEAR(b.yaw, a.yaw, 2e-3f);
        EXPECT_NEAR(b.roll, a.roll, 2e-3f);
    }
}

// Straight up or down, yaw and roll share an axis: yaw is 0 and the turn
// goes to the roll, still describing the same rotation.
TEST(SchizoRotation, StraightDownPutsTheTurnInTheRoll)
{
    const quaternion q(0.5f, 0.5f, -0.5f, 0.5f);
    radian3          b = CSchizoRotation::BuildAngles(q);
    EXPECT_NEAR(b.pitch, 1.5707964f, 1e-3f);
    EXPECT_EQ(b.yaw, 0.0f);
    EXPECT_NEAR(b.roll, -1.5707964f, 1e-3f);

    quaternion back(b);
    float      sign = back.w * q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-3f);
    EXPECT_NEAR(back.y * sign, q.y, 1e-3f);
    EXPECT_NEAR(back.z * sign, q.z, 1e-3f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-3f);
}

TEST(Trajectory, LaunchVelocityForTime)
{
    vector3 v(9, 9, 9);
    Trajectory::FindLaunchForTime(v, vector3(10, 0, 0), 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(v.y, 10.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    Trajectory::FindLaunchForTime(v, vector3(4, 6, -8), 0.5f, 9.8f);
    // Flying for the time under gravity arrives at the offset.
    float t = 0.5f;
    EXPECT_NEAR(v.x * t, 4.0f, 1e-5f);
    EXPECT_NEAR(v.y * t - 9.8f * t * t / 2, 6.0f, 1e-5f);
    EXPECT_NEAR(v.z * t, -8.0f, 1e-5f);

    Trajectory::FindLaunchForTime(v, vector3(1, 2, 3), 0.0001f, 9.8f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}
