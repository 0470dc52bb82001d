/*
 * Checks the camera actor: its default lens, its matrices, shakes, roll and look-at, field-of-view
 * changes, the camera channels, and its registration with a level. View slots are global to the
 * ordered renderer, so the fixture frees them before and after each test to keep the expected
 * indices stable. Cameras here live on the stack, and a test that adds one to a level as an actor
 * removes it again before it goes out of scope.
 */
#include "cameras/Camera.h"

#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "render/OrderedRender.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ActorChannels;

namespace
{
// Radians per degree; dividing by it turns 1.5708 radians into 90 degrees.
constexpr float kDeg = 0.017453292f;

float Fov(const CCamera& c) { return c.XFOVRadians() / kDeg; }

// A camera in a level whose channels reach the level's values.
class CameraTest : public ::testing::Test
{
protected:
    void        SetUp() override { FreeViews(); }
    void        TearDown() override { FreeViews(); }
    // Runs on both sides of a test, so a slot left taken elsewhere cannot shift the view indices.
    static void FreeViews()
    {
        COrderedRender::Install();
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::RemoveView(i);
    }
    ScopedLevelStateSource source{CLevel::ChannelState};
};
} // namespace

TEST_F(CameraTest, DefaultsFollowTheSettings)
{
    // The setting is global and is put back at the end. The checks in the loop are EXPECTs, which
    // do not return early, so the restore is still reached.
    const s32 aspect = DebugSettings::Rendering.m_AspectRatio;
    for (s32 setting : {0, 1})
    {
        // Set before the camera is constructed, because the constructor takes its aspect from it:
        // 1 gives 16 by 9 and 0 gives 4 by 3.
        DebugSettings::Rendering.m_AspectRatio = setting;
        CCamera c;
        float   nearZ = 0.0f, farZ = 0.0f;
        c.m_View.GetZLimits(nearZ, farZ);
        EXPECT_FLOAT_EQ(nearZ, 0.1f);
        EXPECT_FLOAT_EQ(farZ, 2000.0f);
        EXPECT_EQ(c.m_View.m_AspectWidth, setting ? 16.0f : 4.0f);
        EXPECT_EQ(c.m_View.m_AspectHeight, setting ? 9.0f : 3.0f);
        EXPECT_FLOAT_EQ(c.XFOVRadians(), 75.0f * kDeg);
        EXPECT_TRUE(c.m_TypeFlags & 0x1000);
        EXPECT_EQ(c.m_UpdateCostCategory, 1);
        // Comparing with the whole mask demands both bits, where a plain truth test would pass
        // with one.
        EXPECT_EQ(c.m_PublicSettings & 0x108u, 0x108u);
        EXPECT_EQ(c.m_ViewIndex, -1);
        EXPECT_EQ(c.Roll(), 0.0f);
    }
    DebugSettings::Rendering.m_AspectRatio = aspect;
}

// The scale of 2, 3, 4 must leave no trace in the matrix, whose rows are expected to be pure
// rotation.
TEST_F(CameraTest, MatricesHaveNoScaleAndPlaceTheView)
{
    CCamera c;
    CActor  child;
    c.SetRotations(0.3f, -1.2f, 0.7f);
    c.SetScale(2.0f, 3.0f, 4.0f);
    c.SetPosition(vector3(1, 2, 3));
    c.AddSuperficialCameraOffset(vector3(0, 1, 0));
    c.m_Children.push_back(&child);
    child.m_pParent = &c;
    // Marks the child dirty first, so the check below can tell that refreshing the parent did not
    // refresh it.
    child.ForceRefresh();
    const matrix4& m = c.ObjectToWorld();
    EXPECT_EQ(c.m_DirtyFlags, 0);
    EXPECT_EQ(c.m_TransformKind, 0x1E);
    EXPECT_GE(child.m_DirtyFlags, 2); // children are left alone
    // A, B and C are the angles about x, y and z. With row vectors the expected matrix turns by C,
    // then A, then B, and its rows are the camera's axes in the world.
    const float sA = std::sin(0.3f), cA = std::cos(0.3f), sB = std::sin(-1.2f), cB = std::cos(-1.2f);
    const float sC = std::sin(0.7f), cC = std::cos(0.7f);
    const float want[3][3] = {{cB * cC + sB * sA * sC, cA * sC, cB * sA * sC - sB * cC},
                              {sB * sA * cC - cB * sC, cA * cC, sB * sC + cB * sA * cC},
                              {cA * sB, -sA, cA * cB}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.m[r][k], want[r][k], 1e-5f) << r << k;
    EXPECT_EQ(m.m[3][0], 1.0f);
    const matrix4 product = m * c.WorldToObject();
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(product.m[r][k], r == k ? 1.0f : 0.0f, 1e-5f);
    // The view gets the actor's position plus the superficial offset: (1, 2, 3) and (0, 1, 0) give
    // (1, 3, 3).
    vector3 p;
    c.m_View.GetPosition(p);
    EXPECT_EQ(p, vector3(1, 3, 3));
    // Both objects are on the stack, so the link is undone in both directions before either is
    // destroyed.
    c.m_Children.erase(&child, false);
    child.m_pParent = nullptr;
}

