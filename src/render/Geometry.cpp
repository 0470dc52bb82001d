#include "render/Geometry.h"

#include "actors/Actor.h"
#include "data/resources/GeometryResourceManager.h"

CGeometry::CGeometry(CActor* owner, const char* fileName, const CStreamFileNamesList* animationFiles, int loadCollision)
    : m_pOwner(owner), m_FileName(fileName ? fileName : "")
{
    if (animationFiles)
        m_AnimationFiles = *animationFiles;
    if (!gGeometryResourceManager)
    {
        m_Loaded = 1;
        return;
    }
    m_Resources = gGeometryResourceManager->LoadResources(m_FileName.c_str(), 0, 0, loadCollision, false);
    // A bundle already there runs the whole sequence before this returns.
    gGeometryResourceManager->SetResourceCallback(m_Resources, LoadIsDoneCallback, this, nullptr);
}

CGeometry::~CGeometry()
{
    // A bundle still loading must not call back into a dead geometry.
    if (!m_Loaded && m_Resources.GetManager())
        m_Resources.GetManager()->CancelCallbacks(this);
    delete m_pMesh;
}

void CGeometry::LoadIsDoneCallback(void* geometry) { static_cast<CGeometry*>(geometry)->LoadFinished(); }

void CGeometry::LoadFinished()
{
    const CGeometryResources* bundle = m_Resources.IsLoaded() ? m_Resources.LookUp() : nullptr;
    if (bundle && bundle->m_pMeshes && !m_pMesh)
    {
        // No mesh instance is made here (see Geometry.h); the octree is the
        // bundle's, alive while the handle is held.
        m_pCollisionOctree = bundle->m_pCollision;
        if (m_pOwner)
            m_pOwner->HandleMeshLoaded(this);
    }
    AllResourcesAreLoaded();
}

void CGeometry::AllResourcesAreLoaded()
{
    m_Loaded = 1;
    if (m_pOwner)
        m_pOwner->HandleAllResourcesLoaded(this);
}

void CGeometry::SetAnimation(const CAnimData& data)
{
    if (m_pMesh)
    {
        m_pMesh->SetAnimation(data);
        m_HasPendingAnimation = 0;
        m_AnimationTime       = data.m_StartTime;
        return;
    }
    m_PendingAnimation    = data;
    m_HasPendingAnimation = 1;
}

void CGeometry::ReplaceMesh(CMesh* mesh)
{
    if (mesh == m_pMesh)
        return;
    delete m_pMesh;
    m_pMesh = mesh;
    if (m_pMesh && m_HasPendingAnimation)
        SetAnimation(m_PendingAnimation);
}

void CGeometry::SetAnimationMultiplier(float m, int which)
{
    m_AnimationMultiplier = m > 0.0f ? m : 0.0f;
    m_MultiplierWhich     = which;
}

void CGeometry::Update(float dt, float* previousTime, float* currentTime)
{
    if (previousTime)
        *previousTime = m_AnimationTime;
    m_AnimationTime += dt * m_AnimationMultiplier;
    if (currentTime)
        *currentTime = m_AnimationTime;
}

void CGeometry::Render(const matrix4* localToWorld)
{
    if (m_pMesh)
        m_pMesh->Render(localToWorld);
}
