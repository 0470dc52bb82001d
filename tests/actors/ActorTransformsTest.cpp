#include "actors/Actor.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kTransformHalfPi = X_PI / 2.0f;

// The base library's sine and cosine are polynomial approximations, good to
// a few parts in ten thousand.
void ExpectNear(const vector3& got, const vector3& want)
{
    for (int i = 0; i < 3; i++)
    {
        float w = want[i];
        EXPECT_NEAR(got[i], w, 1e-3f * (1.0f + (w < 0 ? -w : w))) << "component " << i;
    }
}

void ExpectRows(const matrix4& m, std::initializer_list<vector3> rows)
{
    int r = 0;
    for (const vector3& row : rows)
    {
        SCOPED_TRACE(r);
        ExpectNear(m.GetRow(r), row);
        EXPECT_EQ(m.m[r][3], r == 3 ? 1.0f : 0.0f);
        r++;
    }
}
} // namespace

// Scale (2, 3, 4), yaw 90, orientation pitch 90 and position (10, 20, 30)
// under a parent rolled 90 degrees at (100, 0, 0). By hand:
//   S.R   rows (0, 0, -2), (0, 3, 0), (4, 0, 0)
//   S.R.O rows (0, 2, 0), (0, 0, 3), (4, 0, 0); translation (10, 20, 30)
//   parent rows (0, 1, 0), (-1, 0, 0), (0, 0, 1); translation (100, 0, 0)
//   world rows (-2, 0, 0), (0, 0, 3), (0, 4, 0); translation (80, 10, 30)
TEST(ActorTransforms, ScaleRotationOrientationPositionThenParent)
{
    CActor  parent;
    CActor* child = new CActor;
    parent.AddChild(child);
    parent.SetPosition(100.0f, 0.0f, 0.0f);
    parent.SetRotations(0.0f, 0.0f, kTransformHalfPi);
    child->SetScale(2.0f, 3.0f, 4.0f);
    child->SetRotations(0.0f, kTransformHalfPi, 0.0f);
    child->SetOrientation(radian3(kTransformHalfPi, 0.0f, 0.0f));
    child->SetPosition(10.0f, 20.0f, 30.0f);

    ExpectRows(child->ObjectToWorld(), {{-2, 0, 0}, {0, 0, 3}, {0, 4, 0}, {80, 10, 30}});
    EXPECT_EQ(child->m_TransformKind, CActor::TRANSFORM_SCALED | CActor::TRANSFORM_ROTATED |
                                          CActor::TRANSFORM_ORIENTED | CActor::TRANSFORM_TRANSLATED);
    EXPECT_EQ(child->m_DirtyFlags, CActor::DIRTY_INVERSE);

    ExpectNear(child->WorldPosition(vector3(1, 1, 1)), vector3(78, 14, 33));
    ExpectNear(child->UnscaledWorldPosition(vector3(2, 3, 4)), vector3(78, 14, 33));
    ExpectNear(child->WorldDirection(vector3(1, 0, 0)), vector3(-2, 0, 0));
    ExpectNear(child->UnscaledWorldDirection(vector3(0, 0, 4)), vector3(0, 4, 0));
    ExpectNear(child->XAxisInWorld(), vector3(-1, 0, 0));
    ExpectNear(child->ZAxisInWorld(), vector3(0, 1, 0));
    ExpectNear(child->ForwardInWorld(), vector3(0, -1, 0));
    ExpectNear(child->UpwardInWorld(), vector3(0, 0, 1));

    // The inverse through cofactors, since the actor is scaled; checked
    // against the actor's own forward results.
    vector3 world = child->WorldPosition(vector3(1, 1, 1));
    ExpectNear(child->LocalPosition(world), vector3(1, 1, 1));
    ExpectNear(child->UnscaledLocalPosition(world), vector3(2, 3, 4));
    ExpectNear(child->LocalDirection(child->WorldDirection(vector3(1, 0, 0))), vector3(1, 0, 0));
    ExpectNear(child->UnscaledLocalDirection(child->WorldDirection(vector3(0, 0, 1))), vector3(0, 0, 4));
    EXPECT_EQ(child->m_DirtyFlags, 0);

    // The parent's own queries use its rotation but no scale: the transpose.
    ExpectNear(parent.LocalPosition(vector3(100, 1, 0)), vector3(1, 0, 0));
    ExpectNear(parent.WorldPosition(vector3(0, 1, 0)), vector3(99, 0, 0));
}

