#include "base/x_memory.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/SMEM.h"
#include "game/level/Level.h"
#include "render/AlphaManager.h"
#include "render/OrderedRender.h"
#include "render/RenderManager.h"
#include "support/RecordingFogManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Drawn;

class StageRecorder : public COrderedRender::CClient
{
public:
    explicit StageRecorder(const char* name) : m_Name(name) {}
    void        Note(const char* what) { s_Drawn.push_back(m_Name + what); }
    void        RenderStage1(CRenderProxy*, view*) override { Note("1"); }
    void        RenderStage2(CRenderProxy*, view*) override { Note("2"); }
    void        RenderStage3(CRenderProxy*, view*) override { Note("3"); }
    void        RenderStage4(CRenderProxy*, view*) override { Note("4"); }
    void        RenderStage5(CRenderProxy*, view*) override { Note("5"); }
    void        RenderStage6(CRenderProxy*, view*) override { Note("6"); }
    void        PostRender(CRenderProxy*, view*) override { Note("P"); }
    std::string m_Name;
};

class DrawnActor : public CActor
{
public:
    void Render() override { s_Drawn.push_back(m_RenderOrder ? "overlay" : "actor"); }
};

void FreeViews()
{
    COrderedRender::Install();
    for (int i = 0; i < COrderedRender::VIEWS; ++i)
        COrderedRender::RemoveView(i);
}
} // namespace

// Each camera's scene (the last camera first) runs the six stages of its own
// view, the actors between stages 2 and 3 and after 3; the post effects run
// once after both scenes and before either camera's overlays.
TEST(LevelStages, TwoCamerasThenPostRenderBeforeOverlays)
{
    FreeViews();
    s_Drawn.clear();
    {
        CTestGame  game;
        ScopedGame scoped(game);
        CLevel     level;
        CCamera    first, second;
        first.m_ViewIndex  = COrderedRender::AddView(first.m_View);
        second.m_ViewIndex = COrderedRender::AddView(second.m_View);
        level.m_Cameras    = {&first, &second};
        StageRecorder a("a"), b("b");
        COrderedRender::AddClient(first.m_ViewIndex, &a);
        COrderedRender::AddClient(second.m_ViewIndex, &b);
        CActor* actor = level.AddActor(new DrawnActor, nullptr);
        actor->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED);
        CActor* overlay = level.AddActor(new DrawnActor, nullptr);
        overlay->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED);
        overlay->m_RenderOrder = 114;

        level.Render();
        const std::vector<std::string> expected = {
            "b1", "b2",    "b3", "actor", "b4", "b5", "b6", "a1",      "a2",
            "a3", "actor", "a4", "a5",    "a6", "aP", "bP", "overlay", "overlay",
        };
        EXPECT_EQ(s_Drawn, expected);
        level.m_Cameras.clear();
    }
    FreeViews();
}

namespace
{
// Notes where deferred batches open and close.
class BatchNotingRenderManager : public CRenderManager
{
public:
    void DeferredPreRender() override
    {
        CRenderManager::DeferredPreRender();
        s_Drawn.push_back("(");
    }
    void DeferredRender(int, int) override { s_Drawn.push_back(")"); }
};

class PlacedOverlay : public CActor
{
public:
    void        Render() override { s_Drawn.push_back(m_Label); }
    std::string m_Label;
};
} // namespace

// Overlays draw in deferred batches, so that what a mesh hands to its render
// groups reaches the screen: a new layer, or an overlay further along z
// than the batch's first, starts a new batch.
TEST(LevelStages, OverlaysDrawInDeferredBatchesByLayerAndDepth)
{
    FreeViews();
    s_Drawn.clear();
    {
        CTestGame                game;
        ScopedGame               scoped(game);
        BatchNotingRenderManager renderer;
        ScopedRenderManager      installed(&renderer);
        CLevel                   level;
        CCamera                  camera;
        camera.m_ViewIndex = COrderedRender::AddView(camera.m_View);
        level.m_Cameras    = {&camera};
        const struct
        {
            const char* name;
            s8          layer;
            float       z;
        } overlays[] = {{"a", 112, 5.0f}, {"b", 112, 3.0f}, {"c", 112, 6.0f}, {"d", 114, 0.0f}};
        for (const auto& o : overlays)
        {
            PlacedOverlay* a = new PlacedOverlay;
            a->m_Label       = o.name;
            level.AddActor(a, nullptr);
            a->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED);
            a->m_RenderOrder = o.layer;
            a->m_Position    = vector3(0.0f, 0.0f, o.z);
        }
        level.Render();
        // The scene's own batch and its particles', then the overlays'.
        const std::vector<std::string> expected = {"(", ")", "(", ")", "(", "a", "b",
                                                   ")", "(", "c", ")", "(", "d", ")"};
        EXPECT_EQ(s_Drawn, expected);
        level.m_Cameras.clear();
    }
    FreeViews();
}

namespace
{
// Notes when the fog is switched and when its pass draws.
class NotingFogManager : public CRecordingFogManager
{
public:
    void Activate() override
    {
        CRecordingFogManager::Activate();
        s_Drawn.push_back("fog on");
    }
    void Deactivate() override
    {
        CRecordingFogManager::Deactivate();
        s_Drawn.push_back("fog off");
    }
    void Post() override { s_Drawn.push_back("fog pass"); }
};
} // namespace

