// A run that draws no primitives (HOST_GsSetDrawing(false), what the
// disc-run tests without pictures use) against the same run drawn: every
// actor's mode and place, frame by frame, must match, and only the drawn run
// reaches the pixels.
#include "game/Game.h"
#include "host/gs.h"
#include "lib/ToolsCommon.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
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

constexpr int kDrawlessFrames = 300;

// Runs the arena's opening (the cinematic, then the goto's walk) into DIR,
// drawing LEAD frames before the picture at its last frame
// (kDrawEveryFrame: every frame), or nothing with no picture.
std::vector<std::vector<DrawlessActor>> RunDrawless(const TempDir& dir, bool pictured, int lead,
                                                    unsigned long long& pixels)
{
    s_DrawlessFrames.clear();
    const unsigned long long before = DrawlessPixelsSoFar();
    EXPECT_EQ(RunSampleGame(dir, "Arena.txt", kDrawlessFrames, "Arena.txt", &WatchDrawless,
                            pictured ? kDrawlessFrames : 0, lead),
              "");
    pixels = DrawlessPixelsSoFar() - before;
    EXPECT_TRUE(HOST_GsDrawing()); // the run leaves drawing on for the next
    return std::move(s_DrawlessFrames);
}

std::vector<unsigned char> DrawlessPicture(const TempDir& dir)
{
    std::vector<unsigned char> bytes;
    char                       name[32];
    std::snprintf(name, sizeof name, "out/frame_%05d.png", kDrawlessFrames);
    EXPECT_TRUE(TOOLS_ReadFile(dir / name, bytes)) << name;
    return bytes;
}
} // namespace

TEST(DrawlessRun, TheActorsMoveAsInTheDrawnRun)
{
    TempDir            drawnDir, skippedDir;
    unsigned long long drawnPixels = 0, skippedPixels = 0;
    const auto         drawn   = RunDrawless(drawnDir, true, kDrawEveryFrame, drawnPixels);
    const auto         skipped = RunDrawless(skippedDir, false, kDrawEveryFrame, skippedPixels);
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

    // Drawn only in the frames leading up to it, the picture is the one the
    // run drawn throughout wrote, byte for byte, in a small part of the
    // drawing.
    TempDir            leadDir;
    unsigned long long leadPixels = 0;
    RunDrawless(leadDir, true, kShotLeadFrames, leadPixels);
    EXPECT_LT(leadPixels, drawnPixels / 10);
    const std::vector<unsigned char> picture = DrawlessPicture(drawnDir);
    EXPECT_GT(picture.size(), 1000u);
    EXPECT_TRUE(DrawlessPicture(leadDir) == picture);
}
