/*
 * Frees what a mesh resource owns and runs one callback when its textures are in. Readiness is
 * worked out by asking the material manager about the whole material list, once when the callback
 * is registered and again on each texture notification, so no count of outstanding loads is kept.
 */
#include "render/MeshResource.h"

#include "animation/AnimTimer.h"
#include "render/MaterialManager.h"

CMeshResource::~CMeshResource()
{
    m_Materials.DeleteAllMaterials();
    while (!m_Timers.empty())
    {
        delete m_Timers.back();
        m_Timers.pop_back();
    }
}

// Without a material manager no texture can be waited for.
bool CMeshResource::AllTexturesLoaded() const
{
    return !g_pMaterialManager || g_pMaterialManager->AllTexturesLoaded(&m_Materials);
}

void CMeshResource::SetReadyCallback(MeshReadyCallback callback, unsigned int a, unsigned int b, unsigned int c)
{
    if (AllTexturesLoaded())
        m_TexturesReady = 1;
    if (m_TexturesReady)
    {
        if (callback)
            callback(a, b, c);
        return;
    }
    m_Callback  = callback;
    m_Values[0] = a;
    m_Values[1] = b;
    m_Values[2] = c;
}

void CMeshResource::LoadedATexture()
{
    if (!AllTexturesLoaded())
        return;
    m_TexturesReady            = 1;
    // The member is cleared before the call, so a later texture notification, or one the callback
    // itself causes, cannot run it twice.
    const MeshReadyCallback cb = m_Callback;
    m_Callback                 = nullptr;
    if (cb)
        cb(m_Values[0], m_Values[1], m_Values[2]);
}

void CMeshResource::LoadedAMeshResourceTexture(void* resource)
{
    if (resource)
        static_cast<CMeshResource*>(resource)->LoadedATexture();
}

int CMeshResource::GetTextureSize() const
{
    return g_pMaterialManager ? (int)g_pMaterialManager->GetTextureSize(&m_Materials) : 0;
}

void CMeshResource::AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const
{
    if (g_pMaterialManager)
        g_pMaterialManager->AddUniqueResourcesToList(&m_Materials, list);
}