// The last argument decides whether the eye shakes too. Two shakes of (0.5, 0.25) add up to (1,
// 0.5) on the look-at point, while the eye takes just the first. One pre-render and post-render
// pair uses up the shakes and the look-at request.
TEST_F(CameraTest, ShakesAddUpForOneRenderedFrame)
{
    CCamera c;
    c.AddCameraShake(0.5f, 0.25f, 1);
    c.AddCameraShake(0.5f, 0.25f, 0);
    EXPECT_NEAR((c.m_LookAtShake - vector3(1.0f, 0.5f, 0.0f)).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((c.m_EyeShake - vector3(0.5f, 0.25f, 0.0f)).Length(), 0.0f, 1e-3f);
    c.SetLookAtPoint(vector3(0, 0, 10));
    EXPECT_EQ(c.m_LookAtSet, 1);
    c.HandleLevelPreRender();
    c.HandleLevelPostRender();
    EXPECT_EQ(c.m_LookAtShake, vector3(0, 0, 0));
    EXPECT_EQ(c.m_EyeShake, vector3(0, 0, 0));
    EXPECT_EQ(c.m_LookAtSet, 0);
}

TEST_F(CameraTest, UpdatePushesPositionLookAtAndRollIntoTheView)
{
    CCamera c;
    c.SetPosition(vector3(0, 0, -10));
    c.SetLookAtPoint(vector3(0, 0, 0));
    // A step of zero passes the new position and look-at on without letting time move anything.
    // The view matrices are read after the pre-render call.
    c.Update(0.0f);
    c.HandleLevelPreRender();
    EXPECT_NEAR(c.m_ViewDirection.z, 1.0f, 1e-5f); // looking at the origin
    // A copy, because the next pre-render rewrites m_ViewMatrix.
    matrix4 unrolled = c.m_ViewMatrix;
    c.SetRoll(X_HALF_PI);
    c.Update(0.0f);
    c.HandleLevelPreRender();
    EXPECT_NEAR(c.m_ViewDirection.z, 1.0f, 1e-5f); // rolling keeps the axis
    EXPECT_NEAR(std::fabs(c.m_ViewMatrix.m[0][0] * unrolled.m[0][0] + c.m_ViewMatrix.m[0][1] * unrolled.m[0][1] +
                          c.m_ViewMatrix.m[0][2] * unrolled.m[0][2]),
                0.0f, 1e-5f); // the x axis turned a quarter
    const matrix4 product = c.m_ViewMatrix * c.m_InverseViewMatrix;
    EXPECT_NEAR(product.m[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(product.m[3][2], 0.0f, 1e-4f);
}

TEST_F(CameraTest, FieldOfViewChanges)
{
    CLevel  level;
    CCamera c;
    level.AddActor(&c, nullptr);
    // Begin records the 75 degrees that a change to -1 returns to, so it has to come before the
    // first change.
    c.Begin();
    // At once; -1 goes back to the field of view at Begin.
    c.SetupXFOVChangeDegrees(40.0f, 0.0f);
    EXPECT_NEAR(Fov(c), 40.0f, 1e-3f);
    c.SetupXFOVChangeDegrees(-1.0f, 0.0f);
    EXPECT_NEAR(Fov(c), 75.0f, 1e-3f);
    // Over time through channel 261, in place of what drove it before.
    c.SetupXFOVChangeDegrees(90.0f, 4.0f);
    // Replaces the blend to 90 before it has moved, so this one runs from 75 to 40.
    c.SetupXFOVChangeDegrees(40.0f, 2.0f);
    // Sixty steps make one second of the two: 75 - 35 / 2 = 57.5. One step is worth about 0.29
    // degrees, so a tolerance of 0.1 still catches a step too many or too few.
    for (int i = 0; i < 60; ++i)
        c.Update(1.0f / 60.0f);
    EXPECT_NEAR(Fov(c), 57.5f, 0.1f); // halfway
    // Together 130 steps, ten more than the blend needs, which also shows that the value holds at
    // its target.
    for (int i = 0; i < 70; ++i)
        c.Update(1.0f / 60.0f);
    EXPECT_NEAR(Fov(c), 40.0f, 1e-3f);
    c.SetupXFOVChangeDegrees(-1.0f, 1.0f);
    // One step more than the full second, so rounding in the summed time cannot leave the blend
    // just short.
    for (int i = 0; i < 61; ++i)
        c.Update(1.0f / 60.0f);
    EXPECT_NEAR(Fov(c), 75.0f, 1e-3f);
    // The camera was declared after the level and is destroyed first, so the level must let go of
    // it here.
    level.RemoveActor(&c);
}

// Writing through an actor that is no camera changes the level's first camera, and both actors
// read the same value back: 50 + 10 = 60. The roll channel is in degrees, 90 - 45 = 45, while
// Roll() is in radians.
TEST_F(CameraTest, ChannelsReachTheCameraOrTheLevelsFirstCamera)
{
    CLevel  level;
    CCamera c;
    CActor  other;
    level.AddActor(&c, nullptr);
    level.AddActor(&other, nullptr);
    level.AddCamera(&c);
    SetChannel(other, CHANNEL_CAMERA_FOV, 50.0f);
    EXPECT_NEAR(Fov(c), 50.0f, 1e-3f);
    AddToChannel(c, CHANNEL_CAMERA_FOV, 10.0f);
    EXPECT_NEAR(ChannelValue(other, CHANNEL_CAMERA_FOV), 60.0f, 1e-3f);
    SetChannel(c, CHANNEL_CAMERA_ROLL, 90.0f);
    EXPECT_NEAR(c.Roll(), X_HALF_PI, 1e-5f);
    AddToChannel(other, CHANNEL_CAMERA_ROLL, -45.0f);
    EXPECT_NEAR(ChannelValue(c, CHANNEL_CAMERA_ROLL), 45.0f, 1e-3f);
    level.RemoveActor(&other);
    level.RemoveActor(&c);
    // Removing the camera as an actor has also taken it off the level's camera list.
    EXPECT_EQ(level.CameraCount(), 0);
    // An actor in no level has no camera to reach, so the channel reads as 0.
    CActor alone;
    EXPECT_EQ(ChannelValue(alone, CHANNEL_CAMERA_FOV), 0.0f);
}

TEST_F(CameraTest, LevelRegistersViewsAndBracketsRenders)
{
    // Declared outside the level's block so that the indices can still be read after the level is
    // gone.
    CCamera cameras[5];
    {
        CLevel level;
        for (CCamera& c : cameras)
            level.AddCamera(&c);
        level.AddCamera(&cameras[0]); // once only
        EXPECT_EQ(level.CameraCount(), 5);
        // Four views are handed out. The fifth camera is counted by the level but stays at -1.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cameras[i].m_ViewIndex, i);
        EXPECT_EQ(cameras[4].m_ViewIndex, -1);
        EXPECT_TRUE(level.RemoveCamera(&cameras[1]));
        EXPECT_EQ(cameras[1].m_ViewIndex, -1);
        EXPECT_FALSE(level.RemoveCamera(&cameras[1]));
        CCamera late;
        level.AddCamera(&late);
        // The freed index goes to the camera added next, not to the fifth one that went without.
        EXPECT_EQ(late.m_ViewIndex, 1);
        // This camera ends before the level does, so it is taken out by hand.
        level.RemoveCamera(&late);

        cameras[0].AddCameraShake(1.0f, 0.0f, 1);
        cameras[0].SetLookAtPoint(vector3(0, 0, 5));
        // Ending the render clears the shake and the look-at request of the camera that was
        // rendered.
        level.EndRender(&cameras[0]);
        EXPECT_EQ(cameras[0].m_EyeShake, vector3(0, 0, 0));
        EXPECT_EQ(cameras[0].m_LookAtSet, 0);
    } // the level's end frees the views
    for (CCamera& c : cameras)
        EXPECT_EQ(c.m_ViewIndex, -1);
}
