// Bone overrides on a three-bone rig written by the geometry tool (root at
// the origin, spine at y 1 turned 45 degrees about y in its bind pose, head
// at y 2) and a stream written by the animation tool. Matrices are row
// vectors with the translation in the fourth row; A * B is A then B.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "ai/AIBoneOverride.h"
#include "ai/BaseAI.h"
#include "ai/BoneOverrideManager.h"
#include "animation/Skeleton.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/ResourceFixture.h"
#include "engine/gfx/SMEM.h"
#include "lib/AnimWriter.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "render/DynamicMeshBase.h"
#include "render/DynamicMeshResourceBase.h"
#include "render/Geometry.h"
#include "support/PrintCapture.h"

#include <cmath>
#include <memory>

namespace
{
const float kBonePi = 3.1415927f;

const char* kBoneRigObj = R"(mtllib rig.mtl
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
v 0 2 0
v 1 2 0
usemtl Plain
g root
f 1 2 3
g spine
f 3 4 5
g head
f 5 6 3
)";
// The spine's bind rotation: 45 degrees about y.
const char* kBoneRig = "bone root - 0 0 0\n"
                       "bone spine root 0 1 0 0 0.38268343 0 0.92387953\n"
                       "bone head spine 0 2 0\n";

matrix4 BoneRotX(float a)
{
    matrix4 m;
    m.SetRotationX(a);
    return m;
}
matrix4 BoneRotY(float a)
{
    matrix4 m;
    m.SetRotationY(a);
    return m;
}
matrix4 BoneRotZ(float a)
{
    matrix4 m;
    m.SetRotationZ(a);
    return m;
}
matrix4 BoneMoved(matrix4 m, float x, float y, float z)
{
    m.SetTranslation(vector3(x, y, z));
    return m;
}
matrix4 BoneRows(const vector3& x, const vector3& y, const vector3& z)
{
    matrix4 m;
    m.Identity();
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
    return m;
}

// The engine's sine and cosine are good to about 1e-4.
void ExpectBoneMatrix(const matrix4& a, const matrix4& b, float eps = 5e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "row " << r << " column " << c;
}

class BoneRigResource : public CDynamicMeshResourceBase
{
public:
    void Load(Iff*, int, signed char) override {}
};

class BoneRigMesh : public CDynamicMeshBase
{
public:
    explicit BoneRigMesh(CMeshResource* r) : CDynamicMeshBase(r)
    {
        InitBlendStream(1);
        InitEvaluatedMatrices();
    }
    void Render(const matrix4*) override {}
    void Frame(float dt)
    {
        Update(dt, nullptr, nullptr);
        matrix4 unused;
        unused.Identity();
        EvaluateSkeleton(m_pEvaluatedMatrices, unused);
    }
};

// An owner that keeps its manager and hands the mesh's calls to it, as the
// AI does.
class BoneOwner : public CActor
{
public:
    BoneOwner()
    {
        m_Manager.SetOwner(this);
        m_Manager.SetMeshCallback(Callback);
    }
    static const matrix4& Callback(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                   void* owner)
    {
        return static_cast<BoneOwner*>(static_cast<CActor*>(owner))
            ->m_Manager.HandleBoneOverrideCallback(bone, parent, local, offset);
    }
    CBoneOverrideManager m_Manager;
};