// A scene's translucent triangles take the fog; the fog pass lies over the
// scene after stage 5 and before the particles, which draw in a deferred
// batch of their own before stage 6. A portal's view gets neither fog pass
// nor particles; a view of render mode 3 gets the particles alone.
TEST(LevelStages, TheFogPassFollowsStageFiveAndPrecedesTheParticlesBatch)
{
    FreeViews();
    s_Drawn.clear();
    {
        CTestGame                game;
        ScopedGame               scoped(game);
        BatchNotingRenderManager renderer;
        ScopedRenderManager      installed(&renderer);
        NotingFogManager         fog;
        ScopedGlobal             installedFog(g_pFogManager, (CFogManager*)&fog);
        CLevel                   level;
        CCamera                  camera;
        camera.m_ViewIndex = COrderedRender::AddView(camera.m_View);
        level.m_Cameras    = {&camera};
        StageRecorder stages("");
        COrderedRender::AddClient(camera.m_ViewIndex, &stages);

        level.Render(&camera);
        const std::vector<std::string> scene = {"1",      "fog on",  "2", "(",        "3", ")", "4",
                                                "fog on", "fog off", "5", "fog pass", "(", ")", "6"};
        EXPECT_EQ(s_Drawn, scene);

        const std::vector<std::string> portal = {"1", "fog on", "2", "(", "3", ")", "4", "fog on", "fog off", "5"};
        for (int mode : {1, 2, 3})
        {
            s_Drawn.clear();
            camera.m_portalRenderMode = mode;
            level.Render(&camera);
            std::vector<std::string> expected = portal;
            if (mode == 3)
                expected.insert(expected.end(), {"(", ")"});
            expected.push_back("6");
            EXPECT_EQ(s_Drawn, expected) << "render mode " << mode;
        }
        level.m_Cameras.clear();
    }
    FreeViews();
}

namespace
{
// Queues one container for each thing drawn, and notes what was drawn.
class CQueuingAlphaManager : public CAlphaManager
{
public:
    void Queue(float z)
    {
        m_Store.push_back(AlphaTriContainer{});
        m_Store.back().m_Centre.Set(0.0f, 0.0f, z);
        AddAlphaTriContainers(&m_Store.back(), 1, -1, 0, 1.0f, 0.0f);
    }
    void SystemDraw(const matrix4&) override
    {
        for (int i = 0; i < SortedCount(); ++i)
            m_Drawn.push_back(m_pTriangles[Sorted(i)->m_TriangleIndex]->m_Centre.z);
    }
    std::deque<AlphaTriContainer> m_Store;
    std::vector<float>            m_Drawn;
};

class AlphaActor : public CActor
{
public:
    void                         Render() override { g_pAlphaManager->Queue(1.0f); }
    static CQueuingAlphaManager* g_pAlphaManager;
};
CQueuingAlphaManager* AlphaActor::g_pAlphaManager = nullptr;

class PortalQueue : public COrderedRender::CClient
{
public:
    void RenderStage4(CRenderProxy*, view*) override
    {
        m_Level = AlphaActor::g_pAlphaManager->m_Level;
        AlphaActor::g_pAlphaManager->Queue(5.0f);
    }
    int m_Level = -1;
};
} // namespace

// The portal stage queues at the pushed level; the scene's translucent
// containers are drawn once, far to near, after it; switched off they are
// thrown away.
TEST(LevelStages, TranslucentContainersAreDrawnAfterThePortalStage)
{
    FreeViews();
    x_MemoryInit();
    SMEM_InitModule(16 * 1024);
    {
        CTestGame            game;
        ScopedGame           scoped(game);
        CQueuingAlphaManager alpha;
        ScopedAlphaManager   installed(&alpha);
        AlphaActor::g_pAlphaManager = &alpha;
        CLevel  level;
        CCamera camera;
        camera.m_ViewIndex = COrderedRender::AddView(camera.m_View);
        level.m_Cameras    = {&camera};
        PortalQueue portal;
        COrderedRender::AddClient(camera.m_ViewIndex, &portal);
        CActor* actor = level.AddActor(new AlphaActor, nullptr);
        actor->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN | CActor::PUBLIC_NOT_RENDERED);

        level.Render();
        EXPECT_EQ(portal.m_Level, 1);
        EXPECT_EQ(alpha.m_Drawn, (std::vector<float>{5.0f, 1.0f}));
        EXPECT_EQ(alpha.m_TriangleCount, 0);
        EXPECT_EQ(alpha.m_Level, 0);

        const DebugSettings::CRenderSettings saved = DebugSettings::Rendering;
        DebugSettings::Rendering.m_RenderAlpha     = false;
        alpha.m_Drawn.clear();
        level.Render();
        DebugSettings::Rendering = saved;
        EXPECT_TRUE(alpha.m_Drawn.empty());
        EXPECT_EQ(alpha.m_TriangleCount, 0);
        EXPECT_EQ(alpha.m_GroupCount, 0);
        level.m_Cameras.clear();
        AlphaActor::g_pAlphaManager = nullptr;
    }
    SMEM_KillModule();
    x_MemoryKill();
    FreeViews();
}
