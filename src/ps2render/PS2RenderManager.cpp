#include "ps2render/PS2RenderManager.h"

#include "render/AmbientVolumeManager.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"

CPS2RenderManager::CPS2RenderManager() : m_Pool(new matrix4[MATRIX_POOL_SIZE + MATRIX_SPILL])
{
    m_MatrixPool = m_Pool.get();
}

CPS2RenderManager::~CPS2RenderManager() { m_MatrixPool = nullptr; }

CRenderManager::CGroup* CPS2RenderManager::AddGroup(int id)
{
    if (CGroup* g = GetGroup(id, 0))
        return g;
    m_Groups.emplace_back(new CGroup(id));
    return m_Groups.back().get();
}

void CPS2RenderManager::RemoveGroup(int id)
{
    const int i = WhichGroup(id);
    if (i >= 0)
        m_Groups.erase(m_Groups.begin() + i);
}

CRenderManager::CGroup* CPS2RenderManager::GetGroup(int id, int)
{
    const int i = WhichGroup(id);
    return i >= 0 ? m_Groups[(size_t)i].get() : nullptr;
}

int CPS2RenderManager::WhichGroup(int id)
{
    for (size_t i = 0; i < m_Groups.size(); ++i)
        if (m_Groups[i]->GetID() == id)
            return (int)i;
    return -1;
}

void CPS2RenderManager::DeferredPreRender() { CRenderManager::DeferredPreRender(); }

void CPS2RenderManager::DeferredRender(int, int)
{
    for (int i = m_FirstInstance; i >= 0; i = m_pInstances[i].m_Next)
    {
        const CInstance& in = m_pInstances[i];
        ActivateMaterial(in.m_pMaterial->m_SlotIndex, in.m_pFirst->m_Time, in.m_pFirst->m_pTimer);
        for (const CDeferredClient* b = in.m_pFirst; b; b = b->m_pNext)
            if (b->m_pObject)
                b->m_pObject->DeferredRender(*b, m_MatrixPool);
    }
}

int CPS2RenderManager::GetLightParameters(LightParameters* params, vector3* p, const matrix4*)
{
    if (!m_pLightManager || !params || !p)
        return 0;
    const int n   = m_pLightManager->GetThreeDirLightsNearPoint(params, p, 0);
    m_AmbientTint = 0x40404040;
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        g_pMaterialManager->m_pAmbientVolumeManager->GetValueTriLrp(&m_AmbientTint, *p);
    return n;
}
