// A test level drawn into frame pictures: a screen flash tints the whole
// frame with its alpha, and a text message prints through the game's font.
// The frames are read back from the PNG files the host writes.
#include "actors/engine/ScreenFlash.h"
#include "actors/engine/TextMessage.h"
#include "cameras/Camera.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "engine/EngineFixture.h"
#include "game/level/Level.h"
#include "host/shotwriter.h"
#include "lib/FontWriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "support/FontManagers.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <filesystem>
#include <optional>

namespace
{
class ScreenEffectFrames : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().shotEvery = 1;
        std::vector<unsigned char> font, texture;
        std::string                textureName, error;
        ASSERT_TRUE(TOOLS_BuildFontFromDescription("sheet builtin 2\ntexture $/Data/Fonts/t.tex\n", font, texture,
                                                   textureName, error))
            << error;
        std::filesystem::create_directories(m_Dir / "data/fonts");
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/t.fnt", font.data(), font.size()));
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/t.texx", texture.data(), texture.size()));
        m_Managers.emplace();
        CFont::Install();
        m_Game = new CTestGame;
        m_Installed.emplace(*m_Game);
        ASSERT_EQ(m_Game->m_pFonts->Add("$/Data/Fonts/t.fnt", 1), 1);
        m_Level = new CLevel;
    }
    void TearDown() override
    {
        delete m_Level;
        m_Installed.reset();
        delete m_Game;
        m_Managers.reset();
        CFont::Remove();
        ActiveEngine::TearDown();
    }
    // Updates the level, draws it as the game draws a level and reads back
    // the picture the host wrote when that frame was shown: a frame drawn is
    // shown at the next flip.
    ImagePixels Frame(float dt)
    {
        m_Level->Update(dt);
        ENG_BeginRenderMode();
        m_Level->Render();
        CFont::Render(m_Level, 1);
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

    TempDir                     m_Dir;
    std::optional<FontManagers> m_Managers;
    CTestGame*                  m_Game = nullptr;
    std::optional<ScopedGame>   m_Installed;
    CLevel*                     m_Level = nullptr;
};

bool Lit(const color& c) { return c.r > 100 && c.g > 100 && c.b > 100; }

// A flat colour over black as the GS blends it: the drawing layer halves
// colour and alpha bytes into the GS's 0..128 range.
int Blended(float unit, float alpha) { return ((int)(255.0f * unit) >> 1) * ((int)(255.0f * alpha) >> 1) / 128; }
} // namespace

TEST_F(ScreenEffectFrames, AFlashTintsTheFrameWithItsAlphaAsItFades)
{
    // Red at alpha 1, straight to the hold for 1 s, then a 1 s fade.
    CScreenFlash* flash = new CScreenFlash(1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, nullptr);
    m_Level->AddActor(flash, nullptr);
    ImagePixels held = Frame(0.5f);
    ASSERT_EQ(held.width, 640);
    ASSERT_EQ(held.height, 448);
    const color full = At(held, 320, 224);
    EXPECT_NEAR(full.r, Blended(1.0f, 1.0f), 2);
    EXPECT_LT(full.g, 2);
    EXPECT_EQ(At(held, 5, 5).r, full.r);
    EXPECT_EQ(At(held, 634, 442).r, full.r);

    Frame(0.5f); // timer 1: fading out from here
    const color half = At(Frame(0.5f), 320, 224);
    EXPECT_NEAR(half.r, Blended(1.0f, 0.5f), 2);
    EXPECT_LT(half.g, 2);

    Frame(0.5f); // timer 2: the flash has ended
    const color gone = At(Frame(0.1f), 320, 224);
    EXPECT_LT(gone.r, 2);
}

TEST_F(ScreenEffectFrames, AFlashWithARadiusShowsOnlyWhereACameraIsWithinIt)
{
    CCamera* camera = new CCamera;
    camera->SetPosition(vector3(0.0f, 0.0f, 5.0f));
    m_Level->AddActor(camera, nullptr);
    m_Level->AddCamera(camera);
    CScreenFlash* flash = new CScreenFlash(0.0f, 0.0f, 1.0f, 1.0f, 10.0f, 0.0f, 1.0f, 10.0f, nullptr);
    m_Level->AddActor(flash, nullptr);
    const color seen = At(Frame(0.1f), 320, 224);
    EXPECT_NEAR(seen.b, Blended(1.0f, 0.75f), 2); // 5 units into a radius of 10

    camera->SetPosition(vector3(0.0f, 0.0f, 11.0f));
    EXPECT_LT(At(Frame(0.1f), 320, 224).b, 2);

    // Bound to another camera: not drawn through this one.
    CCamera other;
    camera->SetPosition(vector3(0.0f, 0.0f, 0.0f));
    flash->m_pCamera = &other;
    EXPECT_LT(At(Frame(0.1f), 320, 224).b, 2);
}

TEST_F(ScreenEffectFrames, ATextMessagePrintsThroughTheFontUntilItsTimeRunsOut)
{
    // The game's font draws with a material of the installed managers.
    const CFont* font = m_Game->m_pFonts->Font(1);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(m_Managers->Materials().GetTextureFromMaterial(font->m_Material, 0), nullptr);
    CTextMessage* text = new CTextMessage("HELLO", 1.0f, 2.0f, 1, 320.0f, 100.0f, 0, 1);
    m_Level->AddActor(text, nullptr);
    text->Setup();
    ImagePixels frame = Frame(0.25f);
    // Centred across x = 320 from y = 100 down; nothing far beside it.
    int lit = 0, left = 640, right = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 440; ++x)
            if (Lit(At(frame, x, y)))
            {
                ++lit;
                left  = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(lit, 50);
    EXPECT_LT(left, 320);
    EXPECT_GT(right, 320);
    EXPECT_NEAR((left + right) / 2, 320, 8);
    for (int x = 0; x < 640; ++x)
        ASSERT_FALSE(Lit(At(frame, x, 90))) << x;

    for (int i = 0; i < 4; ++i)
        frame = Frame(0.25f);
    lit = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 440; ++x)
            lit += Lit(At(frame, x, y));
    EXPECT_EQ(lit, 0);
}
