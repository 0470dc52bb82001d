// The console's half of hair and cloth: the "HAIR" chunk (the simulated
// vertices, where each lies in the skinned output, the distance constraints
// and the settings), the constraints' relaxation, and the frame's
// simulation of one instance inside the skinned mesh's draw: it reads the
// animated pose from the freshly skinned output, steps at a fixed rate in
// world space and writes positions and normals back before the output is
// drawn. Between steps the cloth follows the character rigidly.
//
// The hair chunk's skinned data is a run of blocks: a 16-byte header, then
// a normal and a position quadword per slot. An influence {block, unused,
// slot} names slot S of block B, at quadword B + 2 + 2 (offset[B] + S) from
// the chunk's first packet, offset[B] being the slots of the blocks before.
#pragma once

#include "ps2render/cloth/HairExtension.h"

class CDynamicMesh;
class CDynamicMeshResource;
class PS2CHairExtension;

struct PS2CHairInfluence
{
    s32 m_Bone   = 0;
    s32 m_Unused = 0;
    s32 m_Slot   = 0;
};

class PS2CConstraint : public CConstraint
{
public:
    PS2CConstraint() = default;
    using CConstraint::Relax;
    // Moves both ends towards the rest length without a square root; a
    // constraint of rest length 0 whose ends meet is left alone.
    void Relax(PS2CHairExtension* hair);

    s32               m_ACount = 0;
    PS2CHairInfluence m_A[4];
    s32               m_VertexA = 0;
    s32               m_BCount  = 0;
    PS2CHairInfluence m_B[4];
    s32               m_VertexB  = 0;
    f32               m_Extra[2] = {1.0f, 1.0f};
};

class PS2CHairInstance
{
public:
    PS2CHairInstance() = default;

    void Initialize(CDynamicMesh* mesh, PS2CHairExtension* hair);
    void StoreL2W(const matrix4* l2w);
    void SetHairClothFrameOffset(CDynamicMesh* mesh, unsigned int offset);

    matrix4              m_InverseRender = Identity();
    f32                  m_Clock         = 0.0f;
    s32                  m_TimeAdvanced  = 0;
    matrix4              m_StepTransform = Identity();
    matrix4              m_Work          = Identity();
    u16                  m_Serial        = 0;
    std::vector<vector3> m_Previous, m_Current, m_Normals;
    vector3              m_LastRoot       = vector3(0, 0, 0);
    s32                  m_Initialised    = 0;
    u32                  m_FrameOffset    = 0;
    s32                  m_FrameOffsetSet = 0;
    std::vector<vector4> m_History;

private:
    static matrix4 Identity()
    {
        matrix4 m;
        m.Identity();
        return m;
    }
};

class PS2CHairExtension : public CHairExtension
{
public:
    static constexpr int kOffsetEntries = 100;

    PS2CHairExtension();
    using CHairExtension::CheckForInsaneVelocity;
    using CHairExtension::SetTime;

    bool Load(Iff* iff) override;
    bool ParseHair(const u8* data, size_t bytes);
    void Dump() override;
    void ApplyFlexibility(int) override;
    // Whether every slot lies inside the hair chunk's skinned data at LOD 0.
    bool Fits(const CDynamicMeshResource& r);

    void Initialize(CDynamicMesh* mesh, const CDynamicMeshResource* r);
    void Animate(CDynamicMesh* mesh, const CDynamicMeshResource* r, const matrix4* l2w);
    void SetTime(float dt, int frame, CDynamicMesh* mesh);
    void CheckForInsaneVelocity(CDynamicMesh* mesh, const CDynamicMeshResource* r);
    // One simulation step of the bound instance.
    void Step(const matrix4* bones, vector4* history);
    void UpdateVertexBuffer();
    void UpdatePositionAndVertexBuffer(const matrix4* l2w, CDynamicMesh* mesh);
    // The hair chunk's first packet in MESH's skinned output this frame.
    u8* ChunkData(const CDynamicMesh* mesh, const CDynamicMeshResource* r) const;

    // Quadword of influence K's position in the chunk data.
    size_t SlotIndex(const PS2CHairInfluence& in) const
    {
        return size_t(in.m_Bone) + 2 + 2 * size_t(m_BoneOffsets[size_t(in.m_Bone)] + in.m_Slot);
    }
    const PS2CHairInfluence& Influence(int vertex, int k) const { return m_Influences[size_t(4 * vertex + k)]; }
    vector3                  Animated(int vertex) const;

    s32                            m_BoneCount = 0;
    std::vector<s32>               m_BoneOffsets;
    f32                            m_RelaxWeights[2] = {1.0f, 1.0f};
    u8*                            m_pChunkData      = nullptr;
    s32                            m_SerialCounter   = 0;
    std::vector<PS2CHairInfluence> m_Influences; // four a vertex
};
