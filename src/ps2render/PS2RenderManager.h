// The console's render manager: the frame's matrix pool, the render groups
// (one per material, in 16 lists by the material's flags) whose DMA packet
// chains are spliced into the display list once a pass, the pass set-up of
// the VU1 state, and the per-instance lights.
#pragma once

#include "ps2render/PS2Material.h"
#include "render/RenderManager.h"

#include <memory>
#include <vector>

struct LightParameters;
struct _sceDmaTag;

class CPS2RenderManager : public CRenderManager
{
public:
    // Behind the pool: where a reservation past it writes (a batch's matrix
    // count is 8-bit), never drawn.
    static constexpr int MATRIX_SPILL = 256;
    static constexpr int GROUP_LISTS  = 16;
    static constexpr int ALWAYS_LIST  = 8; // materials with FLAG_LIST_8 land here
    static constexpr u32 FLAG_LIST_8  = 0x40;
    // The shadow-receiving pass (context 3): alpha test GREATER than this.
    static constexpr int SHADOW_REFERENCE = 125;

    // A material's chain of DMA "next"-tagged packets for this pass.
    class CPS2Group : public CGroup
    {
    public:
        explicit CPS2Group(int id) : CGroup(id) {}
        ~CPS2Group() override {}
        // Appends a chain; the tail's address word is set to FIRST. A
        // non-zero time and a timer replace the stored ones.
        void Add(_sceDmaTag* first, _sceDmaTag* last, float time, CAnimTimer* timer);
        // Hands out the chain and empties the group; null when empty.
        _sceDmaTag* Render(_sceDmaTag** head, _sceDmaTag** tail);

        _sceDmaTag* m_head  = nullptr;
        _sceDmaTag* m_tail  = nullptr;
        float       m_time  = 0.0f;
        CAnimTimer* m_timer = nullptr;
    };
    using GroupList = std::vector<std::unique_ptr<CPS2Group>>;

    CPS2RenderManager();
    ~CPS2RenderManager() override;

    CGroup* AddGroup(int material) override;
    void    RemoveGroup(int material) override;
    // The material's group in its list, made when absent; null when the
    // material does not exist.
    CGroup* GetGroup(int material, int list) override;
    int     WhichGroup(int material) override;
    void    ActivateMaterial(int material, float time, const CAnimTimer* timer) override;
    void    UpdateMaterial(int, float, const CAnimTimer*) override {}
    void    DeferredPreRender() override;
    void    DeferredRender(int, int) override;
    void    HandleEndOfFrame() override;

    // The list of a material's class (LIST -1: from its flags); null when
    // the material does not exist.
    GroupList* GetGroupList(int material, int list);
    // The list index a material's flags give (0 to 15).
    static int GroupClass(u32 flags);
    // A material's four pass settings; null for an index out of range or an
    // empty slot.
    const CPS2Material::RenderSettings* GetRenderSettings(int material) const;

    // The lights of an object at p (object-to-world M) for the VU1 lighting:
    // colours times 170 and the ambient tint, directions in object space,
    // transposed into the three rows; the specular vector a quarter of its
    // direction less the view's centre ray. Returns the number of lights (0
    // while shadows are collected, the record untouched).
    int GetLightParameters(LightParameters* params, vector3* p, const matrix4* M);

    int m_microCodeId  = -1;
    int m_drawing      = 0;
    int m_lastPageFlip = -1;
    int m_passIndex    = 0;
    // The microcode was put on VU1 by a pass set-up into a display list.
    int m_vu1Ready = 0;
    // Between DeferredPreRender and DeferredRender: what is filed is drawn.
    int m_passOpen = 0;

    std::unique_ptr<matrix4[]> m_Pool;
    GroupList                  m_groupLists[GROUP_LISTS];
};
