// A run that draws no primitives (HOST_GsSetDrawing(false), what the
// disc-run tests without pictures use) against the same run drawn: every
// actor's mode and place, frame by frame, must match, and only the drawn run
// reaches the pixels.
#include "game/Game.h"
#include "host/gs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct DrawlessActor
{
    std::string name;
    int         mode = 0;
    vector3     at{0.0f, 0.0f, 0.0f};
    bool        operator==(const DrawlessActor& o) const
    {
        return name == o.name && mode == o.mode && at.x == o.at.x && at.y == o.at.y && at.z == o.at.z;
    }
};

std::vector<std::vector<DrawlessActor>> s_DrawlessFrames;

void WatchDrawless(int frame)
{
    if (frame < 0)
        return;
    if (s_DrawlessFrames.size() <= size_t(frame))
        s_DrawlessFrames.resize(size_t(frame) + 1);
    const CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    std::vector<DrawlessActor>& actors = s_DrawlessFrames[size_t(frame)];
    level->ForEachActor(
        [&](const CActor* a) {
            actors.push_back({a->m_RunTimeName.c_str(), a->m_pMode ? a->m_pMode->m_CurrentId : -1, a->m_Position});
        });
}

unsigned long long DrawlessPixelsSoFar()
{
    unsigned long long drawn[HOST_GS_DRAWN_KINDS];
    HOST_GsPixelsDrawn(drawn);
    unsigned long long sum = 0;
    for (unsigned long long n : drawn)
        sum += n;
    return sum;
}

// Runs the arena's opening (the cinematic, then the goto's walk) with or
// without drawing: a picture at the last frame is what makes the run draw.
std::vector<std::vector<DrawlessActor>> RunDrawless(bool drawn, unsigned long long& pixels)
{
    constexpr int kFrames = 300;
    s_DrawlessFrames.clear();
    TempDir                  dir;
    const unsigned long long before = DrawlessPixelsSoFar();
    EXPECT_EQ(RunSampleGame(dir, "Arena.txt", kFrames, "Arena.txt", &WatchDrawless, drawn ? kFrames : 0), "");
    pixels = DrawlessPixelsSoFar() - before;
    EXPECT_TRUE(HOST_GsDrawing()); // the run leaves drawing on for the next
    return std::move(s_DrawlessFrames);
}
} // namespace

TEST(DrawlessRun, TheActorsMoveAsInTheDrawnRun)
{
    unsigned long long drawnPixels = 0, skippedPixels = 0;
    const auto         drawn   = RunDrawless(true, drawnPixels);
    const auto         skipped = RunDrawless(false, skippedPixels);
    EXPECT_GT(drawnPixels, 1000000u);
    EXPECT_EQ(skippedPixels, 0u);

    ASSERT_GE(drawn.size(), 290u);
    ASSERT_EQ(skipped.size(), drawn.size());
    size_t actors = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        actors += drawn[i].size();
        ASSERT_EQ(skipped[i].size(), drawn[i].size()) << "frame " << i;
        for (size_t k = 0; k < drawn[i].size(); ++k)
            ASSERT_TRUE(skipped[i][k] == drawn[i][k])
                << "frame " << i << ": " << drawn[i][k].name << " mode " << drawn[i][k].mode << " at "
                << drawn[i][k].at.x << " " << drawn[i][k].at.y << " " << drawn[i][k].at.z << ", undrawn "
                << skipped[i][k].name << " mode " << skipped[i][k].mode << " at " << skipped[i][k].at.x << " "
                << skipped[i][k].at.y << " " << skipped[i][k].at.z;
    }
    // The player and the arena's actors were there to compare.
    EXPECT_GT(actors, drawn.size() * 5);
}
