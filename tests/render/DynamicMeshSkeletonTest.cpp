// The skinned mesh's bone matrices against hand-computed ones on the
// three-bone rig, its hot points, bone overrides and frustum test.
#include "../support/PrintCapture.h"
#include "SkinFixture.h"
#include "actors/HotPoints.h"
#include "engine/gfx/view.h"

namespace
{
const float kPi = 3.1415927f;

matrix4 Translation(float x, float y, float z)
{
    matrix4 m;
    m.Identity();
    m.SetTranslation(vector3(x, y, z));
    return m;
}

matrix4 RotZ(float a)
{
    matrix4 m;
    m.Identity();
    m.m[0][0] = std::cos(a);
    m.m[0][1] = std::sin(a);
    m.m[1][0] = -std::sin(a);
    m.m[1][1] = std::cos(a);
    return m;
}

class Bones : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        KeyFn bend; // bone 1 turns a quarter about Z over the stream
        bend.bend = [](int i) { return (float)i * kPi / 20.0f; };
        bend.root = [](int i) { return vector3(0.0f, 0.0f, 0.1f * (float)i); };
        Stream("bend.anm", 11, 10, bend);
        Stream("other.anm", 11, 10);
    }
};

const Anim::CSkeletonStream* s_Seen  = nullptr;
int                          s_Calls = 0;
const matrix4&               Override(const matrix4*, const matrix4* local, const vector3&, int, void*)
{
    ++s_Calls;
    return *local;
}
} // namespace

TEST_F(Bones, BeforeAnyAnimationTheZeroPoseIsShownAndReported)
{
    SkinMesh     m(&m_Rig);
    PrintCapture capture;
    m.m_pEvaluatedMatrices[1] = Translation(5, 5, 5);
    matrix4 unused;
    m.m_Source = "guard.geo of 'guard 1'";
    m.EvaluateSkeleton(nullptr, unused);
    EXPECT_NE(capture.Text().find("Animation missing: guard.geo of 'guard 1'"), std::string::npos);
    matrix4 identity;
    identity.Identity();
    for (int b = 0; b < 3; ++b)
        ExpectMatrixNear(m.m_pEvaluatedMatrices[b], identity);
    EXPECT_EQ(m.m_BlendState, 0);
}

TEST_F(Bones, BoneMatricesFollowTheStreamAndTheRoot)
{
    SkinMesh m(&m_Rig);
    m.LoadStreams(Names({"bend.anm"}), {});
    m.SetAnimation(Request(0));
    for (int f = 0; f < 5; ++f)
        m.Frame(0.1f); // time 0.5: bone 1 turned by 45 degrees, root at z 0.5
    ASSERT_NEAR(m.m_Main.m_Stream.m_time, 0.5f, 1e-5f);
    EXPECT_EQ(m.m_BlendState, 1);
    const matrix4 root = Translation(0, 0, 0.5f);
    // Skinning matrices: inverse bind, then the posed bone (rotations carry
    // the fast normalisation's 0.07 per cent).
    ExpectMatrixNear(m.m_pEvaluatedMatrices[0], root);
    const matrix4 bone1 = Translation(0, -1, 0) * RotZ(kPi / 4) * Translation(0, 1, 0) * root;
    ExpectMatrixNear(m.m_pEvaluatedMatrices[1], bone1, 2e-3f);
    ExpectMatrixNear(m.m_pEvaluatedMatrices[2], bone1, 2e-3f); // bone 2 rides on bone 1
    // The tip (bone 2's origin) in model space.
    const vector3 tip = m.m_pEvaluatedMatrices[2].TransformPoint(vector3(0, 2, 0));
    EXPECT_NEAR(tip.x, -std::sin(kPi / 4), 2e-3f);
    EXPECT_NEAR(tip.y, 1 + std::cos(kPi / 4), 2e-3f);
    EXPECT_NEAR(tip.z, 0.5f, 1e-4f);

    // Flag bit 1 keeps the root at the model origin.
    m.m_Flags |= CDynamicMeshBase::FLAG_NO_ROOT_TRANS;
    matrix4 unused;
    m.EvaluateSkeleton(nullptr, unused);
    ExpectMatrixNear(m.m_pEvaluatedMatrices[0], Translation(0, 0, 0));
}

TEST_F(Bones, BoneMatrixAtAGivenTime)
{
    SkinMesh m(&m_Rig);
    m.LoadStreams(Names({"bend.anm", "other.anm"}), {});
    matrix4 model  = Translation(10, 0, 0);
    matrix4 atHalf = model;
    m.GetBoneMatrixAtGivenTime(atHalf, 2, 0.5f, 0);
    // Bone 2's bind position carried by the posed bone, then the model.
    const matrix4 expected =
        Translation(0, 2, 0) * Translation(0, -1, 0) * RotZ(kPi / 4) * Translation(0, 1, 0) * Translation(10, 0, 0.5f);
    ExpectMatrixNear(atHalf, expected, 2e-3f);

    // At the duration: time 0.
    matrix4 atEnd = model, atStart = model;
    m.GetBoneMatrixAtGivenTime(atEnd, 1, 1.0f, 0);
    m.GetBoneMatrixAtGivenTime(atStart, 1, 0.0f, 0);
    ExpectMatrixNear(atEnd, atStart);

    // Refused: out stays.
    struct
    {
        int   bone, anim;
        float time;
    } refused[] = {{1, 5, 0.5f}, {3, 0, 0.5f}, {-1, 0, 0.5f}, {1, 0, 1e30f}};
    for (const auto& r : refused)
    {
        matrix4 out = model;
        m.GetBoneMatrixAtGivenTime(out, r.bone, r.time, r.anim);
        ExpectMatrixNear(out, model);
    }
    SkinMesh     empty(&m_Rig);
    PrintCapture capture;
    matrix4      out = model;
    empty.GetBoneMatrixAtGivenTime(out, 1, 0.0f, 0);
    EXPECT_NE(capture.Text().find("Animation missing"), std::string::npos);
}

