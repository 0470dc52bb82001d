// The console's render manager: the frame's matrix pool, render groups per
// material slot and the drawing of the deferred batches.
#pragma once

#include "render/RenderManager.h"

#include <memory>
#include <vector>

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

    std::unique_ptr<matrix4[]>           m_Pool;
    std::vector<std::unique_ptr<CGroup>> m_Groups;
};
