// The shared data of a static mesh: its material list and, until the
// console's packets arrive, the provisional vertex chunk "PVTX" that
// datatool geom writes (laid out in tools/lib/GeomWriter.h): vertices and
// triangle groups by material and subspace.
// Stand-in until the console's static mesh packets: triangles kept for the
// immediate-mode drawing.
#pragma once

#include "base/x_math.h"
#include "ps2render/ImmediateMeshDraw.h"
#include "render/MeshResource.h"

#include <vector>

class CStaticMeshResource : public CMeshResource
{
public:
    enum
    {
        VERTEX_BYTES = 36,
        MAX_VERTICES = 0x100000, // a million corners is far beyond any mesh
    };

    // One triangle list of one material in one subspace, drawn while its
    // render count is not negative.
    using Group = CImmediateGroup;

    CStaticMeshResource() = default;
    ~CStaticMeshResource() override;

    // Reads the material chunks and "PVTX" of the MESH form the reader is
    // in. A damaged PVTX is refused with a warning: the mesh then has its
    // materials and no triangles.
    void Load(Iff* iff, int meshOption, signed char byteOption) override;

    // Each group of a listed subspace draws again after as many shows as
    // it had hides.
    void ShowSubspaces(int count, const int* ids) { AccumulateRenderForSubspaceIDs(1, count, ids); }
    void HideSubspaces(int count, const int* ids) { AccumulateRenderForSubspaceIDs(0, count, ids); }
    void AccumulateRenderForSubspaceIDs(int enable, int count, const int* ids);

    s32 GetNTriangles() const { return m_TriangleTotal; }

    // The corners, three per triangle, group by group; colours as the
    // immediate-mode drawing takes them.
    std::vector<vector3> m_Positions;
    std::vector<vector3> m_Normals;
    std::vector<vector2> m_UVs;
    std::vector<color>   m_Colours;
    std::vector<Group>   m_Groups;
    s32                  m_TriangleTotal = 0;
    s32                  m_SubspaceCount = 0;
    vector3              m_SphereCentre  = vector3(0, 0, 0);
    f32                  m_SphereRadius  = 0.0f;

private:
    bool ReadVertices(Iff& iff, const char*& why);
};
