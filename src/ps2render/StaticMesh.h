// The console's static mesh: one placed copy of a static mesh resource.
// Stand-in until the console static mesh's prebuilt packet drawing: draws each
// material's triangles through the immediate-mode drawing.
#pragma once

#include "render/AlphaManager.h"
#include "render/LightManager.h"
#include "render/StaticMeshBase.h"

#include <vector>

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
    // The colours of COUNT corners with NORMALS (carried to the world by
    // NORMAL_MATRIX) and COLOURS, lit by the record's three lights and the
    // ambient colour, the light held to LIMIT (prelit 128 with limit 2 gives
    // the console's range): the immediate-mode drawing's lighting.
    static void LightColours(const LightParameters& lights, const vector3* normals, const color* colours, size_t count,
                             const matrix4& normalMatrix, color* out, float limit = 1.0f);

    s32 m_Option = 0; // stored, not interpreted

    // Kept from draw to draw: the light manager serves a mesh that did not
    // move from it.
    LightParameters m_LightParams;

private:
    // Asks the lights for the sphere at centre C, radius R; false when there
    // is no light manager (the mesh draws unlit).
    bool QueryLights(const vector3& c, float r);
    // The corners' colours lit by the record's three lights and the ambient
    // colour; NORMALS is the matrix that carries normals to world space.
    void LightCorners(size_t first, size_t corners, const matrix4& normals, color* out) const;
    // The containers of this draw, alive until the alpha manager has drawn
    // them: one buffer per draw since the manager last emptied.
    AlphaTriContainer* AlphaBuffer(size_t count);

    CStaticMeshResource*                        m_pStaticResource = nullptr;
    u32                                         m_LightsSeen      = 0; // what the lights looked like at the last query
    std::vector<color>                          m_Lit;
    std::vector<std::vector<AlphaTriContainer>> m_AlphaDraws;
    size_t                                      m_AlphaDraw = 0;
};
