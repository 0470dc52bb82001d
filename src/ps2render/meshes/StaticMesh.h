// The console's static mesh: one placed copy of a static mesh resource. It
// owns, per geometry chunk, a small prebuilt DMA chain (a wrapper of five
// tags for each frame parity and one block of eight call tags per draw in a
// frame) that a draw only patches and hands to the render group of the
// chunk's material. Everything the hardware reads is double-buffered by the
// parity of the page-flip count.
#pragma once

#include "render/LightManager.h"
#include "render/StaticMeshBase.h"

#include <vector>

class CStaticMeshResource;
struct _sceDmaTag;

namespace Prebuild
{
// The addresses of the five tags of one wrapper chain, for patching.
struct WrapperDMATagsEvenOdd
{
    enum
    {
        SLOTS = 5
    };
    s32         m_NSlots        = SLOTS;
    _sceDmaTag* m_pSlots[SLOTS] = {};
    s32         m_Cursor        = 0;
    s32         m_FirstSlot     = 0;
    _sceDmaTag* m_pFirst        = nullptr;
    s32         m_LastSlot      = SLOTS - 1;
    _sceDmaTag* m_pLast         = nullptr;
};

struct PerGeom
{
    u8*                    m_pContextEven = nullptr;
    u8*                    m_pContextOdd  = nullptr;
    _sceDmaTag*            m_pTags        = nullptr; // ten: the even wrapper, then the odd one
    WrapperDMATagsEvenOdd* m_pEven        = nullptr;
    WrapperDMATagsEvenOdd* m_pOdd         = nullptr;
    // One block of eight tags per draw index (0-3 even, 4-7 odd).
    std::vector<_sceDmaTag*> m_CallBlocks;
};
} // namespace Prebuild

class CStaticMesh : public CStaticMeshBase
{
public:
    // Slots of the wrapper chain and tags of a call block.
    enum
    {
        SLOT_UV      = 0,
        SLOT_FLAGS   = 1,
        SLOT_CONTEXT = 2,
        SLOT_PACKET  = 3,
        SLOT_RETURN  = 4,
        CALL_CLIP    = 0,
        CALL_TRANS   = 1,
        CALL_WRAPPER = 2,
        CALL_NEXT    = 3,
        CALL_ODD     = 4, // the odd frame's tags follow the even frame's
    };
    // The render manager's triangle counters this mesh adds to.
    enum
    {
        TRIANGLES_DRAWN  = 0,
        TRIANGLES_CULLED = 1,
    };

    struct PerMaterial
    {
        u8*                m_pUVEven    = nullptr;
        u8*                m_pUVOdd     = nullptr;
        u8*                m_pFlagsEven = nullptr;
        u8*                m_pFlagsOdd  = nullptr;
        s32                m_NChunks    = 0;
        Prebuild::PerGeom* m_pPerGeom   = nullptr;
    };

    CStaticMesh(CMeshResource* resource, int option);
    ~CStaticMesh() override;
    CStaticMesh(const CStaticMesh&)            = delete;
    CStaticMesh& operator=(const CStaticMesh&) = delete;

    void Initialize();

    // Culls by the resource's sphere, prepares this draw's transform
    // information and lights, and hands every shown chunk's chain to its
    // material's render group. A mesh with a hierarchy draws that instead.
    void Render(const matrix4* m) override;
    int  GetMaterialCount() const override;
    int  GetMaterial(int index) const override;
    int  GetTriangleCount() const override;
    int  GetGlobalMaterialIndex(int index) const override;
    // Shown and hidden in the resource: every copy of it together.
    void ShowSubspaces(int count, const int* ids) override;
    void HideSubspaces(int count, const int* ids) override;
    void SetMaterialVisibility(int material, float visibility) override;
    void ForceMaterial(int material) override;

    // The material a list of global material GLOBAL is drawn with: a
    // substitution, else the forced material, else the selected texture
    // set's, else its own; -1 for none.
    int EffectiveMaterial(int global) const;

    CStaticMeshResource* Resource() const { return m_pStaticResource; }
    PerMaterial* GetPerMaterial(int i) const { return i >= 0 && i < m_NMaterials ? &m_pPerMaterial[i] : nullptr; }
    // The call block of draw INDEX of a chunk, built when missing.
    _sceDmaTag* CallBlock(Prebuild::PerGeom& geom, int index);

    u8*              m_pDataBlock   = nullptr;
    s32              m_Option       = 0; // stored, not interpreted
    s32              m_NMaterials   = 0;
    PerMaterial*     m_pPerMaterial = nullptr;
    std::vector<u8*> m_TransEven;
    std::vector<u8*> m_TransOdd;
    s32              m_TransInfoSize = 0;
    s32              m_LastPageFlip  = -1;
    s32              m_DrawIndex     = 0;
    u8*              m_pCurrentTrans = nullptr;
    LightParameters  m_LightParameters;
    f32              m_LightingRadius = 0.0f;
    s32              m_DebugDisplay   = 0;
    u32              m_LightsSeen     = 0; // the light manager's change word at the last draw

private:
    static _sceDmaTag* NewCallBlock(const Prebuild::PerGeom& geom);

    CStaticMeshResource* m_pStaticResource = nullptr;
};

// The clip result of the last static mesh draw: low 16 bits 0 culled or 2
// clipped; bit 16 set by the resource's draw; bit 24 when world geometry's
// first sphere overlaps its point light.
extern u32 g_ClipResult;
