// Widget layout and drawing over an active engine: where a widget's
// rectangle ends up, how its text and sprite are placed in it, and the
// pixels its fill, its debug outline and the focus pointer leave in the
// frame the host writes.
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/ScreenProxy.h"
#include "actors/engine/Widget.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "debug/DebugSettings.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "host/shotwriter.h"
#include "lib/FontWriter.h"
#include "lib/ImageWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "render/ScreenSprite.h"
#include "support/FontManagers.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <filesystem>
#include <optional>

namespace
{
class WidgetScreen : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().shotEvery = 1;
        std::vector<unsigned char> font, texture, picture;
        std::string                textureName, error;
        ASSERT_TRUE(TOOLS_BuildFontFromDescription("sheet builtin 2\ntexture $/Data/Fonts/t.tex\n", font, texture,
                                                   textureName, error))
            << error;
        std::filesystem::create_directories(m_Dir / "data/fonts");
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/t.fnt", font.data(), font.size()));
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/fonts/t.texx", texture.data(), texture.size()));
        // A 16 x 8 picture for the sprites.
        ASSERT_TRUE(TOOLS_StoredPictureFromText("solid 16 8 0 255 0 255", picture, error)) << error;
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "data/pic.tgax", picture.data(), picture.size()));
        m_Managers.emplace();
        CFont::Install();
        m_Game = new CTestGame;
        m_Installed.emplace(*m_Game);
        ASSERT_EQ(m_Game->m_pFonts->Add("$/Data/Fonts/t.fnt", 1), 1);
        m_Font  = m_Game->m_pFonts->Font(1);
        float w = 0.0f;
        m_Font->GetSize("", w, m_Line);
        m_Level = new CLevel;
        for (int n = 0; n < 8; ++n)
            CInputManager::m_joystick[n].m_buttonsDown = CInputManager::m_joystick[n].m_buttonsJustDown = 0;
    }
    void TearDown() override
    {
        m_Game->m_LevelStack.clear();
        delete m_Level;
        m_Installed.reset();
        delete m_Game;
        m_Managers.reset();
        CFont::Remove();
        CWidget::m_DebugDrawOutlines               = 0;
        DebugSettings::Show.m_Markers              = false;
        CInputManager::m_joystick[0].m_buttonsDown = CInputManager::m_joystick[0].m_buttonsJustDown = 0;
        ActiveEngine::TearDown();
    }
    CWidget* Spawn(CWidget* w, CWidget* parent = nullptr)
    {
        if (parent)
            parent->AddChild(w);
        else
            m_Level->SpawnActor(w, nullptr);
        return w;
    }
    // The level's frame as the game draws it, over a full-screen fill of
    // BACKDROP, read back from the picture the host wrote at the next flip.
    ImagePixels Frame(color backdrop = color(0, 0, 0, 255))
    {
        m_Level->Update(1.0f / 60.0f);
        ENG_BeginRenderMode();
        DRAW_SetMode(0x05555533);
        DRAW_SetTexture(nullptr);
        DRAW_Rectangle(0, 0, 0, 640, 448, backdrop, backdrop, backdrop, backdrop);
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
    // The level drawn over BACKDROP straight into the frame buffer (before
    // the output filter); gives the buffer to read with Pixel.
    int Drawn(color backdrop)
    {
        m_Level->Update(1.0f / 60.0f);
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        DRAW_SetMode(0x05555533);
        DRAW_SetTexture(nullptr);
        DRAW_Rectangle(0, 0, 0, 640, 448, backdrop, backdrop, backdrop, backdrop);
        m_Level->Render();
        CFont::Render(m_Level, 1);
        ENG_EndRenderMode();
        ENG_PageFlip();
        return drawn;
    }
    static color Buffered(int buffer, int x, int y)
    {
        const unsigned p = Pixel(buffer, x, y);
        return color((u8)(p & 0xFF), (u8)(p >> 8 & 0xFF), (u8)(p >> 16 & 0xFF), (u8)(p >> 24));
    }
    static color At(const ImagePixels& p, int x, int y) { return p.pixels[(size_t)(y * p.width + x)]; }
    // The queued print entries since the last flush.
    static std::vector<CFont::CEntry> Printed()
    {
        return std::vector<CFont::CEntry>(CFont::m_entryList.begin(),
                                          CFont::m_entryList.begin() + CFont::m_entryListOffset);
    }
    static void ForgetPrinted() { CFont::Render(nullptr, 1); }

    TempDir                     m_Dir;
    std::optional<FontManagers> m_Managers;
    CTestGame*                  m_Game = nullptr;
    std::optional<ScopedGame>   m_Installed;
    CLevel*                     m_Level = nullptr;
    const CFont*                m_Font  = nullptr;
    float                       m_Line  = 0.0f;
};

