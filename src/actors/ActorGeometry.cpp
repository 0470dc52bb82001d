// Loading and dropping the actor's geometry, and the callbacks through which
// the geometry reports its loads.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorUpdateGeometryBehaviour.h"
#include "base/x_stdio.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "render/Geometry.h"

namespace
{
// Synchronise calls a waiting geometry load makes before it gives up.
const int kMostGeometryWaits = 100000;
} // namespace

void CActor::SetGeometry(CGeometry* geometry)
{
    if (CActorUpdateGeometryBehaviour::AddActorUpdateGeometry(*this, geometry))
        EvaluateRenderSimplicity();
}

const char* CActor::GeometryFileName() const { return m_pTypeInfo ? m_pTypeInfo->m_MeshFileName.c_str() : ""; }

bool CActor::ResourcesAreLoaded() const
{
    if (m_pGeometry)
        return m_pGeometry->m_Loaded != 0;
    return GeometryFileName()[0] == '\0';
}

void CActor::LoadGeometry(const char* fileName, int waitForLoad)
{
    if (!fileName || !*fileName)
        return;
    UnloadGeometry();
    SetGeometry(new CGeometry(this, fileName, m_pTypeInfo ? &m_pTypeInfo->m_AnimationFiles : nullptr, 1));
    // A file not yet read (another request is streaming it) is waited for,
    // but not for ever: a load that never ends must not stall the level.
    for (int tries = 0; waitForLoad && !ResourcesAreLoaded() && tries < kMostGeometryWaits; ++tries)
        _STDIO_Synchronize();
    if (waitForLoad && !ResourcesAreLoaded())
        GameServices::LogWarning("Gave up waiting for the geometry '%s' to load\n", fileName);
}

void CActor::UnloadGeometry()
{
    if (!m_pGeometry)
        return;
    RemoveComplexCollisionGeometry();
    SetGeometry(nullptr);
}

// The mesh file's octree joins the collision parts of an actor that collides
// at all; one whose type gave it parts takes it only as the mesh proxy's
// stand-in, with the proxy's flags.
void CActor::AddComplexCollisionGeometry()
{
    if (!m_pGeometry || !m_pGeometry->m_pCollisionOctree)
        return;
    const CCollisionPart::CPartInfo* proxy = m_pTypeInfo ? m_pTypeInfo->CollisionPartMeshProxyInfo() : nullptr;
    if (!(m_TypeFlags != 0 || m_SolidMask || m_GhostMask))
        return;
    if (m_pCollisionGeometry && !m_pCollisionGeometry->m_Parts.empty() && !proxy)
        return;
    if (!m_pCollisionGeometry)
        SetCollision(0.0f, 0);
    COctreeCollisionPart* part = new COctreeCollisionPart(m_pGeometry->m_pCollisionOctree);
    if (!m_pCollisionGeometry->AddPart(part, *this))
        return;
    part->SetRadius();
    if (proxy)
        part->m_Info.m_Flags = proxy->m_Flags;
    m_pCollisionGeometry->SetSphere(this);
}

void CActor::RemoveComplexCollisionGeometry()
{
    if (!m_pCollisionGeometry)
        return;
    for (int i = (int)m_pCollisionGeometry->m_Parts.size() - 1; i >= 0; --i)
        if (CCollisionPart* part = dynamic_cast<COctreeCollisionPart*>(m_pCollisionGeometry->m_Parts[(size_t)i]))
        {
            m_pCollisionGeometry->RemovePart(i); // hands the part back
            delete part;
        }
    m_pCollisionGeometry->SetSphere(this);
    RefreshWorldSphere();
}

void CActor::HandleMeshLoaded(CGeometry* geometry)
{
    SetGeometry(geometry);
    if (m_pGeometry->m_pMesh && m_pTypeInfo)
        m_pGeometry->m_pMesh->SetBounds(m_pTypeInfo->Bounds());
    AddComplexCollisionGeometry();
    CreateMeshHotPoints();
}

void CActor::HandleAnimationsLoaded(CGeometry* geometry)
{
    SetGeometry(geometry);
    CreateAnimationTransitions();
    LoadMorphExpressions();
}

void CActor::HandleAllResourcesLoaded(CGeometry* geometry)
{
    SetGeometry(geometry);
    RemoveGridPlacements();
    if (m_pCollisionGeometry)
        m_pCollisionGeometry->SetSphere(this);
    RefreshWorldSphere();
    SetGridPlacements();
}
