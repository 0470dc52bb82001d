// Skeletons from "SKEL" forms, evaluation of streams into poses, and the
// bone matrices with their overrides and the zero pose.
#include "AnimFixture.h"

#include <cmath>

using namespace Anim;

namespace
{
const float      kHalf = 0.70710678f;
const quaternion kId(0, 0, 0, 1);
const quaternion kZ90(0, 0, kHalf, kHalf);

void ExpectNear(const matrix4& a, const matrix4& b, float tol = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

matrix4 Identity()
{
    matrix4 m;
    m.Identity();
    return m;
}

// Three bones along x, one unit apart, bound at rest.
std::string Rig()
{
    return Skel(3, Bone(0, vector3(0, 0, 0), vector3(0, 0, 0), kId, -1) +
                       Bone(1, vector3(-1, 0, 0), vector3(1, 0, 0), kId, 0) +
                       Bone(2, vector3(-2, 0, 0), vector3(1, 0, 0), kId, 1));
}

// The rig's stream: bone 1 turns 90 degrees about z over two frames.
const char* kArmKeys = "rate 1\nframes 2\nbone 6\nr 0 0 0 1\nr 0 0 0 1\nt 0 0 0\nt 0 0 0\n"
                       "bone 2\nr 0 0 0 1\nr 0 0 0.70710678 0.70710678\nbone 2\nr 0 0 0 1\nr 0 0 0 1\n";
} // namespace

TEST_F(AnimTest, SkeletonsBuildTheirInverseBindMatricesFromTheirRecords)
{
    const quaternion q(0.2f, -0.4f, 0.1f, 0.9f); // not unit: taken as passed
    CSkeleton        s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Skel(2, Bone(7, vector3(0, 0, 0), vector3(0, 0, 0), kId, -1) +
                                              Bone(8, vector3(1, 2, 3), vector3(4, 5, 6), q, 0)))));
    ASSERT_EQ(s.m_numBones, 2);
    EXPECT_EQ(s.m_bones[1].m_id, 8u);
    EXPECT_EQ(s.m_bones[1].m_parent, 0);
    EXPECT_EQ(s.m_bones[1].m_extra[1], 65535);
    matrix4 bind;
    s.GetBindMatrix(0, bind);
    ExpectNear(bind, Identity());
    // Rows: R(q) exactly as written, row 3 = t.R(q).
    const matrix4& m = s.m_bones[1].m_inverseBind;
    EXPECT_FLOAT_EQ(m.m[0][1], 2 * (q.x * q.y + q.z * q.w));
    EXPECT_FLOAT_EQ(m.m[2][0], 2 * (q.x * q.z + q.y * q.w));
    EXPECT_NEAR(m.m[3][0], 1 * m.m[0][0] + 2 * m.m[1][0] + 3 * m.m[2][0], 1e-5f);
    // The bind matrix undoes it, and the origin goes to -t.
    s.GetBindMatrix(1, bind);
    ExpectNear(m * bind, Identity());
    const vector3 o = s.TransformByBindMatrix(1, vector3(0, 0, 0));
    EXPECT_NEAR(o.x, -1, 1e-4f);
    EXPECT_NEAR(o.y, -2, 1e-4f);
    EXPECT_NEAR(o.z, -3, 1e-4f);

    s.BuildDummySkeleton(kZ90);
    ASSERT_EQ(s.m_numBones, 1);
    EXPECT_EQ(s.m_bones[0].m_parent, -1);
    EXPECT_EQ(s.m_bones[0].m_offset.x, 0.0f);
    ExpectNear(s.m_bones[0].m_inverseBind, RotationMatrix(kZ90));
}

TEST_F(AnimTest, SkeletonsThatEvaluationCannotWalkAreRefused)
{
    const std::string root = Bone(0, {0, 0, 0}, {0, 0, 0}, kId, -1);
    const struct
    {
        const char* what;
        std::string form;
        bool        ok;
    } cases[] = {
        {"no bones", Skel(0, ""), true},
        {"negative count", Skel(-1, root), false},
        {"more bones than records", Skel(2, root), false},
        {"a second root", Skel(2, root + Bone(1, {0, 0, 0}, {0, 0, 0}, kId, -1)), false},
        {"a parent after its bone", Skel(3, root + Bone(1, {0, 0, 0}, {0, 0, 0}, kId, 2) + root), false},
        {"a bone its own parent", Skel(2, root + Bone(1, {0, 0, 0}, {0, 0, 0}, kId, 1)), false},
        {"a root with a parent", Skel(1, Bone(0, {0, 0, 0}, {0, 0, 0}, kId, 0)), false},
    };
    for (const auto& c : cases)
    {
        CSkeleton s;
        EXPECT_EQ(LoadSkel(s, IffOf(c.form)), c.ok) << c.what;
        EXPECT_EQ(s.m_numBones, 0) << c.what;
    }
    // A singular inverse bind matrix binds as the identity.
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Skel(1, Bone(0, {1, 1, 1}, {0, 0, 0}, quaternion(0.5f, 0.5f, 0, 0), -1)))));
    matrix4 bind;
    s.GetBindMatrix(0, bind);
    ExpectNear(bind, Identity());
}

