// The console's skinned mesh: one placed copy of a skinned mesh resource.
// The skinned mesh base plays its animations; each frame's first draw
// evaluates the skeleton, tests the bounds against the view and gathers the
// morphs, then every draw skins the resource's rigidly bound vertices by
// their bones' matrices (morph targets first) and draws the triangles
// through the immediate-mode drawing the static mesh uses.
// Stand-in until the skinning pipeline: rigid skinning on the CPU in place of the vector unit's skin ops and packets.
#pragma once

#include "ps2render/ImmediateMeshDraw.h"
#include "render/DynamicMeshBase.h"

#include <vector>

class CDynamicMeshResource;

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