bool WidgetLit(const color& c) { return c.r > 60 && c.g > 60 && c.b > 60; }

#define EXPECT_RECT(w, x, y, width, height)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        EXPECT_NEAR((w)->m_FinalRect[0], (x), 1e-3f);                                                                  \
        EXPECT_NEAR((w)->m_FinalRect[1], (y), 1e-3f);                                                                  \
        EXPECT_NEAR((w)->m_FinalRect[2], (width), 1e-3f);                                                              \
        EXPECT_NEAR((w)->m_FinalRect[3], (height), 1e-3f);                                                             \
    } while (0)
} // namespace

TEST_F(WidgetScreen, RootsRowsAndColoursFromTheParent)
{
    // A root with children and no size fills the screen; one with neither
    // children nor text is 0 by 0.
    CWidget* filled = Spawn(new CWidget(0, nullptr));
    CWidget* label  = Spawn(CWidget::TextWidget(0, "A", nullptr), filled);
    CWidget* empty  = Spawn(new CWidget(0, nullptr));
    m_Level->Update(0.1f);
    EXPECT_RECT(filled, 0, 0, 640, 448);
    EXPECT_RECT(empty, 0, 0, 0, 0);
    EXPECT_RECT(label, 0, 0, m_Font->Width("A"), m_Line);

    // A panel's rows stack, each at the bottom of the previous one shown.
    CWidget* panel = Spawn(new CWidget(CWidget::FLAG_PANEL, nullptr));
    CWidget* rows[3];
    for (CWidget*& r : rows)
        r = Spawn(new CWidget(9, "Row"), panel);
    panel->m_TextColor   = color(255, 0, 0, 255);
    rows[1]->m_TextColor = color(0, 0, 255, 255);
    m_Level->Update(0.1f);
    EXPECT_RECT(panel, 51.2f, 44.8f, 537.6f, 358.4f);
    for (int i = 0; i < 3; ++i)
        EXPECT_RECT(rows[i], 51.2f + 0.05f * 537.6f, 44.8f + (float)i * m_Line, 0.9f * 537.6f, m_Line);
    rows[1]->SetActive(0);
    m_Level->Update(0.1f);
    EXPECT_NEAR(rows[2]->m_FinalRect[1], 44.8f + m_Line, 1e-3f);

    // Black text takes the parent's colour; a root's black becomes white.
    EXPECT_EQ(rows[0]->m_FinalTextColor, color(255, 0, 0, 255));
    EXPECT_EQ(rows[1]->m_FinalTextColor, color(0, 0, 255, 255));
    EXPECT_EQ(label->m_FinalTextColor, CWidget::White);
    EXPECT_EQ(filled->m_FinalFontId, 1);
}

