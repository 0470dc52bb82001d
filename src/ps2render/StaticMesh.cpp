#include "ps2render/StaticMesh.h"

#include "engine/gfx/PS2_Draw.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/StaticMeshResource.h"
#include "render/AmbientVolumeManager.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

CStaticMesh::CStaticMesh(CMeshResource* resource, int option)
    : CStaticMeshBase(resource), m_Option(option), m_pStaticResource(dynamic_cast<CStaticMeshResource*>(resource))
{
}

CStaticMesh::~CStaticMesh() = default;

int CStaticMesh::GetMaterialCount() const { return m_pStaticResource ? m_pStaticResource->m_Materials.Size() : 0; }

int CStaticMesh::GetMaterial(int index) const
{
    if (!m_pStaticResource || index < 0 || index >= m_pStaticResource->m_Materials.Size())
        return -1;
    return m_pStaticResource->m_Materials.m_Entries[size_t(index)].m_Material;
}

int CStaticMesh::GetTriangleCount() const { return m_pStaticResource ? m_pStaticResource->GetNTriangles() : 0; }

int CStaticMesh::GetGlobalMaterialIndex(int index) const
{
    return index < 0 || index >= GetMaterialCount() ? -1 : GetMaterial(index);
}

void CStaticMesh::ShowSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->ShowSubspaces(count, ids);
}

void CStaticMesh::HideSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->HideSubspaces(count, ids);
}

void CStaticMesh::SetMaterialVisibility(int material, float visibility)
{
    if (!m_pStaticResource || material < 0 || material >= m_pStaticResource->m_Materials.Size())
        return;
    m_pStaticResource->m_Materials.m_Entries[size_t(material)].m_Scale = visibility;
    CStaticMeshBase::SetMaterialVisibility(material, visibility);
}

void CStaticMesh::ForceMaterial(int material) { CMesh::ForceMaterial(material); }

int CStaticMesh::EffectiveMaterial(int global) const { return ImmediateEffectiveMaterial(*this, global); }

bool CStaticMesh::IsTranslucent(int material) { return ImmediateIsTranslucent(material); }

void CStaticMesh::Render(const matrix4* m)
{
    if (m_pHierarchy)
    {
        RenderHierarchy(m);
        return;
    }
    const CStaticMeshResource* r = m_pStaticResource;
    if (!r)
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    const CImmediateCorners corners = {r->m_Positions.data(), r->m_Normals.data(), r->m_UVs.data(),
                                       r->m_Colours.data()};
    m_Drawer.Draw(*this, world, r->m_Materials, r->m_Groups, corners, r->m_SphereCentre, r->m_SphereRadius);
}