class BoneOverrideRig : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        SMEM_InitModule(64 * 1024);
        UncompressedAnimation::Install(32, 0x20000);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "rig.mtl", "newmtl Plain\n", 13));
        TOOLS_DrawMesh drawn;
        TOOLS_Rig      rig;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kBoneRigObj, m_Dir.Path(), drawn, error)) << error;
        ASSERT_TRUE(TOOLS_ParseRig(kBoneRig, rig, error)) << error;
        TOOLS_IffNode form;
        ASSERT_TRUE(TOOLS_DynamicMeshForm(drawn, rig, form, error)) << error;
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("rig", bytes.data(), (int)bytes.size()));
        ASSERT_TRUE(iff.seekForm("MESH"));
        ASSERT_TRUE(m_Rig.m_Skeleton.Load(iff));
        ASSERT_EQ(m_Rig.m_Skeleton.GetNumBones(), 3);
        m_Rig.m_MeshType = 2;
        m_Mesh           = std::make_unique<BoneRigMesh>(&m_Rig);
        GiveRigGeometry(m_Owner, m_Mesh.get());
    }
    // A geometry holding MESH for OWNER: no file is loaded for it.
    static void GiveRigGeometry(CActor& owner, CMesh* mesh)
    {
        CGeometryResourceManager* manager = gGeometryResourceManager;
        gGeometryResourceManager          = nullptr;
        CGeometry* geometry               = new CGeometry(&owner, "rig.geo", nullptr, 0);
        gGeometryResourceManager          = manager;
        geometry->ReplaceMesh(mesh);
        owner.SetGeometry(geometry);
    }
    void TearDown() override
    {
        if (m_Owner.m_pGeometry)
            m_Owner.m_pGeometry->ReplaceMesh(nullptr);
        m_Owner.SetGeometry(nullptr);
        m_Mesh.reset();
        UncompressedAnimation::Remove();
        SMEM_KillModule();
        Resources::TearDown();
    }
    // Ten keys at 10 per second: the root still, the spine bent by BEND
    // about z, the head straight.
    void BoneStream(const std::string& name, float bend)
    {
        std::string text = "rate 10\nframes 10\nbone 6\n";
        for (int i = 0; i < 10; ++i)
            text += "r 0 0 0 1\n";
        for (int i = 0; i < 10; ++i)
            text += "t 0 0 0\n";
        char line[120];
        std::snprintf(line, sizeof line, "r 0 0 %.8g %.8g\n", std::sin(bend / 2), std::cos(bend / 2));
        text += "bone 2\n";
        for (int i = 0; i < 10; ++i)
            text += line;
        text += "bone 2\n";
        for (int i = 0; i < 10; ++i)
            text += "r 0 0 0 1\n";
        TOOLS_AnimKeys keys;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseAnimKeys(text, keys, error)) << error;
        std::vector<u8> out;
        ASSERT_TRUE(TOOLS_WriteAnim(keys, TOOLS_AnimOptions(), out, error)) << error;
        Write(name, out);
    }
    // One call of the bone's override as the skeleton would make it.
    const matrix4& BoneCall(int bone, const matrix4& parent, const matrix4& local,
                            const vector3& offset = vector3(0, 0, 0))
    {
        return m_Owner.m_Manager.HandleBoneOverrideCallback(bone, &parent, &local, offset);
    }

    BoneRigResource              m_Rig;
    std::unique_ptr<BoneRigMesh> m_Mesh;
    BoneOwner                    m_Owner;
};
} // namespace

TEST_F(BoneOverrideRig, InitializingTwiceGivesTheSameOverrideRegisteredWithTheMesh)
{
    CAIBoneOverride* head = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_Bone, 2);
    EXPECT_EQ(head->m_ReferenceBone, 1);
    EXPECT_EQ(m_Owner.m_Manager.InitializeBoneOverride(2, 0), head);
    EXPECT_EQ(m_Owner.m_Manager.m_Overrides.size(), 1u);
    EXPECT_EQ(m_Owner.m_Manager.GetBoneOverride(2), head);
    EXPECT_EQ(m_Owner.m_Manager.GetBoneOverride(1), nullptr);
    // The mesh calls the owner's callback for the bone, with the owner as data.
    ASSERT_NE(m_Mesh->m_pBoneOverrides, nullptr);
    EXPECT_EQ(m_Mesh->IsOverrideBoneActive(2), 1);
    EXPECT_EQ(m_Mesh->IsOverrideBoneActive(1), 0);
    EXPECT_EQ(m_Mesh->m_pBoneOverrides[2].m_userData, static_cast<CActor*>(&m_Owner));

    CBoneOverrideManager ownerless;
    EXPECT_EQ(ownerless.InitializeBoneOverride(2, 1), nullptr);
    EXPECT_TRUE(ownerless.m_Overrides.empty());
}

TEST_F(BoneOverrideRig, BonesOutsideTheSkeletonAreRefusedWithAWarning)
{
    const int cases[][2] = {{3, 1}, {-1, 0}, {2, 3}, {2, -1}};
    for (const auto& c : cases)
    {
        PrintCapture capture;
        EXPECT_EQ(m_Owner.m_Manager.InitializeBoneOverride(c[0], c[1]), nullptr) << c[0] << " " << c[1];
        EXPECT_NE(capture.Text().find("refused: the skeleton has 3 bones"), std::string::npos) << capture.Text();
    }
    EXPECT_TRUE(m_Owner.m_Manager.m_Overrides.empty());
    EXPECT_EQ(m_Mesh->m_pBoneOverrides, nullptr);
}

