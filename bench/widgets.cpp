// Widgets: a debug-menu-like tree of 301 widgets (a panel, 30 groups with a
// background fill, 9 text rows in each) laid out from its root every frame,
// alone and with its drawing (fills through the immediate mode, text queued
// in the font, then the flip); and a spatial focus search in a level of 500
// widgets, which walks every actor of the level.
// Figures on the shared 8-helper machine (Release): layout of the tree 88 us
// a frame; update, drawing and flip 2.5 ms a frame (most of it the GS model
// filling the 30 half-transparent groups); 5 us a search.
#include "BenchEngine.h"
#include "BenchGame.h"
#include "actors/engine/Widget.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "game/level/Level.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr float kDt = 1.0f / 60.0f;

// A font of 128 glyphs, 8 x 12 each, without a texture.
struct WidgetBenchFont : CFont
{
    WidgetBenchFont()
    {
        m_GlyphCount = 128;
        m_pSizes     = new CSize[128];
        m_pRects     = new CRect[128];
        for (int i = 0; i < 128; i++)
        {
            m_pSizes[i] = CSize{8, 12};
            m_pRects[i] = CRect{0, 0, 0, 0};
        }
    }
};

struct WidgetWorld
{
    explicit WidgetWorld(bool engine) : m_Engine(engine)
    {
        if (engine)
            BENCH_StartEngine();
        CFont::Install();
        g_Game = &m_Game;
        m_Game.m_pFonts->m_Fonts.push_back(new WidgetBenchFont);
    }
    ~WidgetWorld()
    {
        delete m_pLevel;
        g_Game = nullptr;
        CFont::Remove();
        if (m_Engine)
        {
            ENG_Deactivate();
            x_Kill();
        }
    }
    // A panel of 30 groups of 9 rows, in the level.
    CWidget* MenuTree()
    {
        CWidget* root =
            new CWidget(CWidget::FLAG_PANEL | CWidget::FLAG_FOCUSABLE | CWidget::FLAG_UP_DOWN_WRAP, nullptr);
        m_pLevel->AddActor(root, nullptr);
        for (int g = 0; g < 30; ++g)
        {
            CWidget* group           = new CWidget(CWidget::FLAG_BELOW_PREVIOUS | CWidget::FLAG_FOCUSABLE, nullptr);
            group->m_BackgroundColor = color(40, 40, 80, 128);
            root->AddChild(group);
            for (int r = 0; r < 9; ++r)
            {
                const std::string text = "Row " + std::to_string(g) + "." + std::to_string(r) + " value 123";
                group->AddChild(CWidget::TextWidget(9, text.c_str(), nullptr));
            }
        }
        root->Setup();
        return root;
    }
    BenchGame m_Game;
    CLevel*   m_pLevel = new CLevel;
    bool      m_Engine;
};

void BM_WidgetTreeLayout(benchmark::State& state)
{
    WidgetWorld world(false);
    CWidget*    root = world.MenuTree();
    for (auto _ : state)
    {
        root->Finalize();
        benchmark::DoNotOptimize(root->m_FinalRect[3]);
    }
}
BENCHMARK(BM_WidgetTreeLayout)->Unit(benchmark::kMicrosecond);

// Update (input, layout) and drawing; the flip hands the frame to the GS.
void BM_WidgetTreeFrame(benchmark::State& state)
{
    WidgetWorld world(true);
    CWidget*    root = world.MenuTree();
    for (auto _ : state)
    {
        root->Update(kDt);
        ENG_BeginRenderMode();
        root->Render();
        CFont::Install(); // drops the queued text: the font has no texture to draw it with
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}
BENCHMARK(BM_WidgetTreeFrame)->Unit(benchmark::kMicrosecond);

// 500 focusable widgets on a 25 x 20 grid; searches in all four
// directions from the middle one, with wrap.
void BM_WidgetSpatialSearch(benchmark::State& state)
{
    WidgetWorld world(false);
    CWidget*    middle = nullptr;
    for (int i = 0; i < 500; ++i)
    {
        CWidget* w        = new CWidget(CWidget::FLAG_FOCUSABLE, "w");
        w->m_FinalRect[0] = (float)(i % 25) * 25.0f;
        w->m_FinalRect[1] = (float)(i / 25) * 22.0f;
        w->m_FinalRect[2] = 20.0f;
        w->m_FinalRect[3] = 18.0f;
        w->m_Finalized    = 1;
        world.m_pLevel->AddActor(w, nullptr);
        if (i == 262)
            middle = w;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(middle->FindFocusRight(1.0f, 1, 0));
        benchmark::DoNotOptimize(middle->FindFocusLeft(1.0f, 1, 0));
        benchmark::DoNotOptimize(middle->FindFocusAbove(1.0f, 1, 0));
        benchmark::DoNotOptimize(middle->FindFocusBelow(1.0f, 1, 0));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_WidgetSpatialSearch)->Unit(benchmark::kMicrosecond);
} // namespace
