// The console's render manager: the frame's matrix pool, render groups per
// material slot and the drawing of the deferred batches.
#pragma once

#include "render/RenderManager.h"

#include <memory>
#include <vector>

struct LightParameters;

class CPS2RenderManager : public CRenderManager
{
public:
    // Behind the pool: where a reservation past it writes (a batch's matrix
    // count is 8-bit), never drawn.
    static constexpr int MATRIX_SPILL = 256;

    CPS2RenderManager();
    ~CPS2RenderManager() override;

    CGroup* AddGroup(int id) override;
    void    RemoveGroup(int id) override;
    CGroup* GetGroup(int id, int) override;
    int     WhichGroup(int id) override;
    void    DeferredPreRender() override;
    // Stand-in until the console render manager of the VU1 work: draws the
    // instance list in order, each material activated once before its chain.
    void DeferredRender(int, int) override;

    // The lights of an object at p (object-to-world M) from the current
    // light manager, and the ambient tint at p from the ambient volumes
    // (0x40404040 unless a volume answers) into m_AmbientTint; returns the
    // number of lights. No light manager: 0, the record untouched.
    // Stand-in until the console render manager's lighting: answers the lights (the stand-in static mesh applies them)
    // and the packed tint, left unapplied.
    int GetLightParameters(LightParameters* params, vector3* p, const matrix4* M);

    u32 m_AmbientTint = 0x40404040;

    std::unique_ptr<matrix4[]>           m_Pool;
    std::vector<std::unique_ptr<CGroup>> m_Groups;
};