TEST_F(WidgetScreen, TextAndSpritePlacementInTheRectangle)
{
    // A sprite without text at natural size in the middle; with text it is
    // stretched over the rectangle.
    CWidget* pictured          = new CWidget(CWidget::FLAG_PANEL, nullptr);
    pictured->m_SpriteName     = "$/Data/pic.tga";
    pictured->m_ContentLayoutX = pictured->m_ContentLayoutY = CWidget::CONTENT_CENTRED;
    Spawn(pictured);
    ASSERT_NE(pictured->m_pSprite, nullptr);
    ASSERT_EQ(pictured->m_pSprite->m_Textures[0].m_Width, 16);
    m_Level->Update(0.1f);
    pictured->Render();
    const float    naturalH = 8.0f * 448.0f / 480.0f;
    CScreenSprite& s        = *pictured->m_pSprite;
    EXPECT_NEAR(s.m_X * 640.0f, 51.2f + (537.6f - 16.0f) / 2.0f, 1e-3f);
    EXPECT_NEAR(s.m_Y * 448.0f, 44.8f + (358.4f - naturalH) / 2.0f, 1e-3f);
    EXPECT_NEAR(s.m_ScaleX, 1.0f, 1e-5f);
    EXPECT_NEAR(s.m_ScaleY, naturalH / 8.0f, 1e-5f);
    pictured->m_Text = "Hi";
    pictured->Render();
    EXPECT_NEAR(s.m_X * 640.0f, 51.2f, 1e-3f);
    EXPECT_NEAR(s.m_ScaleX, 537.6f / 16.0f, 1e-4f);
    EXPECT_NEAR(s.m_ScaleY, 358.4f / 8.0f, 1e-4f);
    // A texture index out of range draws at a natural size of 1 by 1.
    pictured->m_Text.clear();
    s.m_TextureIndex = 4;
    pictured->Render();
    EXPECT_NEAR(s.m_ScaleX, 1.0f, 1e-5f);
    EXPECT_NEAR(s.m_X * 640.0f, 51.2f + (537.6f - 1.0f) / 2.0f, 1e-3f);
    ForgetPrinted();

    // Two lines at the end of a box three lines high start one line down;
    // each line is printed with its own count.
    CWidget* lines           = Spawn(new CWidget(0, "AB\nC"));
    lines->m_SizeFraction[1] = 3.0f * m_Line / 448.0f;
    lines->m_SizeFraction[0] = 0.5f;
    lines->m_ContentLayoutY  = CWidget::CONTENT_END;
    lines->m_ContentLayoutX  = CWidget::CONTENT_END;
    m_Level->Update(0.1f);
    ForgetPrinted();
    lines->Render();
    std::vector<CFont::CEntry> printed = Printed();
    ASSERT_EQ(printed.size(), 2u);
    const float top = lines->m_FinalRect[1];
    EXPECT_NEAR(printed[0].y, top + (float)(int)(3.0f * m_Line - 2.0f * m_Line), 1e-3f);
    EXPECT_NEAR(printed[1].y, printed[0].y + m_Line, 1e-3f);
    EXPECT_EQ(printed[1].start - printed[0].start, 2u);
    // Each line at the right edge of the box, by its own width.
    EXPECT_NEAR(printed[0].x, (float)(int)(320.0f - m_Font->Width("AB")), 1.0f);
    EXPECT_NEAR(printed[1].x, (float)(int)(320.0f - m_Font->Width("C")), 1.0f);

    // Text led by 0xFF is measured as 16-bit units, and printed through
    // the wide form (which this narrow font refuses).
    const char wide[]  = "\xFF"
                         "A\0B\0\0";
    CWidget*   sixteen = Spawn(new CWidget(0, nullptr));
    sixteen->m_Text.assign(wide, sizeof wide - 1);
    CWidget* narrow = Spawn(new CWidget(0, "\xFF"
                                           "AB"));
    m_Level->Update(0.1f);
    const u16 units[] = {'A', 'B', 0};
    EXPECT_NEAR(sixteen->m_FinalRect[2], m_Font->Width(units), 1e-3f);
    EXPECT_NE(sixteen->m_FinalRect[2], narrow->m_FinalRect[2]);
    ForgetPrinted();
    {
        PrintCapture said;
        sixteen->Render();
        EXPECT_EQ(said.Count("Cannot render wide text with standard font"), 1);
    }

    // An effective scale of 0.01 or less prints nothing.
    CWidget* tiny        = Spawn(new CWidget(0, "Tiny"));
    tiny->m_FontScale[1] = 0.005f;
    m_Level->Update(0.1f);
    ForgetPrinted();
    tiny->Render();
    EXPECT_TRUE(Printed().empty());
    tiny->m_FontScale[1] = 0.02f;
    tiny->Render();
    EXPECT_EQ(Printed().size(), 1u);
    // Without a font nothing is printed either.
    ForgetPrinted();
    tiny->m_FontId = 5;
    m_Level->Update(0.1f);
    tiny->Render();
    EXPECT_TRUE(Printed().empty());
    ForgetPrinted();
}

TEST_F(WidgetScreen, PlacementFromTheScreenProxyAndTheFixedScreen)
{
    // The proxy stands for the screen: centre (10, 20), size 64 by 48.
    CScreenProxy* proxy = new CScreenProxy;
    proxy->SetPosition(vector3(10.0f, 20.0f, 0.0f));
    proxy->SetScale(64.0f, 48.0f, 1.0f);
    m_Level->SpawnActor(proxy, nullptr);
    CWidget* placed = new CWidget(0, nullptr);
    placed->SetPosition(vector3(26.0f, -32.0f, 0.0f));
    placed->SetScale(32.0f, 12.0f, 1.0f);
    Spawn(placed);
    EXPECT_FLOAT_EQ(placed->m_SizeFraction[0], 0.5f);
    EXPECT_FLOAT_EQ(placed->m_SizeFraction[1], 0.25f);
    EXPECT_EQ(placed->m_Scale, vector3(1.0f, 1.0f, 1.0f));
    m_Level->Update(0.1f);
    // X: (26 - 10 + 32) / 64 = 0.75. Y: the proxy's Y with the widget's own
    // sign, (32 - 20 + 24) / 48 = 0.75. Both centred on the point.
    EXPECT_RECT(placed, 0.75f * 640.0f - 160.0f, 0.75f * 448.0f - 56.0f, 320.0f, 112.0f);

    // Ignoring the proxy, or placed in the fixed 64 by 48 screen.
    CWidget* free = new CWidget(CWidget::FLAG_IGNORE_SCREEN_PROXY, nullptr);
    free->SetScale(32.0f, 12.0f, 1.0f);
    free->m_SizeFraction[0] = free->m_SizeFraction[1] = 0.25f;
    free->m_PositionX[0]                              = 0.5f;
    Spawn(free);
    CWidget* fixed = new CWidget(CWidget::FLAG_PLACED_IN_64_BY_48, nullptr);
    fixed->SetPosition(vector3(16.0f, 12.0f, 0.0f));
    fixed->SetScale(32.0f, 24.0f, 1.0f);
    Spawn(fixed);
    m_Level->Update(0.1f);
    EXPECT_RECT(free, 320.0f, 0.0f, 0.25f * 640.0f * 32.0f, 0.25f * 448.0f * 12.0f);
    EXPECT_RECT(fixed, 0.75f * 640.0f - 160.0f, 0.25f * 448.0f - 112.0f, 320.0f, 224.0f);
}

