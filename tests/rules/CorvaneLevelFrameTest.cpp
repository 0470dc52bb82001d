// The game level drawn into frame pictures: the debug switch frames 85% of
// the screen, centred, in opaque green. The frames are read back from the
// PNG files the host writes.
#include "engine/EngineFixture.h"
#include "host/shotwriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cstdio>
#include <optional>

namespace
{
class CorvaneLevelFrames : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().shotEvery = 1;
        m_Game                  = new CTestGame;
        m_Installed.emplace(*m_Game);
        m_Level = new CCorvaneLevel;
    }
    void TearDown() override
    {
        delete m_Level;
        m_Installed.reset();
        delete m_Game;
        ActiveEngine::TearDown();
    }
    // Draws the level as the game does and reads back the picture shown at
    // the next flip.
    ImagePixels Frame()
    {
        ENG_BeginRenderMode();
        m_Level->Render();
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
        HOST_FinishShots(); // written off this thread
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", HOST_FrameNumber());
        ImagePixels picture;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(m_Dir / name, picture, error)) << error;
        return picture;
    }
    static color At(const ImagePixels& p, int x, int y) { return p.pixels[(size_t)(y * p.width + x)]; }
    static bool  Green(const color& c) { return c.g > 100 && c.r < 8 && c.b < 8; }

    TempDir                   m_Dir;
    CTestGame*                m_Game = nullptr;
    std::optional<ScopedGame> m_Installed;
    CCorvaneLevel*            m_Level = nullptr;
};
} // namespace

TEST_F(CorvaneLevelFrames, TheSafeDisplayBoundaryIsAnOpaqueGreenCentredRectangle)
{
    EXPECT_FALSE(Green(At(Frame(), 320, 224))); // switch missing: off

    int                      on = 1;
    ScopedGlobal<const int*> boundary(CCorvaneLevel::m_pDrawSafeDisplayBoundary, &on);
    const ImagePixels        picture = Frame();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 448);
    // 85% of 640 by 448 is 544 by 380.8, from (48, 33.6).
    const color centre = At(picture, 320, 224);
    EXPECT_TRUE(Green(centre)) << int(centre.r) << " " << int(centre.g) << " " << int(centre.b);
    for (auto [x, y] : {std::pair{50, 36}, {590, 36}, {50, 412}, {590, 412}})
        EXPECT_EQ(At(picture, x, y).g, centre.g) << x << "," << y;
    for (auto [x, y] : {std::pair{45, 224}, {595, 224}, {320, 30}, {320, 418}})
        EXPECT_FALSE(Green(At(picture, x, y))) << x << "," << y;

    on = 0;
    EXPECT_FALSE(Green(At(Frame(), 320, 224)));
}
