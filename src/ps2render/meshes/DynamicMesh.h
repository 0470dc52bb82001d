// The console's skinned mesh: one placed copy of a skinned mesh resource.
// The skinned mesh base plays its animations and Update evaluates the bone
// matrices; each frame's first draw picks the detail level, gathers the
// morphs and skins the resource's ops through the scratch buffers into the
// skin FIFO (ps2render/skin/). Every draw then patches the instance's
// prebuilt chains (double-buffered by the page-flip parity) over the skinned
// blocks and hands one chain per chunk to its material's render group.
#pragma once

#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/skin/SkinOps.h"
#include "render/DynamicMeshBase.h"
#include "render/LightManager.h"

#include <vector>

class CDynamicMeshResource;
class CMorphTargets;
class CRollingBuffer;
struct _sceDmaTag;

namespace DynamicPrebuild
{
// One draw's wrapper: REF transform information, CALL clip-and-shadow
// packet, CALL the chunk's tag list, NEXT (the group's link); even frames'
// four tags, then the odd frames'.
struct WrapperDMATagsEvenOdd
{
    enum
    {
        TRANS = 0,
        CLIP  = 1,
        LIST  = 2,
        NEXT  = 3,
        ODD   = 4,
    };
    _sceDmaTag* m_pTags = nullptr; // eight, in the arena
};

// A chunk's per-draw data: for each parity a list of five tags (REF UV
// transform, REF render flags, REF context changes, CALL geometry chain,
// RET) with its three buffers, and a wrapper per draw index of the frame.
struct PerGeom
{
    enum
    {
        UV      = 0,
        FLAGS   = 1,
        CONTEXT = 2,
        CALL    = 3,
        RET     = 4,
        TAGS    = 5,
    };
    _sceDmaTag*                        m_pTags       = nullptr; // ten: even list, odd list
    u8*                                m_pBuffers    = nullptr; // UV, flags, context; even then odd
    u8*                                m_pUV[2]      = {};
    u8*                                m_pFlags[2]   = {};
    u8*                                m_pContext[2] = {};
    std::vector<WrapperDMATagsEvenOdd> m_Wrappers;
    _sceDmaTag*                        List(int odd) const;
};
} // namespace DynamicPrebuild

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
    void SetHairClothFrameOffset(unsigned int offset) override;

    // The detail level for the cameras: how many switch values from entry
    // 1 on lie below the nearest camera's distance less the bounding
    // radius, scaled by tan(fov / 2).
    int GetHighestLOD(const matrix4* world, const CDynamicMeshResource* resource) const;
    // Skins the resource at LOD by BONES (one skinning matrix a bone, model
    // space) through the pipeline into the skin FIFO: null when the FIFO is
    // full or the resource has nothing to draw.
    u8* Skin(const matrix4* bones, int lod);
    // The next chunk's per-draw data of this draw; null when all are used.
    DynamicPrebuild::PerGeom* AllocatePerGeom();
    // The geometry chain of chunk C at LOD L in the buffer of parity ODD;
    // null when the chunk has nothing at that level.
    _sceDmaTag* GeometryChain(int c, int lod, int odd) const;

    s32 m_ForcedLOD   = -1;
    u8  m_lod         = 0;
    u8* m_pSkinOutput = nullptr; // this frame's skinned data
    int m_skinFrame   = -1;

    // Bone 0's evaluated matrix as Update left it: the bounding sphere is
    // culled where the root carries it.
    matrix4 m_RootBone;

    // Per draw of a frame: transform information buffers by parity.
    std::vector<u8*>                      m_TransInfo[2];
    u8*                                   m_pCurrentTransInfo = nullptr;
    s32                                   m_TransInfoSize     = 0;
    std::vector<DynamicPrebuild::PerGeom> m_PerGeoms; // one a chunk
    s32                                   m_PerGeomUsed = 0;
    _sceDmaTag*                           m_pChains[2]  = {};
    std::vector<s32>                      m_ChainStart; // chunk x LOD quadword index, -1 none
    s32                                   m_RenderFrame = -1;
    s32                                   m_DrawIndex   = 0;
    LightParameters                       m_LightParameters;
    s32                                   m_LightCode = 0;
    PS2CHairInstance                      m_HairInstance;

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
    static u8*             s_pSkinFifoMemory; // the arena block the FIFO hands out
    static u16             s_CurrentDrawId;
    static u16             s_MostRecentDrawId;
    static int             s_iMicrocodeFrame;
    // Uploads of the skinning programme, copies into and out of the scratch
    // buffers (what a profiler or a test looks at).
    static int s_MicrocodeUploads;
    static int s_CopiesIn;
    static int s_CopiesOut;

private:
    void BuildChains();
    void BuildPerGeoms();
    void FreeBuffers();
    // Hands every shown chunk to its group; CLIP from the frustum test.
    void SubmitChunks(int clip);
    // The frame's hair and cloth, once the skinning has run.
    void AnimateHair(const matrix4& world);

    CDynamicMeshResource* m_pDynamicResource = nullptr;
};