// A stale actor's query brings its stale ancestors up to date from the top.
TEST(ActorTransforms, StaleAncestorsAreRebuiltFromTheTop)
{
    CActor  root;
    CActor* mid  = new CActor;
    CActor* leaf = new CActor;
    root.AddChild(mid);
    mid->AddChild(leaf);
    mid->SetPosition(0, 5, 0);
    leaf->SetRotations(0, kTransformHalfPi, 0);
    ExpectRows(leaf->ObjectToWorld(), {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 5, 0}});

    // Root and middle both stale: the chain is rebuilt from the top.
    root.SetScale(2, 2, 2);
    root.SetPosition(1, 0, 0);
    mid->SetPosition(0, 5, 0);
    leaf->SetPosition(1, 0, 0);
    ExpectRows(leaf->ObjectToWorld(), {{0, 0, -2}, {0, 2, 0}, {2, 0, 0}, {3, 10, 0}});
    EXPECT_EQ(root.m_DirtyFlags, CActor::DIRTY_INVERSE);
    EXPECT_EQ(mid->m_DirtyFlags, CActor::DIRTY_INVERSE);

    // A recompute carries every descendant along, stale or not.
    root.SetPosition(2, 0, 0);
    (void)root.ObjectToWorld();
    ExpectNear(leaf->m_ObjectToWorld.GetTranslation(), vector3(4, 10, 0));
}

// A child attached to a placed parent, or detached from it, takes its new
// frame at the next query.
TEST(ActorTransforms, AttachingAndDetachingRefreshTheChild)
{
    CActor parent;
    parent.SetPosition(5, 0, 0);
    parent.SetRotations(0, kTransformHalfPi, 0);
    (void)parent.ObjectToWorld();
    CActor* child = new CActor;
    child->SetPosition(1, 0, 0);
    (void)child->ObjectToWorld();

    parent.AddChild(child);
    ExpectNear(child->ObjectToWorld().GetTranslation(), vector3(5, 0, -1));
    parent.PrivatelyDetachChild(child);
    ExpectNear(child->ObjectToWorld().GetTranslation(), vector3(1, 0, 0));
    delete child;
}

struct AxisCase
{
    const char* name;
    radian3     angles;
    vector3     local;
    vector3     world;
};

