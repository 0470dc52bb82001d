// The game's loading screen over an active engine: which screens it sets up,
// how it lays out its pictures, how often it draws, and the bullet row that
// the progress fills, read back from the frame buffer.
#include "assembly/LoadingScreen.h"

#include "actors/engine/HUD.h"
#include "assembly/CorvaneGame.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_VRAM.h"
#include "game/GameFixture.h"
#include "ps2render/PS2RenderManager.h"
#include "render/ScreenSprite.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{
class CLoadingTestGame : public CCorvaneGame
{
public:
    // Every level the game asks for becomes a recording level named by the bare file name. A null
    // name is passed on as null.
    CLevel* CreateLevel(const char* fileName) override
    {
        // Building a std::string from a null pointer is undefined, so null is turned into an empty
        // text first.
        std::string name = fileName ? fileName : "";
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the
        // whole name: "game.atr" stays as it is, while "$/Data/Levels/Menus/Second/Second.atr"
        // becomes "Second.atr".
        name             = name.substr(name.find_last_of("\\/") + 1);
        return new CRecordingLevel(fileName ? name.c_str() : nullptr);
    }
};

// A white 16 x 16 texture.
struct CWhite
{
    x_bitmap b;
    CWhite()
    {
        const int bytes = 16 * 16 * 4;
        void*     data  = x_fn_malloc(bytes, __FILE__, __LINE__);
        b.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, 16, 16, 16, 16, 1, bytes, data, 0, 0, nullptr, 0, 0);
        // SetPixelColor names no bitmap, so this call has to pick b as the target before the loop
        // writes to it.
        x_bitmap::SetPixelFormat(b, b, 0, 0, 0);
        // Alpha 128 is full opacity on the PS2, whose blending takes 0x80 as 1.0.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                x_bitmap::SetPixelColor(x, y, color(255, 255, 255, 128), 0);
        // Registered once its pixels are filled in. The destructor takes it out again, so a CWhite
        // must go while the video memory is still up.
        VRAM_Register(b);
    }
    ~CWhite() { VRAM_UnRegister(b); }
};

class LoadingScreenTest : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        m_Game                 = new CLoadingTestGame;
        // The game is installed twice, as the current game and in g_CorvaneGame; both are
        // optionals because there is no game to install before SetUp.
        m_Installed.emplace(*m_Game);
        m_InstalledCorvane.emplace(g_CorvaneGame, m_Game);
        // The loading screen attaches its objects to the top level, so the stack must hold one
        // before any set-up.
        m_Game->m_LevelStack.push_back(m_Game->CreateLevel("game.atr"));
    }
    // The order matters. The screen and the bullet sprite go while the game exists, and the
    // texture leaves video memory before the engine shuts down. m_Installed is reset only after
    // the delete, so the game is still installed while its destructor runs.
    void TearDown() override
    {
        m_Game->DestroyLoadingScreen();
        LoadingScreen::DeleteBulletSprite();
        m_White.reset();
        m_InstalledCorvane.reset();
        delete m_Game;
        m_Installed.reset();
        ActiveEngine::TearDown();
    }

    // The bullet sprite with a white texture, as Begin makes it.
    void GiveBulletSprite()
    {
        LoadingScreen::DeleteBulletSprite();
        m_White.emplace(); // in the engine's video memory, once it is active
        auto* sprite = new CScreenSprite(1);
        int   m      = -1;
        m_Materials.NewMaterial<TexturedTestMaterial>(&m);
        // The material's single stage is the white texture, so what is read back depends on the
        // sprite's colour alone.
        m_Materials.SetStages(m, {m_Materials.AddTexture(&m_White->b, 1)});
        sprite->m_Textures[0].m_Material = m;
        sprite->m_Textures[0].m_Width    = 16;
        sprite->m_Textures[0].m_Height   = 16;
        sprite->m_TextureIndex           = 0;
        // The sprite starts hidden; the loading screen shows it for its own drawing and hides it
        // again.
        sprite->m_Visible                = 0;
        // Half of the 16 x 16 texture gives the 8 x 8 pixel bullets that the progress test
        // samples.
        sprite->SetScale(0.5f, 0.5f);
        // From here the sprite belongs to g_Objects, and DeleteBulletSprite in TearDown frees it.
        LoadingScreen::g_Objects.m_pBulletSprite = sprite;
    }

    TempDir                                    m_Dir;
    TestMaterialManager                        m_Materials;
    CPS2RenderManager                          m_Renderer;
    // The two scoped installers come after the managers they point to. Members are destroyed in
    // reverse order, so the managers outlive their installation.
    ScopedMaterialManager                      m_ScopedMaterials{&m_Materials};
    ScopedRenderManager                        m_ScopedRenderer{&m_Renderer};
    std::optional<CWhite>                      m_White;
    CLoadingTestGame*                          m_Game = nullptr;
    std::optional<ScopedGame>                  m_Installed;
    std::optional<ScopedGlobal<CCorvaneGame*>> m_InstalledCorvane;
};
} // namespace

