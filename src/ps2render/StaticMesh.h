// The console's static mesh: one placed copy of a static mesh resource.
// Stand-in until the console static mesh's prebuilt packet drawing: draws each
// material's triangles through the immediate-mode drawing.
#pragma once

#include "ps2render/ImmediateMeshDraw.h"
#include "render/StaticMeshBase.h"

class CStaticMeshResource;

class CStaticMesh : public CStaticMeshBase
{
public:
    CStaticMesh(CMeshResource* resource, int option);
    ~CStaticMesh() override;

    // Draws the groups whose subspaces are shown, each with its effective
    // material: a substitution, else the forced material, else the selected
    // texture set's, else its own. A mesh with a hierarchy draws that instead.
    // With a light manager the corners are lit by the three lights it answers
    // for the mesh's sphere and the ambient colour. Groups of a translucent
    // material (kind 1 or 2) go to the alpha manager instead.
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

    // The material a group of global material GLOBAL is drawn with; -1 for none.
    int EffectiveMaterial(int global) const;

    CStaticMeshResource* Resource() const { return m_pStaticResource; }

    // A material the alpha manager sorts: kinds 1 and 2 are never drawn
    // ahead as opaque.
    static bool IsTranslucent(int material);

    s32 m_Option = 0; // stored, not interpreted

private:
    CStaticMeshResource* m_pStaticResource = nullptr;
    CImmediateMeshDrawer m_Drawer;
};