TEST_F(Bones, HotPoints)
{
    SkinMesh m(&m_Rig);
    m.LoadStreams(Names({"bend.anm"}), {});
    CHotPointResource points[3];
    points[0].m_Bone        = -1;
    points[1].m_Bone        = 1;
    points[1].m_Position    = vector3(0.5f, 0, 0);
    points[1].m_Orientation = quaternion(0, std::sin(kPi / 4), 0, std::cos(kPi / 4)); // 90 degrees about Y
    points[2].m_Bone        = 7;                                                      // beyond the skeleton
    m.SetHotPoints(points, 3, 0);
    m.SetAnimation(Request(0));
    m.Frame(0.5f);
    const matrix4 H = m.m_pHotPointMatrices[1];
    ExpectMatrixNear(H, m.m_pEvaluatedMatrices[1]);

    matrix4 out = Translation(1, 2, 3);
    m.GetHotPoint(0, out);
    ExpectMatrixNear(out, m.m_pHotPointMatrices[0]); // bone -1: H as it is

    // R·B'·(T(v)·H), v the offset through the bone's bind matrix and B' that
    // matrix's turn alone: the offset lands where the skin puts that point of
    // the bone, as the collision hot point's does.
    const vector3 v = m_Rig.m_Skeleton.TransformByBindMatrix(1, points[1].m_Position);
    matrix4       B;
    m_Rig.m_Skeleton.GetBindMatrix(1, B);
    matrix4 turn = B;
    turn.SetTranslation(vector3(0, 0, 0));
    matrix4 R;
    R.Identity();
    R.m[0][0]  = 0; // rows of the quaternion's matrix: (0 0 -1), (0 1 0), (1 0 0)
    R.m[0][2]  = -1;
    R.m[2][0]  = 1;
    R.m[2][2]  = 0;
    matrix4 TH = H;
    TH.Translate(H.GetRow(0) * v.x + H.GetRow(1) * v.y + H.GetRow(2) * v.z);
    m.GetHotPoint(1, out);
    ExpectMatrixNear(out, R * turn * TH);

    // T(offset)·B·H.
    matrix4 collision;
    m.GetCollisionHotPoint(1, collision);
    ExpectMatrixNear(collision, Translation(0.5f, 0, 0) * B * H);
    EXPECT_LT((out.GetTranslation() - collision.GetTranslation()).Length(), 1e-4f);

    // A bone outside the skeleton and an index outside the list are refused.
    out = Translation(1, 2, 3);
    m.GetHotPoint(2, out);
    m.GetHotPoint(5, out);
    m.GetCollisionHotPoint(2, out);
    ExpectMatrixNear(out, Translation(1, 2, 3));
}

TEST_F(Bones, BoneOverrides)
{
    SkinMesh m(&m_Rig);
    m.LoadStreams(Names({"bend.anm"}), {});
    // Before the table exists nothing is read or written.
    m.DeactivateOverrideBone(1);
    m.ActivateOverrideBone(1);
    EXPECT_EQ(m.IsOverrideBoneActive(1), 0);
    EXPECT_EQ(m.m_pBoneOverrides, nullptr);
    m.InitializeBoneOverride(3, Override, nullptr, 1); // outside: refused
    EXPECT_EQ(m.m_pBoneOverrides, nullptr);

    m.InitializeBoneOverride(1, Override, &m, 1);
    ASSERT_NE(m.m_pBoneOverrides, nullptr);
    EXPECT_EQ(m.IsOverrideBoneActive(1), 1);
    EXPECT_EQ(m.IsOverrideBoneActive(2), 0);
    m.SetAnimation(Request(0));
    s_Calls = 0;
    m.Frame(0.1f);
    EXPECT_EQ(s_Calls, 1);
    m.DeactivateOverrideBone(1);
    m.Frame(0.1f);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(m.IsOverrideBoneActive(7), 0);

    // The skeleton override sees the pose.
    int seen = 0;
    m.SetSkeletonOveride(&seen, [](void* u, Anim::CEvaluatedStream*) { ++*(int*)u; });
    m.Frame(0.1f);
    EXPECT_EQ(seen, 1);
    m.ActivateSkeletonOveride(0);
    EXPECT_EQ(m.IsSkeletonOverrideActive(), 0);
    m.Frame(0.1f);
    EXPECT_EQ(seen, 1);
    (void)s_Seen;
}

TEST_F(Bones, FrustumClipTest)
{
    SkinMesh m(&m_Rig);
    view     v; // looking along +Z from the origin, near 10
    matrix4  at;
    at.Identity();
    EXPECT_EQ(m.GetFrustumClipTest(at, &v), 2); // zero bounds
    const vector3 bounds[3] = {vector3(0, 0, 0), vector3(2, 0, 0), vector3(0, 0, 0)};
    m.SetBounds(bounds);
    struct
    {
        float z, x;
        int   expected;
    } cases[] = {{100, 0, 1}, {100, 101.4f, 2}, {100, 200, 0}, {10, 0, 2}};
    for (const auto& c : cases)
    {
        at.SetTranslation(vector3(c.x, 0, c.z));
        EXPECT_EQ(m.GetFrustumClipTest(at, &v), c.expected) << c.x << "," << c.z;
    }
    m.m_Flags |= CDynamicMeshBase::FLAG_ALWAYS_CLIP;
    at.SetTranslation(vector3(0, 0, 100));
    EXPECT_EQ(m.GetFrustumClipTest(at, &v), 2);
}
