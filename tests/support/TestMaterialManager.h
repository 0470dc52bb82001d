// A material manager for tests: plain materials that draw nothing, and a
// helper that fills slots up to a given one with one-stage materials.
#pragma once

#include "engine/gfx/PS2_VRAM.h"
#include "render/MaterialManager.h"

#include <vector>

// A texture over a bitmap the test keeps, with a frame count of its own;
// every frame shows that bitmap.
class TestTexture : public CBaseTexture
{
public:
    TestTexture(x_bitmap* bitmap, int frames) : CBaseTexture(bitmap), m_pShown(bitmap) { m_FrameCount = frames; }
    void      Activate(int stage, float, const CAnimTimer*, int) override { VRAM_ActivateStage(*m_pShown, stage); }
    x_bitmap* m_pShown;
};

class TestMaterial : public CBaseMaterial
{
public:
    explicit TestMaterial(int slot) : CBaseMaterial(slot) {}
    void Activate(float, const CAnimTimer*, int) override { ++m_Activations; }
    int  m_Activations = 0;
};

// A test material that, as the console's materials do, puts its stage
// textures on the drawing when it is activated; it counts its activations.
class TexturedTestMaterial : public TestMaterial
{
public:
    using TestMaterial::TestMaterial;
    void Activate(float time, const CAnimTimer* timer, int frame) override
    {
        TestMaterial::Activate(time, timer, frame);
        for (int s = 0; s < GetNTextureStages(); ++s)
            if (g_pMaterialManager)
                g_pMaterialManager->ActivateTexture(GetTextureIndex(s), s, time, timer, 0);
    }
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

    // A texture slot holding a bitmap the test keeps; -1 when full.
    int AddTexture(x_bitmap* bitmap, int frames)
    {
        const int slot = FindTextureSlot();
        if (slot >= 0)
            m_Textures[slot] = new TestTexture(bitmap, frames);
        return slot;
    }
    // Puts a material of the test's own class in a new slot.
    template <class M> M* NewMaterial(int* slotOut = nullptr)
    {
        FlushKilledMaterials(0);
        const int slot = TakeMaterialSlot();
        if (slot < 0)
            return nullptr;
        M* m = new M(slot);
        PutMaterial(slot, m);
        if (slotOut)
            *slotOut = slot;
        return m;
    }
    // Gives a material its stage textures, each with a reference.
    void SetStages(int slot, const std::vector<int>& textures)
    {
        CBaseMaterial* m = GetMaterial(slot);
        m->SetNTextureStages(int(textures.size()));
        for (size_t s = 0; s < textures.size(); ++s)
        {
            m->GetStage(int(s))->Initialize();
            ReferenceTexture(textures[s]);
            m->SetTextureIndex(int(s), textures[s]);
        }
    }
};