TEST_F(LoadingScreenTest, OnePictureOrFourTilesWithTheTitleAndLines)
{
    using LoadingScreen::g_Objects;
    m_Game->InitializeLoadingScreen();
    ASSERT_TRUE(m_Game->m_LoadingScreenUp);
    EXPECT_STREQ(m_Game->m_LoadingImages[0], "$\\Data\\Textures\\OnScreenGraphics\\Loading\\LoadScreen3.tga");
    EXPECT_STREQ(m_Game->m_LoadingTitle, "loading...");
    EXPECT_EQ(m_Game->m_LoadingTextPositions[0].x, 0.09f);
    EXPECT_EQ(m_Game->m_LoadingTextPositions[0].y, 0.82f);
    ASSERT_NE(g_Objects.m_pBackgrounds[0], nullptr);
    // Image 1 has no name yet, so a single picture fills the screen and the other slots stay null.
    EXPECT_EQ(g_Objects.m_pBackgrounds[1], nullptr);
    EXPECT_EQ(g_Objects.m_pBackgrounds[0]->m_ScaleX, 2.5f);
    EXPECT_EQ(g_Objects.m_pBackgrounds[0]->m_ScaleY, 1.7f);
    EXPECT_TRUE(g_Objects.m_pTitle && g_Objects.m_pLines[0] && g_Objects.m_pLines[1]);
    // The HUD objects belong to the level on top of the stack, which must therefore not be deleted
    // while the screen is up.
    EXPECT_EQ(g_Objects.m_pTitle->m_pLevel, m_Game->TopLevel());
    EXPECT_EQ(g_Objects.m_pLevel, m_Game->TopLevel());

    // A second set-up while active changes only the names, title and progress.
    CScreenSprite* first      = g_Objects.m_pBackgrounds[0];
    // The progress is made non-zero so that its return to 0 can be seen, and the sprite's address
    // is kept to show that nothing was built again.
    m_Game->m_LoadingProgress = 40.0f;
    m_Game->InitializeLoadingScreen();
    EXPECT_EQ(g_Objects.m_pBackgrounds[0], first);
    EXPECT_EQ(m_Game->m_LoadingProgress, 0.0f);

    m_Game->DestroyLoadingScreen();
    EXPECT_FALSE(m_Game->m_LoadingScreenUp);
    EXPECT_EQ(g_Objects.m_pHud, nullptr);
    EXPECT_EQ(g_Objects.m_pBackgrounds[0], nullptr);
    EXPECT_FALSE(g_Objects.m_pTitle);
    // Destroying the screen empties the image names too, so tiles have to be named anew for each
    // loading.
    for (const char* image : m_Game->m_LoadingImages)
        EXPECT_EQ(image[0], '\0');

    // Four tiles when image 1 is named.
    for (int i = 1; i < 4; ++i)
        m_Game->SetLoadingImage(i, "tile.tga");
    // Image 0 was left empty by the destroy and is not named again, yet its tile is still made
    // along with the other three.
    m_Game->InitializeLoadingScreen();
    // The tiles run round the screen rather than row by row: image 2 shares image 1's column and
    // image 3 is back at x = 0.
    const struct
    {
        float x, y;
    } tiles[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(g_Objects.m_pBackgrounds[i], nullptr) << i;
        EXPECT_EQ(g_Objects.m_pBackgrounds[i]->m_X, tiles[i].x) << i;
        EXPECT_EQ(g_Objects.m_pBackgrounds[i]->m_Y, tiles[i].y) << i;
        EXPECT_EQ(g_Objects.m_pBackgrounds[i]->m_ScaleX, 1.25f) << i;
        // The tile height scale is 0.875 and not half of the single picture's 1.7, which would be
        // 0.85; only the width is an exact half, 1.25 of 2.5.
        EXPECT_EQ(g_Objects.m_pBackgrounds[i]->m_ScaleY, 0.875f) << i;
    }
}

TEST_F(LoadingScreenTest, TheInGameSaveMenuLoadsWithoutAScreenAndKeepsTheCinemaFlag)
{
    // The stack holds plain pointers, so the level being replaced is deleted by hand.
    delete m_Game->m_LevelStack.back();
    m_Game->m_LevelStack.back() = m_Game->CreateLevel("InGameSave.atr");
    m_Game->m_LevelStack.back()->Load("$/Data/Levels/menus/InGameSave/InGameSave.atr");
    // Set to 1 so that keeping it and clearing it can be told apart. It is still 1 when the second
    // level is set up, where it must become 0.
    m_Game->m_CinemaRunning = 1;
    m_Game->InitializeLoadingScreen();
    EXPECT_FALSE(m_Game->m_LoadingScreenUp);
    EXPECT_EQ(LoadingScreen::g_Objects.m_pHud, nullptr);
    EXPECT_EQ(m_Game->m_CinemaRunning, 1);

    // Any other level clears the cinema flag.
    delete m_Game->m_LevelStack.back();
    m_Game->m_LevelStack.back() = m_Game->CreateLevel("Second.atr");
    m_Game->m_LevelStack.back()->Load("$/Data/Levels/Menus/Second/Second.atr");
    m_Game->InitializeLoadingScreen();
    EXPECT_TRUE(m_Game->m_LoadingScreenUp);
    EXPECT_EQ(m_Game->m_CinemaRunning, 0);
}

