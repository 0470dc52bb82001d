// The console's skinned mesh: one placed copy of a skinned mesh resource.
// The skinned mesh base plays its animations; each frame's first draw
// evaluates the skeleton, tests the bounds against the view, picks the
// detail level, gathers the morphs and skins the resource's ops through the
// scratch buffers into the skin FIFO (ps2render/skin/); every draw then
// reads the skinned blocks and their control codes back into triangles.
// Stand-in until the dynamic mesh's packet chains reach the render groups: the skinned blocks are drawn through the
// immediate mode the static mesh uses.
#pragma once

#include "ps2render/ImmediateMeshDraw.h"
#include "ps2render/skin/SkinOps.h"
#include "render/DynamicMeshBase.h"

#include <vector>

class CDynamicMeshResource;
class CMorphTargets;
class CRollingBuffer;

class CDynamicMesh : public CDynamicMeshBase
{
public:
    explicit CDynamicMesh(CMeshResource* resource);
    ~CDynamicMesh() override;

    void Update(float dt, float* previousTime, float* currentTime) override;
    void Render(const matrix4* m) override;
    int  GetMaterialCount() const override;
    int  GetMaterial(int index) const override;
    int  GetTriangleCount() const override;
    int  GetGlobalMaterialIndex(int index) const override;
    int  GetNumberofLODs() const override;
    void ForceMaterial(int material) override;

    // The detail level for the cameras: how many switch values from entry
    // 1 on lie below the nearest camera's distance less the bounding
    // radius, scaled by tan(fov / 2).
    int GetHighestLOD(const matrix4* world, const CDynamicMeshResource* resource) const;
    // Skins the resource at LOD by BONES (one skinning matrix a bone, model
    // space) through the pipeline into the skin FIFO: null when the FIFO is
    // full or the resource has nothing to draw.
    u8* Skin(const matrix4* bones, int lod);
    // The triangles of the skinned output at LOD, chunk by chunk.
    void Decode(const u8* output, int lod);
    // Skins by the evaluated matrices as they stand and draws at M.
    void RenderPosed(const matrix4* m);

    // One skinned vertex as the decode reads it.
    struct SkinnedCorner
    {
        vector3 position, normal;
        vector2 uv;
        color   colour;
    };
    std::vector<vector3>         m_CornerPositions;
    std::vector<vector3>         m_CornerNormals;
    std::vector<vector2>         m_CornerUVs;
    std::vector<color>           m_CornerColours;
    std::vector<CImmediateGroup> m_Groups;

    s32 m_ForcedLOD   = -1;
    u8  m_lod         = 0;
    u8* m_pSkinOutput = nullptr; // this frame's skinned data
    int m_skinFrame   = -1;

    CDynamicMeshResource* Resource() const { return m_pDynamicResource; }

    // The skin FIFO and the skinning pipeline (ps2render/skin/).
    static void  InstallSkinFifo(unsigned int maxAllocations, unsigned int bytes);
    static void  RemoveSkinFifo();
    static void* SkinFifoPtr();
    static void  ResetFifoStats() {}
    // Appends the progress token: a CNT tag chained into the display list's
    // token chain and {MARK s_CurrentDrawId, NOP, NOP, NOP}.
    static void AddDrawTokenToDlist();
    static void UpdateSkinOp(t_SkinOpHdr* op, const CMorphTargets* targets, const Morph::CMorphTable& table)
    {
        SkinOps::UpdateSkinOp(op, targets, table);
    }
    // An instance's first skinning in a frame: the microcode upload's
    // bookkeeping, the release of the FIFO space whose token VIF1 has passed,
    // and BYTES (+ 15, aligned to 16) of FIFO; null when the FIFO is full.
    static u8* BeginSkinning(unsigned int bytes);
    // Bones into the skinning unit: the whole skeleton (at most 64), or the
    // palette INDICES[0 .. COUNT) of it (an index past BONES loads nothing).
    static void UploadBones(const matrix4* bones, int boneCount);
    static void UploadPalette(const matrix4* bones, int boneCount, const u16* indices, int count);
    // Runs OPCOUNT ops through the three scratch buffers (copy in, process,
    // copy out), writing from OUTPUT, advanced by each op's outBytes; no copy
    // reaches END or takes more than a scratch buffer.
    static void RunSkinOps(t_SkinOpHdr* const* ops, int opCount, u8*& output, const u8* end,
                           const CMorphTargets* targets, const Morph::CMorphTable& table);

    static CRollingBuffer* s_pSkinFifo;
    static u16             s_CurrentDrawId;
    static u16             s_MostRecentDrawId;
    static int             s_iMicrocodeFrame;
    // Uploads of the skinning programme, copies into and out of the scratch
    // buffers (what a profiler or a test looks at).
    static int s_MicrocodeUploads;
    static int s_CopiesIn;
    static int s_CopiesOut;

private:
    void DrawDecoded(const matrix4& world);

    CDynamicMeshResource* m_pDynamicResource = nullptr;
    bool                  m_Visible          = true; // the last evaluation's clip test
    CImmediateMeshDrawer  m_Drawer;
};
