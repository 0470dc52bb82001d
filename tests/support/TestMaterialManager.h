// A material manager for tests: plain materials that draw nothing, and a
// helper that fills slots up to a given one with one-stage materials.
#pragma once

#include "render/MaterialManager.h"

class TestMaterial : public CBaseMaterial
{
public:
    explicit TestMaterial(int slot) : CBaseMaterial(slot) {}
    void Activate(float, const CAnimTimer*, int) override { ++m_Activations; }
    int  m_Activations = 0;
};

class TestMaterialManager : public CMaterialManager
{
public:
    int CreateNewMaterial() override
    {
        FlushKilledMaterials(0);
        const int slot = TakeMaterialSlot();
        if (slot >= 0)
            PutMaterial(slot, new TestMaterial(slot));
        return slot;
    }
    int NewMaterialFromBitmap(x_bitmap*) override { return -1; }

    // Makes materials until the slot exists; gives it one stage.
    CBaseTextureStage* StageOf(int slot)
    {
        while (GetMaterialsInUse() <= slot)
            if (CreateNewMaterial() < 0)
                return nullptr;
        CBaseMaterial* m = GetMaterial(slot);
        if (m->GetNTextureStages() == 0)
            m->SetDefault();
        return m->GetStage(0);
    }
};