TEST_F(AnimTest, BoneMatricesOfAThreeBoneRigMatchHandComputedOnes)
{
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Rig())));
    CEvaluatedStream pose[3];
    matrix4          out[3];
    matrix4          world = Identity();
    // The bind pose skins nothing; the root's pose translation is ignored.
    pose[0].m_translation = vector4(5, 6, 7, 0);
    s.EvaluateMatrices(out, pose, nullptr, world);
    for (const matrix4& m : out)
        ExpectNear(m, Identity());
    // Bone 1 turned 90 degrees about z: x becomes y below it.
    pose[1].m_rotation = kZ90;
    s.EvaluateMatrices(out, pose, nullptr, world);
    const vector3 tip  = out[2].TransformPoint(vector3(3, 0, 0));
    const vector3 knee = out[2].TransformPoint(vector3(2, 0, 0));
    EXPECT_NEAR(tip.x, 1, 1e-4f);
    EXPECT_NEAR(tip.y, 2, 1e-4f);
    EXPECT_NEAR(knee.x, 1, 1e-4f);
    EXPECT_NEAR(knee.y, 1, 1e-4f);
    ExpectNear(out[0], Identity());
    // Moving the world moves every bone.
    world.SetTranslation(vector3(0, 0, 10));
    s.EvaluateMatrices(out, pose, nullptr, world);
    EXPECT_NEAR(out[2].TransformPoint(vector3(3, 0, 0)).z, 10, 1e-4f);
}

namespace
{
matrix4 s_SeenParent, s_SeenLocal, s_Replacement;
int     s_SeenBone = -1;

const matrix4& Override(const matrix4* parent, const matrix4* local, const vector3&, int bone, void*)
{
    s_SeenParent = *parent;
    s_SeenLocal  = *local;
    s_SeenBone   = bone;
    return s_Replacement;
}

CEvaluatedStream* s_SeenPose   = nullptr;
quaternion        s_PoseBone1  = quaternion(0, 0, 0, 0);
matrix4           s_SeenMatrix = matrix4();
void              PoseOverride(void*, CEvaluatedStream* pose)
{
    s_SeenPose  = pose;
    s_PoseBone1 = pose[1].m_rotation;
}
void MatrixOverride(void*, matrix4* m) { s_SeenMatrix = m[2]; }
} // namespace

TEST_F(AnimTest, OverridesSeeWhatTheirKindPromises)
{
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Rig())));
    CEvaluatedStream pose[3];
    pose[1].m_rotation = kZ90;
    matrix4 plain[3], out[3], world = Identity();
    s.EvaluateMatrices(plain, pose, nullptr, world);
    // All inactive is the same as none.
    CBoneOverride overrides[3];
    overrides[2].m_callback = Override;
    s.EvaluateMatrices(out, pose, overrides, world);
    for (int b = 0; b < 3; ++b)
        ExpectNear(out[b], plain[b]);
    // An active one gets the local matrix without the offset and the parent's
    // finished matrix; the offset is added to its answer.
    overrides[2].m_active = 1;
    s_Replacement         = Identity();
    s.EvaluateMatrices(out, pose, overrides, world);
    EXPECT_EQ(s_SeenBone, 2);
    EXPECT_EQ(s_SeenLocal.m[3][0], 0.0f);
    matrix4 parentModel = RotationMatrix(kZ90);
    parentModel.SetTranslation(vector3(1, 0, 0));
    ExpectNear(s_SeenParent, parentModel);
    EXPECT_NEAR(out[2].TransformPoint(vector3(2, 0, 0)).y, 1, 1e-4f);

    // Skeleton overrides: the pose kind sees the pose, the matrix kind the
    // finished skinning matrices; the scratch stack is back at its mark.
    const int         free0 = SMEM_StackPushMarker();
    CSkeletonOverride so;
    so.m_active       = 1;
    so.m_kind         = 1;
    so.m_poseCallback = PoseOverride;
    s.Evaluate(out, world, pose, 0, nullptr, nullptr, 1.0f, 0, nullptr, nullptr, &so);
    EXPECT_EQ(s_SeenPose, pose);
    EXPECT_EQ(s_PoseBone1, kZ90);
    so.m_kind           = 0;
    so.m_matrixCallback = MatrixOverride;
    s.Evaluate(out, world, pose, 0, nullptr, nullptr, 1.0f, 0, nullptr, nullptr, &so);
    ExpectNear(s_SeenMatrix, plain[2]);
    s.EvaluateZeroPose(out, world);
    EXPECT_EQ(SMEM_StackPushMarker(), free0);
    SMEM_StackPopToMarker();
    SMEM_StackPopToMarker();
}

