/*
 * Creates the PS2 kinds of the render-side managers, publishes them through the global pointers
 * and takes them down again. Install overwrites those pointers without deleting, so Remove must
 * come before a second Install. The nothrow allocations leave a pointer null when memory for its
 * manager runs out, and Install carries on.
 */
#include "ps2render/System.h"

#include "ps2render/AlphaManager.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/effects/PS2FogManager.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/video/PS2BinkVideoManager.h"

#include <new>

CMaterialManager* CSystem::CreateMaterialManager() { return new (std::nothrow) CPS2MaterialManager; }

CRenderManager* CSystem::CreateRenderManager() { return new (std::nothrow) CPS2RenderManager; }

CFogManager* CSystem::CreateFogManager() { return new (std::nothrow) CPS2FogManager; }

CAlphaManager* CSystem::CreateAlphaManager() { return new (std::nothrow) CPS2AlphaManager; }

CStreamingVideoManager* CSystem::CreateStreamingVideoManager() { return new (std::nothrow) CPS2BinkVideoManager; }

void CSystem::Install()
{
    g_pMaterialManager       = CreateMaterialManager();
    g_pRenderManager         = CreateRenderManager();
    g_pFogManager            = CreateFogManager();
    g_pAlphaManager          = CreateAlphaManager();
    g_pStreamingVideoManager = CreateStreamingVideoManager();
    CDynamicMesh::InstallSkinFifo(1024, 1228800);
    g_TransInfo.Setup();
}

void CSystem::Remove()
{
    // Each pointer is cleared right after its delete, so code that tests it sees the manager as
    // gone.
    delete g_pMaterialManager;
    g_pMaterialManager = nullptr;
    delete g_pRenderManager;
    g_pRenderManager = nullptr;
    delete g_pFogManager;
    g_pFogManager = nullptr;
    delete g_pAlphaManager;
    g_pAlphaManager = nullptr;
    // A running movie is ended while its manager still exists.
    if (g_pStreamingVideoManager)
        g_pStreamingVideoManager->Stop();
    delete g_pStreamingVideoManager;
    g_pStreamingVideoManager = nullptr;
    CDynamicMesh::RemoveSkinFifo();
    g_TransInfo.Remove();
}
