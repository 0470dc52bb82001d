/*
 * Gives an actor a water surface by swapping its mesh for a generated one in Setup and putting the
 * old mesh back in the destructor. GridSize turns the actor's x and z scale into grid cells, so
 * scale and properties must be in place before Setup runs. A collision reported by another actor
 * is turned into a ripple at the point of contact.
 */
#include "actors/engine/WaterActor.h"

#include "collision/Collision.h"
#include "data/TextFileParser.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/Geometry.h"
#include "render/WaterMeshBase.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CWaterActor::m_MemberProperties[] = {
           {"w_v", CProperty::TYPE_FLOAT, int(offsetof(CWaterActor, m_V)), nullptr},
           {"w_d", CProperty::TYPE_FLOAT, int(offsetof(CWaterActor, m_D)), nullptr},
           {"w_p", CProperty::TYPE_FLOAT, int(offsetof(CWaterActor, m_Perturbation)), nullptr},
           {"w_ir", CProperty::TYPE_INT, int(offsetof(CWaterActor, m_IR)), nullptr},
           {"w_t", CProperty::TYPE_INT, int(offsetof(CWaterActor, m_Tessellation)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CWaterActor::CWaterActor()
{
    SetCollision(0.0f, 0);
    SetCollides(false);
}

// The water mesh goes back to the loader and the actor's own mesh returns.
CWaterActor::~CWaterActor()
{
    if (m_pPreviousMesh && m_pGeometry)
    {
        // The geometry lets go of the water mesh before it is unloaded, so ReplaceMesh does not
        // find a pointer to a mesh already given back.
        CMesh* water         = m_pGeometry->m_pMesh;
        m_pGeometry->m_pMesh = nullptr;
        CMeshLoader::Unload(water);
        m_pGeometry->ReplaceMesh(m_pPreviousMesh);
    }
    else
        delete m_pPreviousMesh;
    m_pPreviousMesh = nullptr;
}

bool CWaterActor::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, m_MemberProperties) || CActor::ParseProperty(parser);
}

void CWaterActor::GridSize(int& columns, int& rows) const
{
    // The longer side gets the full tessellation and the other its share, rounded to the nearest:
    // tessellation 16 with x scale 4 and z scale 2 gives 16 columns and 8 rows.
    const float sx = m_Scale.x, sz = m_Scale.z, t = (float)m_Tessellation;
    if (sz <= sx)
    {
        columns = m_Tessellation;
        rows    = sx != 0.0f ? (int)(0.5f + t * sz / sx) : 0;
    }
    else
    {
        rows    = m_Tessellation;
        columns = (int)(0.5f + t * sx / sz);
    }
}

void CWaterActor::Setup()
{
    CActor::Setup();
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    if (mesh && !m_pPreviousMesh)
        if (CMesh* created = CMeshLoader::CreateWater())
        {
            CWaterMeshBase* water = static_cast<CWaterMeshBase*>(created);
            int             columns, rows;
            GridSize(columns, rows);
            water->SetProperties(this, columns, rows);
            water->SetMaterial(mesh->GetMaterial(0));
            // The actor's own mesh is kept aside, not deleted.
            m_pPreviousMesh      = mesh;
            m_pGeometry->m_pMesh = nullptr;
            m_pGeometry->ReplaceMesh(water);
        }
    SetCollides(false);
}

bool CWaterActor::HandleCollisionFromActor(CActor&, const CCollision& collision)
{
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    // The geometry still holds the actor's ordinary mesh if CreateWater returned null, so the type
    // is tested before the cast.
    if (mesh && mesh->m_Type == CMesh::TYPE_WATER)
    {
        const vector3 local = WorldToObject().TransformPoint(collision.m_Contact.m_Point);
        static_cast<CWaterMeshBase*>(mesh)->PerturbSurface(local, m_Perturbation);
    }
    return false;
}
