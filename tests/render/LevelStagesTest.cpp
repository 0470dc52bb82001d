#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "render/OrderedRender.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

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