TEST_F(AnimTest, TheZeroPoseIsTheBindPoseScaledByTheWorld)
{
    CSkeleton s;
    // A bone bound turned, so that the sound composition shows.
    ASSERT_TRUE(
        LoadSkel(s, IffOf(Skel(2, Bone(0, {0, 0, 0}, {0, 0, 0}, kId, -1) + Bone(1, {0, -1, 0}, {1, 0, 0}, kZ90, 0)))));
    matrix4 out[2], world = Identity();
    world.SetTranslation(vector3(3, 4, 5));
    s.EvaluateZeroPose(out, world);
    ExpectNear(out[1], Identity()); // unit scale: the translation is ignored
    world.m[0][0] = 2.0f;
    s.EvaluateZeroPose(out, world);
    matrix4 expect = Identity();
    expect.m[0][0] = 2.0f;
    expect.SetTranslation(vector3(3, 4, 5));
    ExpectNear(out[0], expect);
    ExpectNear(out[1], expect);
}

TEST_F(AnimTest, MatricesBecomeQuaternionsByTheLargestTerm)
{
    const quaternion cases[] = {kId,
                                kZ90,
                                quaternion(1, 0, 0, 0),
                                quaternion(0, 1, 0, 0),
                                quaternion(0.5f, -0.5f, 0.5f, 0.5f),
                                quaternion(0.1f, 0.7f, -0.7f, 0.1f)};
    for (quaternion q : cases)
    {
        q.Normalize();
        const quaternion r = MatrixToQuaternion(RotationMatrix(q));
        const float      s = q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x, s * q.x, 1e-5f);
        EXPECT_NEAR(r.y, s * q.y, 1e-5f);
        EXPECT_NEAR(r.z, s * q.z, 1e-5f);
        EXPECT_NEAR(r.w, s * q.w, 1e-5f);
        EXPECT_GE(r.w, 0.0f);
    }
}

TEST_F(AnimTest, StreamsEvaluateAlikeCompressedOrNot)
{
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Rig())));
    TOOLS_AnimOptions o;
    CSkeletonStream   plain, packed;
    ASSERT_EQ(Load(plain, Written(Keys(kArmKeys), o)), 1);
    o.compress = true;
    ASSERT_EQ(Load(packed, Written(Keys(kArmKeys), o)), 1);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        CStreamData d;
        d.m_playMode = 1;
        plain.UpdateTime(d, t);
        matrix4                m[2][3];
        const CSkeletonStream* streams[2] = {&plain, &packed};
        for (int i = 0; i < 2; ++i)
        {
            CEvaluatedStream       pose[3];
            const CStreamData*     data = &d;
            const CSkeletonStream* one  = streams[i];
            s.EvaluateRootStream(pose[0], *one, d);
            s.Evaluate(m[i], Identity(), pose, 1, &one, &data, 1.0f, 0, nullptr, nullptr, nullptr);
        }
        for (int b = 0; b < 3; ++b)
            ExpectNear(m[0][b], m[1][b], 2e-3f);
        if (t == 1.0f)
        {
            // The fast normalisation is good to about a thousandth.
            EXPECT_NEAR(m[1][2].TransformPoint(vector3(3, 0, 0)).y, 2, 5e-3f);
        }
    }
}

