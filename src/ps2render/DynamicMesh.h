// The console's skinned mesh: one placed copy of a skinned mesh resource.
// The skinned mesh base plays its animations; each frame's first draw
// evaluates the skeleton, tests the bounds against the view and gathers the
// morphs, then every draw skins the resource's rigidly bound vertices by
// their bones' matrices (morph targets first) and draws the triangles
// through the immediate-mode drawing the static mesh uses.
// Stand-in until the skinning pipeline: rigid skinning on the CPU in place of the vector unit's skin ops and packets.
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
    int  GetNumberofLODs() const override { return 1; }
    void ForceMaterial(int material) override { CMesh::ForceMaterial(material); }

    // The bind-pose vertices carried by BONES (one skinning matrix a bone,
    // model space) after the morph table's deltas (an item a vertex): the skinned positions and
    // normals, and the corner arrays of the groups. False for a resource
    // with nothing to draw.
    bool Skin(const matrix4* bones);
    // Skins by the evaluated matrices as they stand and draws at M.
    void RenderPosed(const matrix4* m);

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

    // What the last Skin made: per vertex, then per corner.
    std::vector<vector3> m_Skinned;
    std::vector<vector3> m_SkinnedNormals;
    std::vector<vector3> m_CornerPositions;
    std::vector<vector3> m_CornerNormals;
    std::vector<vector2> m_CornerUVs;
    std::vector<color>   m_CornerColours;

private:
    CDynamicMeshResource* m_pDynamicResource = nullptr;
    bool                  m_Posed            = false; // evaluated since the last update
    bool                  m_Visible          = true;  // the last evaluation's clip test
    CImmediateMeshDrawer  m_Drawer;
};
