// A skinned mesh resource: the skeleton, the materials, the detail levels,
// the skinning programme (skin ops run once a frame per instance), the
// packet layout that carries the skinned vertices to the transform
// microcode and the optional morph targets. Written by datatool geom --rig
// (tools/lib/DynamicGeomWriter.h).
#pragma once

#include "animation/MorphTargets.h"
#include "base/x_math.h"
#include "ps2render/skin/SkinOps.h"
#include "render/DynamicMeshResourceBase.h"
#include "render/RenderManager.h"

#include <vector>

class PS2CHairExtension;

class CDynamicMeshResource : public CDynamicMeshResourceBase
{
public:
    // One drawable piece with one material (24 bytes in the file).
    struct CChunk
    {
        s32 m_unused0          = 0;
        s32 m_unused1          = -1;
        s32 m_materialIndex    = -1; // local; -1 none, -2 and -3 special
        s32 m_originalMaterial = -1;
        s32 m_subchunkCount    = 0;
        s32 m_firstSubchunk    = -1;
    };
    // The bones loaded into the skinning unit at once.
    struct CSubchunk
    {
        s32 m_boneCount        = 0;
        s32 m_firstMatrixIndex = -1;
    };
    // Where one skinned block and its control codes go.
    struct PacketEntry
    {
        u32 skinnedOffset;
        u32 controlOffset;
        u16 skinnedBytes;
        u16 controlBytes;
    };
    static_assert(sizeof(CChunk) == 24 && sizeof(CSubchunk) == 8 && sizeof(PacketEntry) == 12);
    enum
    {
        CHUNK_MATERIAL_EXISTS = 2,
    };

    CDynamicMeshResource() = default;
    // Waits for the graphics to finish with the frame first.
    ~CDynamicMeshResource() override;

    // Reads the MESH form the reader is in. A wrong version or target type
    // stops the read with its message; a table that does not fit its chunk,
    // an op or an offset outside its bytes, a palette of more than 64 bones
    // or a bone outside the skeleton stops it with a warning and leaves
    // nothing to draw.
    void Load(Iff* iff, int meshOption, signed char byteOption) override;

    int GetNumMorphTargets() const { return m_pMorphTargets ? m_pMorphTargets->m_numTargets : 0; }
    s32 GetNTriangles() const { return m_triangleCount; }
    // Loaded to the end: something to skin and draw.
    bool IsDrawable() const { return m_Complete && m_lodCount > 0 && m_chunkCount > 0; }

    // {opCount, firstOp} of subchunk S (in chunk order) at LOD L.
    void SkinInfo(int s, int lod, u16& opCount, u16& firstOp) const;
    // {entryCount, firstEntry} of chunk C at LOD L.
    void               PacketInfo(int c, int lod, u16& entryCount, u16& firstEntry) const;
    const PacketEntry& Entry(int e) const { return m_PacketEntries[size_t(e)]; }
    t_SkinOpHdr*       SkinOp(int index) const { return m_SkinOps[size_t(index)]; }

    s32                                  m_triangleCount = 0;
    s32                                  m_chunkCount    = 0;
    std::vector<CChunk>                  m_Chunks;
    std::vector<CRenderManager::CGroup*> m_ChunkGroups;
    std::vector<u32>                     m_ChunkFlags;
    s32                                  m_morphItemCount = 0;
    std::vector<u8>                      m_ControlData;
    u8*                                  m_pControlArena = nullptr; // the same bytes, where DMA reads them
    std::vector<u32>                     m_SkinOutputSize;          // bytes a frame, per LOD
    bool                                 m_HasMatrixIndices = false;
    std::vector<u16>                     m_MatrixIndices;
    std::vector<u8>                      m_SkinData; // 16-byte aligned
    std::vector<t_SkinOpHdr*>            m_SkinOps;  // the op table, as pointers into the op bytes
    s32                                  m_subchunkCount = 0;
    std::vector<CSubchunk>               m_Subchunks;
    std::vector<u8>                      m_SkinInfo;
    s32                                  m_lodCount = 0;
    std::vector<f32>                     m_LodDistances;
    std::vector<u8>                      m_PacketInfo;
    u32                                  m_packetEntryOffset = 0;
    std::vector<PacketEntry>             m_PacketEntries; // read at the entry offset
    s32                                  m_hasHair = 0;
    // Hair and cloth ("HAIR", "HCOL", "HCON"); owned. A refused "HAIR"
    // leaves none: the mesh is then drawn without simulation.
    PS2CHairExtension* m_pHair = nullptr;
    // Hair that the draw simulates.
    bool HasHair() const { return m_hasHair && m_pHair; }
    // Around the bind-pose vertices of the ops (what the lights are asked for).
    vector3 m_SphereCentre = vector3(0, 0, 0);
    f32     m_SphereRadius = 0.0f;

private:
    bool ReadTables(Iff& iff, const char*& why);
    bool Check(const char*& why);
    void LoadHair(Iff& iff);
    void Bounds();
    void Clear();

    bool m_Complete = false;
};