// No skeleton to check against or to take the bind pose from: the override
// is kept, measured from the identity bind, and nothing is said.
TEST_F(BoneOverrideRig, AnOwnerWithoutGeometryKeepsItsOverridesOnTheIdentityBind)
{
    BoneOwner        meshless;
    PrintCapture     capture;
    CAIBoneOverride* o = meshless.m_Manager.InitializeBoneOverride(7, 9);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(capture.Text(), "");
    o->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
    o->m_BlendRate       = 1.0f;
    o->m_RelativeY       = 1;
    o->m_TargetAngles    = vector3(0.0f, 0.5f, 0.0f);
    const matrix4 parent = BoneRotY(0.2f);
    matrix4       local;
    local.Identity();
    meshless.m_Manager.HandleBoneOverrideCallback(7, &parent, &local, vector3(0, 0, 0));
    EXPECT_NEAR(o->m_ParentOffset.y, 0.2f, 1e-5f);
    EXPECT_NEAR(o->m_CurrentAngles.y, 0.3f, 1e-5f);

    // The rig's spine is turned 45 degrees in its bind pose: a parent turned
    // the same way has no offset from it.
    CAIBoneOverride* head = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    head->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
    head->m_BlendRate    = 1.0f;
    head->m_RelativeY    = 1;
    head->m_TargetAngles = vector3(0.0f, 0.5f, 0.0f);
    BoneCall(2, BoneRotY(kBonePi / 4), local);
    EXPECT_NEAR(head->m_ParentOffset.y, 0.0f, 1e-5f);
    EXPECT_NEAR(head->m_CurrentAngles.y, 0.5f, 1e-5f);
}

// Every way of leaving the animation alone returns it exactly.
TEST_F(BoneOverrideRig, InactiveOrTargetlessOverridesPassTheAnimationThrough)
{
    const matrix4 parent = BoneMoved(BoneRotY(0.3f), 1, 2, 3);
    const matrix4 local  = BoneMoved(BoneRotZ(0.4f), 0.5f, 0, 0);
    EXPECT_EQ(BoneCall(1, parent, local), local); // no override of that bone

    struct Case
    {
        int  mode, active;
        bool deletedTarget;
    };
    const Case cases[] = {
        {CAIBoneOverride::BO_ADJUST_ANGLES, 0, false},
        {CAIBoneOverride::BO_FACE_POINT, 0, false},
        {CAIBoneOverride::BO_OFF, 1, false},
        {9, 1, false},
        {CAIBoneOverride::BO_FACE_ACTOR, 1, true},
        {CAIBoneOverride::BO_POINT_AT_ACTOR, 1, true},
        // Flinch mode made active with no flinch started.
        {CAIBoneOverride::BO_FLINCH, 1, false},
    };
    CAIBoneOverride* o = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    for (const Case& c : cases)
    {
        o->Init();
        o->SetBoneID(2, 1);
        o->SetMode((CAIBoneOverride::eBOMode)c.mode);
        o->m_Active       = c.active;
        o->m_TargetAngles = vector3(0.3f, 0.3f, 0.3f);
        if (c.deletedTarget)
        {
            auto target = std::make_unique<CActor>();
            target->SetPosition(5, 0, 5);
            o->m_TargetActor = target.get();
        }
        EXPECT_EQ(BoneCall(2, parent, local), local) << "mode " << c.mode << " active " << c.active;
        EXPECT_EQ(o->m_CurrentAngles.y, 0.0f);
    }
}

// Mode 5: the animated bone turned in model space by the smoothed angles,
// then put back under its parent: W * R * H.
TEST_F(BoneOverrideRig, AdjustedAnglesApproachTheTargetByTheBlendRate)
{
    CAIBoneOverride* o = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    o->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
    o->m_TargetAngles    = vector3(0.0f, 1.0f, 0.0f);
    const matrix4 parent = BoneMoved(BoneRotX(0.5f), 0, 1, 0);
    const matrix4 local  = BoneMoved(BoneRotZ(0.4f), 0, 1, 0);
    float         rest   = 1.0f;
    for (int frame = 1; frame <= 30; ++frame)
    {
        const matrix4 got = BoneCall(2, parent, local);
        rest *= 0.97f;
        ASSERT_NEAR(o->m_CurrentAngles.y, 1.0f - rest, 1e-5f) << "frame " << frame;
        if (frame == 1 || frame == 30)
            ExpectBoneMatrix(got, BoneRotZ(0.4f) * BoneRotX(0.5f) * BoneRotY(1.0f - rest) * BoneRotX(-0.5f));
    }
    EXPECT_NEAR(o->m_CurrentAngles.y, 0.599f, 0.001f); // about 60 per cent after 30 frames

    // Mode 6 drops the bone's own rotation: the parent's, turned.
    o->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES_FROM_PARENT);
    o->m_BlendRate = 1.0f;
    ExpectBoneMatrix(BoneCall(2, parent, local), BoneRotX(0.5f) * BoneRotY(1.0f) * BoneRotX(-0.5f));
}

