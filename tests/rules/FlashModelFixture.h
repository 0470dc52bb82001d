// A flash model installed in one entry of the flasher's tables: a mesh of one
// material whose global index is given; the tables are emptied again after.
#pragma once

#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorFlasher.h"

class FlashModelMesh : public CMesh
{
public:
    explicit FlashModelMesh(int global) : m_Global(global) {}
    void Render(const matrix4*) override {}
    int  GetMaterialCount() const override { return m_Global >= 0 ? 1 : 0; }
    int  GetGlobalMaterialIndex(int local) const override { return local == 0 ? m_Global : -1; }
    int  m_Global;
};

struct FlashModelFixture
{
    // A negative index gives a model whose mesh has no material.
    FlashModelFixture(CActorFlasher::FlashMaterialIndex& entry, int global)
    {
        CActorFlasher::Remove();
        entry.m_pModel = new CGeometry("", 0, 0, 0, nullptr);
        entry.m_pModel->ReplaceMesh(new FlashModelMesh(global));
        if (global >= 0)
            entry.m_MaterialIndex = global;
    }
    ~FlashModelFixture() { CActorFlasher::Remove(); }
};
