// The console renderer's install and removal through its factories.
#include "ps2render/System.h"

#include "../support/ScopedGlobals.h"
#include "base/CRollingBuffer.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/effects/FogManager.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/video/StreamingVideoManager.h"

#include <gtest/gtest.h>

// Runs the renderer's install and removal as a pair and checks the shared globals on both sides of
// it. Install has to fill five manager globals, three of them with the console subclasses, and the
// skin FIFO held by the dynamic meshes. Remove has to null them all, and a second Remove must cope
// with finding nothing left.
TEST(System, InstallMakesEveryManagerAndRemoveNullsThemAll)
{
    ScopedGlobal<CRenderManager*>         keepRender(g_pRenderManager, nullptr);
    ScopedGlobal<CMaterialManager*>       keepMaterials(g_pMaterialManager, nullptr);
    ScopedGlobal<CAlphaManager*>          keepAlpha(g_pAlphaManager, nullptr);
    ScopedGlobal<CFogManager*>            keepFog(g_pFogManager, nullptr);
    ScopedGlobal<CStreamingVideoManager*> keepVideo(g_pStreamingVideoManager, nullptr);

    CSystem::Install();
    EXPECT_NE(dynamic_cast<CPS2MaterialManager*>(g_pMaterialManager), nullptr);
    EXPECT_NE(dynamic_cast<CPS2RenderManager*>(g_pRenderManager), nullptr);
    EXPECT_NE(dynamic_cast<CPS2AlphaManager*>(g_pAlphaManager), nullptr);
    EXPECT_NE(g_pFogManager, nullptr);
    EXPECT_NE(g_pStreamingVideoManager, nullptr);
    // The checks below read through this pointer, so a null one has to end the test here.
    ASSERT_NE(CDynamicMesh::s_pSkinFifo, nullptr);
    EXPECT_EQ(CDynamicMesh::s_pSkinFifo->GetEnd() - CDynamicMesh::s_pSkinFifo->GetStart(), 1228800);
    EXPECT_EQ((uintptr_t)CDynamicMesh::s_pSkinFifo->GetStart() % 64, 0u);
    unsigned short id = 0;
    // The first allocation gets id 0x8000; starting from 0 shows that Alloc really wrote it.
    EXPECT_NE(CDynamicMesh::s_pSkinFifo->Alloc(16, &id), nullptr);
    EXPECT_EQ(id, 0x8000);

    CSystem::Remove();
    // Globals already gone are skipped and left null.
    CSystem::Remove();
    EXPECT_EQ(g_pMaterialManager, nullptr);
    EXPECT_EQ(g_pRenderManager, nullptr);
    EXPECT_EQ(g_pFogManager, nullptr);
    EXPECT_EQ(g_pAlphaManager, nullptr);
    EXPECT_EQ(g_pStreamingVideoManager, nullptr);
    EXPECT_EQ(CDynamicMesh::s_pSkinFifo, nullptr);
}
