#include "render/Geometry.h"

CGeometry::CGeometry(CActor* owner, const char* fileName, const CStreamFileNamesList* animationFiles, int)
    : m_pOwner(owner), m_FileName(fileName ? fileName : "")
{
    if (animationFiles)
        m_AnimationFiles = *animationFiles;
    // No mesh file is read yet: nothing is pending.
    m_Loaded = 1;
}

CGeometry::~CGeometry() { delete m_pMesh; }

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