// The face frame of a direction f: z row f, y row up x f, x row y x z.
matrix4 BoneFacing(const vector3& f)
{
    const vector3 z = f.GetNormalized();
    const vector3 y = vector3(0, 1, 0).Cross(z).GetNormalized();
    return BoneRows(y.Cross(z), y, z);
}

// Face-point frames with the whole blend taken at once, owner and parent
// unturned: yaw is measured from +z, and the bone's z row is the direction
// it faces.
TEST_F(BoneOverrideRig, FacingTurnsTowardTheTargetWithinTheYawLimits)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        vector3 target; // from the eye
        int     keepOutside;
        bool    unchanged;
        vector3 faces;
    };
    const Case cases[] = {
        {vector3(3, 1, 6), 0, false, vector3(3, 1, 6)},
        {vector3(0, 5, 5), 0, false, vector3(0, h, h)},
        // Beyond the limits: held at 45 degrees, or the animation kept.
        {vector3(10, 0, 0), 0, false, vector3(h, 0, h)},
        {vector3(10, 0, 0), 1, true, vector3()},
        {vector3(0, 1, -10), 1, true, vector3()},
    };
    CAIBoneOverride* o = m_Owner.m_Manager.InitializeBoneOverride(1, 0);
    matrix4          identity;
    identity.Identity();
    const matrix4 local = BoneRotZ(0.3f);
    ExpectBoneMatrix(BoneFacing(vector3(0, h, h)), BoneRows(vector3(0, -h, h), vector3(1, 0, 0), vector3(0, h, h)));
    ExpectBoneMatrix(BoneFacing(vector3(h, 0, h)), BoneRows(vector3(0, -1, 0), vector3(h, 0, -h), vector3(h, 0, h)));
    int i = 0;
    for (const Case& c : cases)
    {
        o->Init();
        o->SetBoneID(1, 0);
        o->SetMode(CAIBoneOverride::BO_FACE_POINT);
        o->m_BlendRate = 1.0f;
        o->SetYawConstraints(-kBonePi / 4, kBonePi / 4);
        o->m_KeepOutsideLimits = c.keepOutside;
        // The owner moved since its matrices were made and is drawn 0.5
        // higher: the eye (the bone, 1 above its parent) is at (4, 1.5, 0).
        m_Owner.SetPosition(4.0f, 0.0f, 0.0f);
        m_Owner.m_RenderOffset = 0.5f;
        o->m_TargetPoint       = c.target + vector3(4.0f, 1.5f, 0.0f);
        const matrix4& got     = BoneCall(1, identity, local, vector3(0, 1, 0));
        if (c.unchanged)
        {
            EXPECT_EQ(got, local) << "case " << i;
            EXPECT_EQ(o->m_CurrentAngles.y, 0.0f);
        }
        else
        {
            SCOPED_TRACE(i);
            ExpectBoneMatrix(got, BoneFacing(c.faces));
        }
        ++i;
    }
}

// An eye hot point of the owner's type looks in place of the bone; an index
// the type lacks falls back to the bone.
TEST_F(BoneOverrideRig, AnEyeHotPointLooksInPlaceOfTheBone)
{
    CActorTypeInfo type;
    type.m_pHotPoints = new CHotPoints;
    type.m_pHotPoints->Add(new CHotPoint(-1, vector3(0, 3, 0)));
    m_Owner.m_pTypeInfo = &type;
    CAIBoneOverride* o  = m_Owner.m_Manager.InitializeBoneOverride(1, 0);
    o->SetMode(CAIBoneOverride::BO_FACE_POINT);
    o->m_BlendRate   = 1.0f;
    o->m_TargetPoint = vector3(0, 3, 5);
    matrix4 identity;
    identity.Identity();
    const int   eyes[]  = {0, 5};
    const float rises[] = {0.0f, 2.0f}; // the bone is at (0, 1, 0)
    for (int i = 0; i < 2; ++i)
    {
        o->m_EyeHotPoint   = eyes[i];
        o->m_CurrentAngles = vector3(0, 0, 0);
        SCOPED_TRACE(eyes[i]);
        ExpectBoneMatrix(BoneCall(1, identity, identity, vector3(0, 1, 0)), BoneFacing(vector3(0, rises[i], 5)));
    }
    m_Owner.m_pTypeInfo = nullptr;
}