namespace
{
void WidgetLayoutLonger(CWidget& w) { w.m_Text = "AAAA"; }
} // namespace

TEST_F(WidgetScreen, LayoutFollowsInputInTheSameFrame)
{
    CWidget* root = Spawn(CWidget::TextWidget(0, "A", WidgetLayoutLonger));
    CActorJoystick::SetJoystick(*root, CJoystick(CPlatformJoystick::JOYSTICK_0));
    m_Level->Update(0.1f);
    EXPECT_NEAR(root->m_FinalRect[2], m_Font->Width("A"), 1e-3f);
    CInputManager::m_joystick[0].m_buttonsDown = CInputManager::m_joystick[0].m_buttonsJustDown = 0x1000;
    m_Level->Update(0.1f);
    EXPECT_NEAR(root->m_FinalRect[2], m_Font->Width("AAAA"), 1e-3f);
}

TEST_F(WidgetScreen, AHalfAlphaFillBlendsOverTheFrameOnExactlyItsRectangle)
{
    CWidget* fill = new CWidget(0, nullptr);
    fill->PlaceAtScreen(100.0f, 60.0f);
    fill->m_SizeFraction[0] = 0.25f; // 160
    fill->m_SizeFraction[1] = 0.25f; // 112
    fill->m_BackgroundColor = color(255, 0, 0, (u8)(int)(255.99f * 0.5f));
    Spawn(fill);
    const color blue(0, 0, 255, 255);
    const int   frame = Drawn(blue);
    // The GS blends in its 0..128 range: (source - dest) x alpha / 128 + dest.
    const int a = 127 >> 1, red = 127 * a / 128, over = 127 - 127 * a / 128;
    for (auto [x, y] : {std::pair{100, 60}, {259, 60}, {100, 171}, {259, 171}, {180, 120}})
    {
        const color c = Buffered(frame, x, y);
        EXPECT_NEAR(c.r, red, 2) << x << "," << y;
        EXPECT_NEAR(c.b, over, 2) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{99, 60}, {260, 60}, {100, 59}, {100, 172}})
    {
        const color c = Buffered(frame, x, y);
        EXPECT_EQ(c.r, 0) << x << "," << y;
        EXPECT_NEAR(c.b, 127, 1) << x << "," << y;
    }

    // Alpha 0 draws no fill at all.
    fill->m_BackgroundColor.a = 0;
    EXPECT_EQ(Buffered(Drawn(blue), 180, 120).r, 0);
}

TEST_F(WidgetScreen, TheDebugOutlineNeedsBothSwitches)
{
    CWidget* box = new CWidget(0, nullptr);
    box->PlaceAtScreen(200.0f, 100.0f);
    box->m_SizeFraction[0] = box->m_SizeFraction[1] = 0.25f;
    Spawn(box);
    for (int show : {0, 1})
        for (int outlines : {0, 1})
        {
            DebugSettings::Show.m_Markers = show != 0;
            CWidget::m_DebugDrawOutlines  = (u8)outlines;
            const int frame               = Drawn(color(0, 0, 0, 255));
            // The four sides, and nothing just inside them.
            for (auto [x, y] : {std::pair{260, 100}, {260, 211}, {200, 150}, {359, 150}})
            {
                const color edge   = Buffered(frame, x, y);
                const bool  yellow = edge.r > 100 && edge.g > 100 && edge.b == 0;
                EXPECT_EQ(yellow, show && outlines) << show << outlines << " " << x << "," << y;
            }
            EXPECT_EQ(Buffered(frame, 260, 101).r, 0);
            EXPECT_EQ(Buffered(frame, 201, 150).r, 0);
        }
}