TEST_F(LoadingScreenTest, LongNamesAndTextsAreCutToFitTheirMembers)
{
    // 3000 characters are more than any of the members hold, so each text is cut to
    // LOADING_TEXT_SIZE - 1, leaving one place for the closing zero.
    const std::string longText(3000, 'x');
    m_Game->SetLoadingImage(1, longText.c_str());
    m_Game->SetLoadingTitle(longText.c_str());
    m_Game->SetLoadingLine(1, longText.c_str());
    EXPECT_EQ(std::string(m_Game->m_LoadingImages[1]), std::string(CCorvaneGame::LOADING_TEXT_SIZE - 1, 'x'));
    EXPECT_EQ(std::string(m_Game->m_LoadingTitle).size(), (size_t)CCorvaneGame::LOADING_TEXT_SIZE - 1);
    EXPECT_EQ(std::string(m_Game->m_LoadingLines[1]).size(), (size_t)CCorvaneGame::LOADING_TEXT_SIZE - 1);
    // Out-of-range slots and null texts change nothing or empty the member.
    m_Game->SetLoadingImage(4, "x");
    m_Game->SetLoadingImage(-1, "x");
    m_Game->SetLoadingLine(2, "x");
    m_Game->SetLoadingTitle(nullptr);
    EXPECT_STREQ(m_Game->m_LoadingTitle, "");
}

TEST_F(LoadingScreenTest, ItDrawsAtOnceThenAtMostEveryFifthOfASecond)
{
    m_Game->InitializeLoadingScreen();
    // The count lives in the global g_Objects and is not tied to one test, so only its growth is
    // compared.
    const int before = LoadingScreen::g_Objects.m_Drawings;
    m_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
    EXPECT_EQ(LoadingScreen::g_Objects.m_Drawings, before + 1);
    // The first update has also replaced "loading..." by a single blank.
    EXPECT_STREQ(m_Game->m_LoadingTitle, " ");
    // 0.05 s later: no drawing; past 0.2 s: one more.
    for (int i = 0; i < 3; ++i)
        HOST_TimerAdvanceFrame();
    m_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
    EXPECT_EQ(LoadingScreen::g_Objects.m_Drawings, before + 1);
    // A frame is 1/60 s, so ten more make 13 in all, about 0.217 s since the first drawing and
    // just past the limit of 0.2 s.
    for (int i = 0; i < 10; ++i)
        HOST_TimerAdvanceFrame();
    m_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
    EXPECT_EQ(LoadingScreen::g_Objects.m_Drawings, before + 2);

    // Phase 0 puts the progress back to 0.
    m_Game->m_LoadingProgress = 50.0f;
    m_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_0);
    EXPECT_EQ(m_Game->m_LoadingProgress, 0.0f);
}

// Progress 47 lights bullets 0 to 9 (9 < 9.4) and dims the other ten.
TEST_F(LoadingScreenTest, AProgressOf47LightsTenBullets)
{
    // The texture goes into the engine's video memory, so the sprite is made here, after SetUp has
    // started the engine.
    GiveBulletSprite();
    m_Game->InitializeLoadingScreen();
    // 47 of 100 over 20 bullets is 9.4, the bound that a lit bullet's index has to stay below.
    m_Game->m_LoadingProgress = 47.0f;
    // The buffer index is taken before the update, so that the pixels are read from the buffer
    // this update draws into.
    const int drawn           = PS2FRAMEBUFF_GetOddEven();
    m_Game->UpdateLoadingScreen(CGame::LOADING_SCREEN_PHASE_1);
    // Each bullet is 8 x 8 pixels from (44.8 + 11.52 i, 371.84).
    std::vector<int> bright;
    for (int i = 0; i < LoadingScreen::BULLETS; ++i)
    {
        // 4 pixels in is the middle of a bullet 8 wide. Bullets are 11.52 apart, so the sample
        // cannot fall on a neighbour: bullet 9 starts at 148.48 and is read at 152.
        const int      x = (int)(44.8f + 11.52f * (float)i) + 4, y = 375;
        const unsigned p = Pixel(drawn, x, y);
        bright.push_back((int)(p & 0xFF));
    }
    // The dimmest lit bullet is held against the brightest unlit one, so a single bullet on the
    // wrong side of the bound fails the test.
    const int dimmest = *std::min_element(bright.begin(), bright.begin() + 10);
    const int dim     = *std::max_element(bright.begin() + 10, bright.end());
    EXPECT_GT(dimmest, 200);
    EXPECT_LT(dim, 120);
    EXPECT_GT(*std::min_element(bright.begin() + 10, bright.end()), 30); // dimmed, not left out
    // The sprite is hidden again for the HUD.
    EXPECT_EQ(LoadingScreen::g_Objects.m_pBulletSprite->m_Visible, 0);
}