// Pointing: the x row points away from the target (the bone's length runs
// along -x), z is level.
TEST_F(BoneOverrideRig, PointingAimsTheBoneAtTheTargetActor)
{
    CActor target;
    target.SetPosition(0.0f, 2.0f, 5.0f);
    CAIBoneOverride* o = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    o->SetMode(CAIBoneOverride::BO_POINT_AT_ACTOR);
    o->m_BlendRate   = 1.0f;
    o->m_TargetActor = &target;
    // The bone sits 1 above its parent, which is 1 above the owner's origin.
    const matrix4 parent = BoneMoved(BoneRotY(0.0f), 0, 1, 0);
    matrix4       local;
    local.Identity();
    const vector3 offset(0, 1, 0);
    ExpectBoneMatrix(BoneCall(2, parent, local, offset),
                     BoneRows(vector3(0, 0, -1), vector3(0, 1, 0), vector3(1, 0, 0)));
    o->m_Reverse = 1;
    ExpectBoneMatrix(BoneCall(2, parent, local, offset),
                     BoneRows(vector3(0, 0, -1), vector3(0, -1, 0), vector3(-1, 0, 0)));

    // A turned parent: the result is given under it, the world frame is the same.
    o->m_Reverse = 0;
    target.SetPosition(5.0f, 2.0f, 0.0f);
    const matrix4 turned = BoneMoved(BoneRotY(kBonePi / 2), 0, 1, 0);
    ExpectBoneMatrix(BoneCall(2, turned, local, offset) * BoneRotY(kBonePi / 2),
                     BoneRows(vector3(-1, 0, 0), vector3(0, 1, 0), vector3(0, 0, -1)));
}

// The shares of the flinch rotation, frame by frame.
const float kBoneFlinchShares[17] = {0.8f,      0.85f,     0.9f,      0.907292f, 0.914584f, 0.879509f,
                                     0.844435f, 0.778098f, 0.711762f, 0.625268f, 0.538774f, 0.443226f,
                                     0.347679f, 0.254181f, 0.160684f, 0.080342f, 0.0f};

TEST_F(BoneOverrideRig, FlinchesAlternateAndReturnToTheSavedMode)
{
    CAIBoneOverride* o = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    o->SetMode(CAIBoneOverride::BO_ADJUST_ANGLES);
    o->m_FlinchAmplitude = kBonePi / 6;
    o->SetMode(CAIBoneOverride::BO_FLINCH);
    o->StartFlinch();
    matrix4 parent;
    parent.Identity();
    // The flinch turns the animated matrix, translation included.
    const matrix4 local = BoneMoved(BoneRotZ(0.4f), 0, 1, 0);
    for (int f = 0; f < 17; ++f)
    {
        if (f == 5)
        {
            // A second hit within 10 frames starts nothing and keeps the
            // mode to return to.
            o->SetMode(CAIBoneOverride::BO_FLINCH);
            o->StartFlinch();
        }
        SCOPED_TRACE(f);
        ExpectBoneMatrix(BoneCall(2, parent, local), local * BoneRotX(kBoneFlinchShares[f] * kBonePi / 6));
    }
    EXPECT_EQ(o->m_Mode, CAIBoneOverride::BO_ADJUST_ANGLES);
    EXPECT_EQ(o->m_Active, 1);

    // The next flinch goes the other way; after 10 frames a third may start.
    o->SetMode(CAIBoneOverride::BO_FLINCH);
    o->StartFlinch();
    for (int f = 0; f < 10; ++f)
        ExpectBoneMatrix(BoneCall(2, parent, local), local * BoneRotX(-kBoneFlinchShares[f] * kBonePi / 6));
    o->StartFlinch();
    ExpectBoneMatrix(BoneCall(2, parent, local), local * BoneRotX(kBoneFlinchShares[0] * kBonePi / 6));

    // From mode 0 the bone is left alone once the flinch is over.
    CAIBoneOverride* spine = m_Owner.m_Manager.InitializeBoneOverride(1, 0);
    spine->SetMode(CAIBoneOverride::BO_FLINCH);
    spine->StartFlinch();
    for (int f = 0; f < 17; ++f)
        BoneCall(1, parent, local);
    EXPECT_EQ(spine->m_Active, 0);
    EXPECT_EQ(BoneCall(1, parent, local), local);
}

