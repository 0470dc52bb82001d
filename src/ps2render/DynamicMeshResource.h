// A skinned mesh resource: the skeleton, the material list and, until the
// console's skinning programme arrives, the provisional rigid vertex chunk
// "RVTX" and the morph targets' deltas that datatool geom --rig writes (laid out in
// tools/lib/GeomWriter.h): vertices bound to one bone each, triangle groups
// by material, and per-target position deltas.
// Stand-in until the skinning pipeline: rigidly bound vertices in place of the skin ops, packets and LOD tables.
#pragma once

#include "animation/MorphTargets.h"
#include "base/x_math.h"
#include "ps2render/ImmediateMeshDraw.h"
#include "render/DynamicMeshResourceBase.h"

#include <vector>

class CDynamicMeshResource : public CDynamicMeshResourceBase
{
public:
    enum
    {
        VERSION_BYTES = 4,
        VERTEX_BYTES  = 40,
        MAX_VERTICES  = 0x100000,
    };

    CDynamicMeshResource() = default;
    ~CDynamicMeshResource() override;

    // Reads the MESH form the reader is in: "VERS" (3.1), "TRIS", "TGET"
    // (2), the "SKEL" form, the material chunks, "RVTX" and an optional
    // "MORP" form. A wrong version or target type stops the read; a damaged
    // skeleton, vertex chunk or morph form is refused with a warning and
    // leaves the resource with nothing to draw.
    void Load(Iff* iff, int meshOption, signed char byteOption) override;

    Anim::CSkeleton& GetSkeleton() { return m_Skeleton; }
    int              GetNumMorphTargets() const { return m_pMorphTargets ? m_pMorphTargets->m_numTargets : 0; }
    s32              GetNTriangles() const { return m_TriangleTotal; }
    // Something to draw: a skeleton and bound vertices.
    bool IsDrawable() const { return m_Skeleton.GetNumBones() > 0 && !m_Groups.empty(); }

    // The bind-pose vertices (model space) and their bones.
    std::vector<vector3> m_Positions;
    std::vector<vector3> m_Normals;
    std::vector<vector2> m_UVs;
    std::vector<color>   m_Colours; // as the immediate-mode drawing takes them
    std::vector<s16>     m_Bones;
    // Three vertex indices a triangle, group by group.
    std::vector<u32>             m_Indices;
    std::vector<CImmediateGroup> m_Groups;
    s32                          m_TriangleTotal = 0;
    vector3                      m_SphereCentre  = vector3(0, 0, 0);
    f32                          m_SphereRadius  = 0.0f;

private:
    bool ReadVertices(Iff& iff, const char*& why);
    bool ReadMorphs(Iff& iff, const char*& why);
    void Clear();
};
