// Skinned meshes over files made by the writers: a three-bone rig along +Y
// (bones at y = 0, 1 and 2) and streams written by the animation writer.
#pragma once

#include "animation/MorphTargets.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/ResourceFixture.h"
#include "engine/gfx/SMEM.h"
#include "lib/AnimWriter.h"
#include "render/DynamicMeshBase.h"
#include "render/DynamicMeshResourceBase.h"

#include <cmath>
#include <functional>
#include <string>

// Supplies an animated mesh with a skeleton and keys that a test can describe in a few numbers.
// The resource loads nothing by itself: SkinTest fills its skeleton from an IFF image built in
// memory, writes streams as named resources, and a SkinMesh over the rig plays them frame by
// frame. SkinTest's SetUp must have run before a mesh is made, since the skeleton is empty until
// then.
class RigResource : public CDynamicMeshResourceBase
{
public:
    void Load(Iff*, int, signed char) override {}
};

class SkinMesh : public CDynamicMeshBase
{
public:
    explicit SkinMesh(CMeshResource* r, int layers = 1) : CDynamicMeshBase(r)
    {
        // Both buffers are set up here because Frame evaluates straight into the matrices.
        InitBlendStream(layers);
        InitEvaluatedMatrices();
    }
    void Render(const matrix4*) override {}
    // Update then evaluate, as the renderer's mesh does each frame.
    void Frame(float dt)
    {
        // Time moves on first, so the matrices show the pose after DT, not the one before it.
        Update(dt, nullptr, nullptr);
        matrix4 unused;
        unused.Identity();
        EvaluateSkeleton(m_pEvaluatedMatrices, unused);
    }
};

// Key i of a stream: the root's translation and bone 1's turn about Z.
struct KeyFn
{
    // Left at their defaults, the three functions give a stream that holds the rest pose, so a
    // test sets just the motion it is about.
    std::function<vector3(int)> root  = [](int) { return vector3(0, 0, 0); };
    std::function<float(int)>   bend  = [](int) { return 0.0f; }; // radians
    std::function<float(int)>   twist = [](int) { return 0.0f; }; // root about Y
};

// A quaternion holds the sine and cosine of half the angle: a quarter turn gives z and w of about
// 0.7071.
inline quaternion TurnZ(float a) { return quaternion(0, 0, std::sin(a / 2), std::cos(a / 2)); }
inline quaternion TurnY(float a) { return quaternion(0, std::sin(a / 2), 0, std::cos(a / 2)); }

class SkinTest : public Resources
{
protected:
    void SetUp() override
    {
        Resources::SetUp();
        // The scratch memory and the animation system come up after the resources and go down
        // before them in TearDown.
        SMEM_InitModule(64 * 1024);
        UncompressedAnimation::Install(32, 0x20000);
        // Inverse bind t = -position; offsets from the parent.
        const std::string     bones = " u32 0 f32 0 0 0 0 0 0 0 0 0 1 s16 -1 u16 0 65535 65535"
                                      " u32 1 f32 0 -1 0 0 1 0 0 0 0 1 s16 0 u16 0 65535 65535"
                                      " u32 2 f32 0 -2 0 0 1 0 0 0 0 1 s16 1 u16 0 65535 65535";
        const std::vector<u8> skel  = IffFile("form SKEL\nchunk TYPE u32 0\nchunk VERS f32 1\nchunk DATE u32 0\n"
                                               "chunk HDR s32 3\nchunk BONE" +
                                              bones + "\nend\n");
        Iff                   iff;
        // The form is read from a local buffer, so the skeleton has to be loaded before this
        // function returns.
        ASSERT_TRUE(iff.open("rig", skel.data(), (int)skel.size()));
        ASSERT_TRUE(m_Rig.m_Skeleton.Load(iff));
        m_Rig.m_MeshType = 2;
    }
    void TearDown() override
    {
        // The morph handles and targets are let go while the resource system is still up. The
        // pointer is cleared because the rig lives on until the fixture is destroyed.
        m_Rig.m_MorphHandles.clear();
        delete m_Rig.m_pMorphTargets;
        m_Rig.m_pMorphTargets = nullptr;
        UncompressedAnimation::Remove();
        SMEM_KillModule();
        Resources::TearDown();
    }
    // A three-bone stream of FRAMES keys at RATE, written to NAME.
    void Stream(const std::string& name, int frames, int rate, const KeyFn& k = KeyFn())
    {
        // The root's block lists the turns of all frames and then all translations; the other two
        // bones have turns alone. The order must match the text format, as keys are told apart by
        // their place and leading letter.
        std::string text = "rate " + std::to_string(rate) + "\nframes " + std::to_string(frames) + "\nbone 6\n";
        char        line[160];
        for (int i = 0; i < frames; ++i)
        {
            const quaternion q = TurnY(k.twist(i));
            // Seven significant digits keep the keys close to their float values, and four such
            // numbers fit well within the line buffer.
            std::snprintf(line, sizeof line, "r %.7g %.7g %.7g %.7g\n", q.x, q.y, q.z, q.w);
            text += line;
        }
        for (int i = 0; i < frames; ++i)
        {
            const vector3 t = k.root(i);
            std::snprintf(line, sizeof line, "t %.7g %.7g %.7g\n", t.x, t.y, t.z);
            text += line;
        }
        text += "bone 2\n";
        for (int i = 0; i < frames; ++i)
        {
            const quaternion q = TurnZ(k.bend(i));
            std::snprintf(line, sizeof line, "r %.7g %.7g %.7g %.7g\n", q.x, q.y, q.z, q.w);
            text += line;
        }
        // The last bone still needs a key for each frame, so it repeats the identity turn.
        text += "bone 2\n";
        for (int i = 0; i < frames; ++i)
            text += "r 0 0 0 1\n";
        TOOLS_AnimKeys keys;
        std::string    error;
        // A failed assertion leaves this function but not the test that called it, which would go
        // on without the stream.
        ASSERT_TRUE(TOOLS_ParseAnimKeys(text, keys, error)) << error;
        std::vector<u8> out;
        ASSERT_TRUE(TOOLS_WriteAnim(keys, TOOLS_AnimOptions(), out, error)) << error;
        Write(name, out);
    }
    static std::vector<x_std::string> Names(std::initializer_list<const char*> names)
    {
        std::vector<x_std::string> v;
        for (const char* n : names)
            v.push_back(n);
        return v;
    }
    // Takes plain integers for the play mode and blend type and casts them unchecked, so a test
    // must pass values the enums have.
    static CAnimData Request(int index, int mode = 0, u32 rootFlags = 0, int blendType = 0, float blendTime = 0.0f,
                             u32 flags = 0)
    {
        CAnimData d;
        d.m_Animation = index;
        d.m_PlayMode  = (Anim::ePlayMode)mode;
        d.m_RootFlags = rootFlags;
        d.m_BlendType = (CMesh::eBlendType)blendType;
        d.m_BlendTime = blendTime;
        d.m_Flags     = flags;
        return d;
    }

    RigResource m_Rig;
};

inline void ExpectMatrixNear(const matrix4& a, const matrix4& b, float eps = 1e-4f)
{
    // Non-fatal checks, so one run reports all the elements that differ.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "row " << r << " column " << c;
}