// Through the mesh: the skeleton calls the owner for the bone with its
// animated local matrix and composes what comes back under the parent.
TEST_F(BoneOverrideRig, TheSkeletonEvaluatesTheOverriddenBone)
{
    BoneStream("bend.anm", 0.6f);
    m_Mesh->LoadStreams({"bend.anm"}, {});
    CAnimData play;
    play.m_Animation = 0;
    m_Mesh->SetAnimation(play);
    m_Mesh->Frame(0.1f);
    const Anim::CSkeleton& skeleton = m_Rig.m_Skeleton;
    const matrix4          plain1   = m_Mesh->m_pEvaluatedMatrices[1];
    matrix4                bind1;
    skeleton.GetBindMatrix(1, bind1);
    const matrix4  model1  = bind1 * plain1; // the spine in model space
    const vector3& offset2 = skeleton.m_bones[2].m_offset;
    const matrix4& unbind2 = skeleton.m_bones[2].m_inverseBind;
    // The head's stream is straight: its local matrix is its offset alone.
    ExpectBoneMatrix(m_Mesh->m_pEvaluatedMatrices[2],
                     unbind2 * BoneMoved(BoneRotX(0.0f), offset2.x, offset2.y, offset2.z) * model1);

    CAIBoneOverride* head   = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    head->m_FlinchAmplitude = kBonePi / 6;
    head->SetMode(CAIBoneOverride::BO_FLINCH);
    head->StartFlinch();
    m_Mesh->Frame(0.0f);
    ExpectBoneMatrix(m_Mesh->m_pEvaluatedMatrices[1], plain1);
    const matrix4 flinched = BoneMoved(BoneRotX(0.8f * kBonePi / 6), offset2.x, offset2.y, offset2.z);
    ExpectBoneMatrix(m_Mesh->m_pEvaluatedMatrices[2], unbind2 * flinched * model1);
    EXPECT_EQ(head->m_FlinchFrame, 1);
}

// An AI makes its manager itself and the mesh reaches it through the AI's
// own callback: the bone comes out as it does through a bare manager.
TEST_F(BoneOverrideRig, AnAIsOverridesGoThroughItsOwnManager)
{
    BoneStream("bend.anm", 0.6f);
    BoneRigMesh aiMesh(&m_Rig);
    CBaseAI     ai;
    GiveRigGeometry(ai, &aiMesh);
    CAnimData play;
    play.m_Animation = 0;
    for (BoneRigMesh* mesh : {m_Mesh.get(), &aiMesh})
    {
        mesh->LoadStreams({"bend.anm"}, {});
        mesh->SetAnimation(play);
        mesh->Frame(0.1f);
    }
    const matrix4 plain2 = aiMesh.m_pEvaluatedMatrices[2];

    CAIBoneOverride* head = ai.InitBoneOverride(2, 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(ai.InitBoneOverride(2, 1), head);
    EXPECT_EQ(ai.GetBoneOverride(2), head);
    EXPECT_EQ(ai.GetBoneOverride(1), nullptr);
    CAIBoneOverride* bare = m_Owner.m_Manager.InitializeBoneOverride(2, 1);
    for (CAIBoneOverride* o : {head, bare})
    {
        o->m_FlinchAmplitude = kBonePi / 6;
        o->SetMode(CAIBoneOverride::BO_FLINCH);
        o->StartFlinch();
    }
    m_Mesh->Frame(0.0f);
    aiMesh.Frame(0.0f);
    ExpectBoneMatrix(aiMesh.m_pEvaluatedMatrices[2], m_Mesh->m_pEvaluatedMatrices[2]);
    EXPECT_GT(std::fabs(aiMesh.m_pEvaluatedMatrices[2].m[1][2] - plain2.m[1][2]), 0.05f);
    EXPECT_EQ(head->m_FlinchFrame, 1);

    ai.m_pGeometry->ReplaceMesh(nullptr);
    ai.SetGeometry(nullptr);
}