TEST_F(AnimTest, BlendsFadesAndLayersFollowTheirRules)
{
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Rig())));
    // A: bone 1 still; B: bone 1 turned, bone 2 translated.
    CSkeletonStream a, b;
    ASSERT_EQ(Load(a, Written(Keys("rate 1\nframes 1\nbone 6\nr 0 0 0 1\nt 1 2 3\nbone 6\nr 0 0 0 1\nt 4 0 0\n"
                                   "bone 2\nr 0 0 0 1\n"),
                              TOOLS_AnimOptions())),
              1);
    ASSERT_EQ(Load(b, Written(Keys("rate 1\nframes 1\nbone 6\nr 0 0 0 -1\nt 3 2 1\nbone 2\nr 0 0 0.70710678 "
                                   "0.70710678\nbone 30\nr 0 0 0 1\nt 0 8 0\n"),
                              TOOLS_AnimOptions())),
              1);
    CStreamData            da, db;
    const CSkeletonStream* streams[2] = {&a, &b};
    const CStreamData*     datas[2]   = {&da, &db};
    CEvaluatedStream       pose[3];
    // Weight 0 of stream 0: stream 0's pose; bone 1 has no translation in B,
    // so A's fades by 1 - w.
    da.m_weight = 0.0f;
    s.EvaluateSkeletonStreams(pose, 2, streams, datas);
    EXPECT_NEAR(pose[1].m_rotation.w, 1, 1e-3f);
    EXPECT_NEAR(pose[1].m_translation.x, 4, 1e-5f);
    da.m_weight = 0.5f;
    s.EvaluateSkeletonStreams(pose, 2, streams, datas);
    EXPECT_NEAR(pose[1].m_translation.x, 2, 1e-5f);
    EXPECT_NEAR(pose[2].m_translation.y, 4, 1e-5f);
    // q and -q are one rotation: the root stays put.
    CEvaluatedStream root;
    s.EvaluateRootStream(root, 2, streams, datas);
    EXPECT_NEAR(std::fabs(root.m_rotation.w), 1, 1e-3f);
    // Root fade: ty blends, tx and tz take the new value.
    root.m_translation = vector4(0, 0, 0, 9);
    s.EvaluateRootStream(root, 1, streams, datas, 0.5f, 0, 1, 0, 1, 1, 1);
    EXPECT_FLOAT_EQ(root.m_translation.x, 1);
    EXPECT_FLOAT_EQ(root.m_translation.y, 1);
    EXPECT_FLOAT_EQ(root.m_translation.z, 3);
    EXPECT_FLOAT_EQ(root.m_translation.w, 9);
    // One bone: nothing but the root is touched.
    CSkeleton one;
    one.BuildDummySkeleton(kId);
    CEvaluatedStream keep[1];
    keep[0].m_translation = vector4(7, 7, 7, 7);
    one.EvaluateSkeletonStreams(keep, 1, streams, datas, 0.5f);
    EXPECT_EQ(keep[0].m_translation.x, 7);

    // Layers: B's bone 1 (flags 2) and bone 2 (flags 30: 0x8 set, never
    // applied); a bone with flags 0 keeps the layer array's value.
    CEvaluatedStream base[3], layer[3];
    layer[0].m_translation = vector4(9, 9, 9, 9);
    s.EvaluateLayredStreams(layer, 0, 3, b, db);
    s.ApplyAnimLayer(base, layer, 1, 2, b, 1.0f, 0);
    EXPECT_NEAR(base[1].m_rotation.z, kHalf, 1e-3f);
    EXPECT_EQ(base[2].m_translation.y, 0.0f);
    // A model-space layer root whose layer pose equals the base returns the
    // base's own local rotation.
    CEvaluatedStream same[3];
    same[1].m_rotation       = kZ90;
    const CEvaluatedStream r = s.EvalLayerRootNoTrans(same, same, 1);
    EXPECT_NEAR(std::fabs(r.m_rotation.z), kHalf, 1e-5f);
    const CEvaluatedStream m = s.EvalLayerRoot(same, same, 1);
    EXPECT_NEAR(m.m_rotation.z, kHalf, 1e-5f);
    EXPECT_NEAR(m.m_translation.x, 0, 1e-5f);
}

TEST_F(AnimTest, AStreamOfTheWrongBoneCountShowsTheZeroPose)
{
    CSkeleton s;
    ASSERT_TRUE(LoadSkel(s, IffOf(Rig())));
    CSkeletonStream two;
    ASSERT_EQ(Load(two, Written(Keys("rate 1\nframes 1\nbone 6\nr 0 0 0 1\nt 0 0 0\nbone 2\nr 0 0 1 0\n"),
                                TOOLS_AnimOptions())),
              1);
    CStreamData            d;
    const CStreamData*     data   = &d;
    const CSkeletonStream* stream = &two;
    CEvaluatedStream       pose[3];
    matrix4                out[3], world;
    world.Identity();
    s.Evaluate(out, world, pose, 1, &stream, &data, 1.0f, 0, nullptr, nullptr, nullptr);
    ExpectNear(out[2], Identity());
    EXPECT_NE(s_Printed.find("zero pose"), std::string::npos);
}
