#include "ps2render/DynamicMesh.h"

#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/MorphTargets.h"

#include <cmath>

CDynamicMesh::CDynamicMesh(CMeshResource* resource)
    : CDynamicMeshBase(resource), m_pDynamicResource(dynamic_cast<CDynamicMeshResource*>(resource))
{
    InitBlendStream(1);
    InitEvaluatedMatrices();
    // With targets, the table the base fills every frame: an item a vertex.
    if (m_pDynamicResource && m_pDynamicResource->m_pMorphTargets)
    {
        m_pMorphTable      = new Morph::CMorphTable(int(m_pDynamicResource->m_Positions.size()));
        m_pMorphStreamData = new Anim::CStreamData;
    }
}

CDynamicMesh::~CDynamicMesh() = default;

int CDynamicMesh::GetMaterialCount() const { return m_pDynamicResource ? m_pDynamicResource->m_Materials.Size() : 0; }

int CDynamicMesh::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return -1;
    return m_pDynamicResource->m_Materials.m_Entries[size_t(index)].m_Material;
}

int CDynamicMesh::GetTriangleCount() const { return m_pDynamicResource ? m_pDynamicResource->GetNTriangles() : 0; }

int CDynamicMesh::GetGlobalMaterialIndex(int index) const { return GetMaterial(index); }

bool CDynamicMesh::Skin(const matrix4* bones)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !bones)
        return false;
    const size_t vertices = r->m_Positions.size();
    m_Skinned.assign(r->m_Positions.begin(), r->m_Positions.end());
    const CMorphTargets* targets = dynamic_cast<const CMorphTargets*>(r->m_pMorphTargets);
    if (m_pMorphTable && targets)
        for (size_t i = 0; i < m_pMorphTable->m_items.size() && i < vertices; ++i)
        {
            const Morph::CMorphTableItem& item = m_pMorphTable->m_items[i];
            for (int p = 0; p < 4 && item.m_count; ++p)
                if (item.m_ids[p] >= 0 && size_t(item.m_ids[p]) < targets->m_Deltas.size())
                    m_Skinned[i] += targets->m_Deltas[size_t(item.m_ids[p])] * item.m_weights[p];
        }
    // Rigid: every vertex moves with its one bone (the loader refused
    // bones outside the skeleton).
    m_SkinnedNormals.resize(vertices);
    for (size_t i = 0; i < vertices; ++i)
    {
        const matrix4& b    = bones[r->m_Bones[i]];
        m_Skinned[i]        = b.TransformPoint(m_Skinned[i]);
        m_SkinnedNormals[i] = b.TransformDirection(r->m_Normals[i]);
    }
    const size_t corners = r->m_Indices.size();
    m_CornerPositions.resize(corners);
    m_CornerNormals.resize(corners);
    m_CornerUVs.resize(corners);
    m_CornerColours.resize(corners);
    for (size_t c = 0; c < corners; ++c)
    {
        const u32 v          = r->m_Indices[c];
        m_CornerPositions[c] = m_Skinned[v];
        m_CornerNormals[c]   = m_SkinnedNormals[v];
        m_CornerUVs[c]       = r->m_UVs[v];
        m_CornerColours[c]   = r->m_Colours[v];
    }
    return true;
}

void CDynamicMesh::Update(float dt, float* previousTime, float* currentTime)
{
    CDynamicMeshBase::Update(dt, previousTime, currentTime);
    m_Posed = false;
}

void CDynamicMesh::Render(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !m_pEvaluatedMatrices)
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    // Once a frame: a cross-fade steps with each evaluation.
    if (!m_Posed)
    {
        m_Posed = true;
        EvaluateSkeleton(nullptr, world);
        m_Visible = GetFrustumClipTest(world, nullptr) != 0;
        EvaluateMorphs(0);
    }
    if (m_Visible)
        RenderPosed(m);
}

void CDynamicMesh::RenderPosed(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !Skin(m_pEvaluatedMatrices))
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    const CImmediateCorners corners = {m_CornerPositions.data(), m_CornerNormals.data(), m_CornerUVs.data(),
                                       m_CornerColours.data()};
    m_Drawer.Draw(*this, world, r->m_Materials, r->m_Groups, corners, r->m_SphereCentre, r->m_SphereRadius);
}