TEST(ActorTransforms, EulerOrderRollThenPitchThenYaw)
{
    const AxisCase cases[] = {
        {"pitch 90 turns Z down", {kTransformHalfPi, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"pitch 90 turns Y to Z", {kTransformHalfPi, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"yaw 90 turns X to -Z", {0, kTransformHalfPi, 0}, {1, 0, 0}, {0, 0, -1}},
        {"yaw 90 turns forward to -X", {0, kTransformHalfPi, 0}, {0, 0, -1}, {-1, 0, 0}},
        {"roll 90 turns X to Y", {0, 0, kTransformHalfPi}, {1, 0, 0}, {0, 1, 0}},
        // Roll first: X goes to Y, then pitch takes Y to Z, then yaw Z to X.
        {"roll, pitch, yaw in turn", {kTransformHalfPi, kTransformHalfPi, kTransformHalfPi}, {1, 0, 0}, {1, 0, 0}},
        {"pitch then yaw on forward",
         {kTransformHalfPi / 2, kTransformHalfPi, 0},
         {0, 0, -1},
         {-0.70710678f, 0.70710678f, 0}},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CActor a;
        a.SetRotations(c.angles);
        ExpectNear(a.WorldDirection(c.local), c.world);
    }
}

TEST(ActorTransforms, QuaternionModeMatchesTheEulerMatrix)
{
    CActor euler, quat;
    euler.SetRotations(0, kTransformHalfPi, 0);
    float s = x_sin(kTransformHalfPi / 2), c = x_cos(kTransformHalfPi / 2);
    quat.SetRotation(quaternion(0, s, 0, c));
    const matrix4& e = euler.ObjectToWorld();
    const matrix4& q = quat.ObjectToWorld();
    for (int r = 0; r < 4; r++)
        ExpectNear(q.GetRow(r), e.GetRow(r));

    // Reading the angles converts without leaving quaternion mode; setting
    // angles goes back to Euler mode.
    radian3 angles;
    quat.GetRotations(&angles);
    EXPECT_NEAR(angles.yaw, kTransformHalfPi, 1e-3f);
    EXPECT_EQ(quat.m_Rotation.m_UsesQuaternion, 1u);
    quat.SetRotations(0, 0, 0);
    EXPECT_EQ(quat.m_Rotation.m_UsesQuaternion, 0u);
    (void)quat.ObjectToWorld();
    EXPECT_EQ(quat.m_TransformKind, CActor::TRANSFORM_TRANSLATED);
}

// Translation only: the queries add and subtract the local position, even
// under a parent whose transform the world matrix does include.
TEST(ActorTransforms, TranslationOnlyFastPath)
{
    CActor  parent;
    CActor* child = new CActor;
    parent.AddChild(child);
    parent.SetPosition(100, 0, 0);
    child->SetPosition(1, 2, 3);
    child->SetRotations(0.3f, 0, 0);
    (void)child->ObjectToWorld();
    child->SetRotations(0, 0, 0);

    EXPECT_EQ(child->WorldPosition(vector3(1, 0, 0)), vector3(2, 2, 3));
    EXPECT_EQ(child->m_TransformKind, CActor::TRANSFORM_TRANSLATED);
    EXPECT_EQ(child->LocalPosition(vector3(2, 2, 3)), vector3(1, 0, 0));
    EXPECT_EQ(child->UnscaledLocalPosition(vector3(2, 2, 3)), vector3(1, 0, 0));
    EXPECT_EQ(child->WorldDirection(vector3(0, 0, 1)), vector3(0, 0, 1));
    ExpectNear(child->ObjectToWorld().GetTranslation(), vector3(101, 2, 3));
    // The unscaled queries have no fast path.
    ExpectNear(child->UnscaledWorldPosition(vector3(1, 0, 0)), vector3(102, 2, 3));
}

TEST(ActorTransforms, UniformScaleQueries)
{
    CActor a;
    a.SetPosition(10, 0, 0);
    a.SetScale(2, 2, 2);
    ExpectNear(a.WorldPosition(vector3(1, 0, 0)), vector3(12, 0, 0));
    ExpectNear(a.UnscaledWorldPosition(vector3(1, 0, 0)), vector3(11, 0, 0));
    ExpectNear(a.LocalPosition(vector3(11, 0, 0)), vector3(0.5f, 0, 0));
    ExpectNear(a.UnscaledLocalPosition(vector3(11, 0, 0)), vector3(1, 0, 0));
    ExpectNear(a.XAxisInWorld(), vector3(1, 0, 0));

    a.ResetScale();
    ExpectNear(a.WorldPosition(vector3(1, 0, 0)), vector3(11, 0, 0));
    EXPECT_EQ(a.m_TransformKind, CActor::TRANSFORM_TRANSLATED);
}

TEST(ActorTransforms, StoredValuesAreClampedAndWrapped)
{
    CActor a;
    a.SetScale(0, 1, -3);
    EXPECT_EQ(a.m_Scale, vector3(0.01f, 1, 0.01f));

    a.SetRotations(0, -kTransformHalfPi, 0);
    EXPECT_FLOAT_EQ(a.m_Rotation.m_Angles.yaw, -kTransformHalfPi);
    (void)a.ObjectToWorld();
    EXPECT_NEAR(a.m_Rotation.m_Angles.yaw, 3 * kTransformHalfPi, 1e-5f);
}

TEST(ActorTransforms, WorldSphereFollowsCollisionAndScale)
{
    CActor a;
    EXPECT_EQ(a.m_BoundingRadius, 0.0f);
    a.SetCollision(2.0f, 1);
    EXPECT_FLOAT_EQ(a.m_BoundingRadius, 2.0f);
    a.SetScale(3, 1, 1);
    EXPECT_FLOAT_EQ(a.m_BoundingRadius, 6.0f);
}