TEST_F(WidgetScreen, TheFocusPointerSitsTenScaledPixelsLeftOfTheFocusedRow)
{
    m_Game->m_LevelStack.push_back(m_Level);
    float bearing = 0.0f; // of the glyph, at scale 1
    for (float scale : {1.0f, 2.0f})
    {
        CWidget* menu = new CWidget(CWidget::FLAG_PANEL | 0x1001, nullptr);
        menu->SetScale(scale, scale, 1.0f);
        Spawn(menu);
        CWidget* rows[3];
        for (CWidget*& r : rows)
            r = Spawn(new CWidget(9, " "), menu);
        menu->ChangeFocus(rows[1]);
        const ImagePixels frame = Frame();
        const CWidget&    row   = *rows[1];
        int               left = 640, lit = 0;
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 640; ++x)
                if (WidgetLit(At(frame, x, y)))
                {
                    ++lit;
                    left = std::min(left, x);
                    EXPECT_GE(y, (int)row.m_FinalRect[1]) << scale;
                    EXPECT_LE(y, (int)(row.m_FinalRect[1] + m_Line * scale)) << scale;
                }
        EXPECT_GT(lit, 10) << scale;
        // The glyph's own blank columns grow with the scale.
        const float start = row.m_FinalRect[0] - 10.0f * scale;
        if (scale == 1.0f)
        {
            bearing = (float)left - start;
            EXPECT_GE(bearing, -1.0f);
            EXPECT_LE(bearing, 4.0f);
        }
        else
            EXPECT_NEAR((float)left, start + bearing * scale, 1.5f);
        menu->End();
        m_Level->RemoveEndingActors();
    }

    // Not drawn when the level is not the top of the stack.
    CWidget* menu = Spawn(new CWidget(CWidget::FLAG_PANEL | 0x1001, nullptr));
    menu->ChangeFocus(Spawn(new CWidget(9, " "), menu));
    m_Game->m_LevelStack.clear();
    const ImagePixels frame = Frame();
    int               lit   = 0;
    for (const color& c : frame.pixels)
        lit += WidgetLit(c);
    EXPECT_EQ(lit, 0);
}

TEST_F(WidgetScreen, TheDropShadowPrintsFirstAndColoursFollowTheWidget)
{
    CWidget* w        = Spawn(new CWidget(0, "Hi"));
    w->m_FontScale[0] = w->m_FontScale[1] = 2.0f;
    w->m_DropShadowOffset[0]              = 2.0f;
    w->m_DropShadowOffset[1]              = 3.0f;
    w->m_TextColor                        = color(255, 200, 0, 255);
    w->SetColor(fcolor3(0.5f, 1.0f, 1.0f));
    w->SetAlpha(0.5f);
    m_Level->Update(0.1f);
    ForgetPrinted();
    w->Render();
    std::vector<CFont::CEntry> printed = Printed();
    ASSERT_EQ(printed.size(), 2u);
    // The shadow: moved by the offset times the effective scale, in its
    // own colour and without a second colour.
    EXPECT_FLOAT_EQ(printed[0].x, 4.0f);
    EXPECT_FLOAT_EQ(printed[0].y, 6.0f);
    EXPECT_EQ(printed[0].color1, color(0, 0, 0, 127));
    EXPECT_EQ(printed[0].color2, printed[0].color1);
    EXPECT_FLOAT_EQ(printed[0].scaleX, 2.0f);
    // The text: red halved by the widget colour; a root's second colour is
    // white, tinted the same way.
    EXPECT_FLOAT_EQ(printed[1].x, 0.0f);
    EXPECT_EQ(printed[1].color1, color(127, 200, 0, 127));
    EXPECT_EQ(printed[1].color2, color(127, 255, 255, 127));
    EXPECT_EQ(printed[1].clipLeft, 0);

    // Special bit 64 clips to the engine's 2D area.
    ENG_Set2DClipArea(10, 20, 300, 200);
    w->m_SpecialBits         = CWidget::SPECIAL_CLIP_TEXT;
    w->m_DropShadowOffset[0] = w->m_DropShadowOffset[1] = 0.0f;
    ForgetPrinted();
    w->Render();
    printed = Printed();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].clipLeft, 10);
    EXPECT_EQ(printed[0].clipTop, 20);
    EXPECT_EQ(printed[0].clipRight, 300);
    EXPECT_EQ(printed[0].clipBottom, 200);
    ENG_Set2DClipArea(0, 0, 640, 448);
    ForgetPrinted();
}
