#include "cameras/PIPCamera.h"

#include "../engine/EngineFixture.h"
#include "CameraTestSupport.h"
#include "actors/ActorMode.h"
#include "actors/engine/ScreenFlash.h"
#include "data/PlainTextFileParser.h"

#include <cstring>

namespace
{
// A level with one plain camera and a picture-in-picture camera read from
// level-file text; the screen is 640 by 448.
struct PIPWorld : CameraWorld
{
    CPIPCamera* Add(const std::string& properties, CCamera* other = nullptr)
    {
        if (other)
            level.AddCamera(other);
        pip = new CPIPCamera;
        level.AddActor(pip, nullptr);
        CPlainTextFileParser parser;
        parser.Load(properties.data(), int(properties.size()));
        while (parser.GetNext())
            EXPECT_TRUE(pip->ParseProperty(parser)) << properties;
        // Placed off, as a link turns it on later.
        pip->m_PublicSettings |= CActor::PUBLIC_OFF;
        pip->Setup();
        pip->m_PrivateFlags |= CActor::PRIVATE_SET_UP;
        return pip;
    }
    int Mode() const { return pip->CurrentMode(); }
    // The flashes spawned into the level for this camera, oldest first.
    std::vector<CScreenFlash*> Flashes() const
    {
        std::vector<CScreenFlash*> out;
        for (CActor* a = level.m_TopActors.first(); a; a = CLevel::CTopActors::next(a))
            if (auto* f = dynamic_cast<CScreenFlash*>(a); f && f->m_pCamera == pip)
                out.push_back(f);
        return out;
    }
    void Viewport(int v[4]) const { pip->m_View.GetViewport(v[0], v[1], v[2], v[3]); }

    CPIPCamera* pip = nullptr;
};
} // namespace

TEST(PIPCamera, KeysSetupAndLookAt)
{
    struct Case
    {
        const char* text;
        int         viewport[4];
        float       fovDegrees; // < 0: the view's own
        bool        zoom, fade;
    };
    const Case cases[] = {
        // Half the screen wide: 45 degrees.
        {"*L = 0.5\n*T = 0\n*R = 1\n*B = 0.5\n*xfov = -1\n", {320, 0, 640, 224}, 45.0f, false, true},
        {"*L = 0.25\n*T = 0.25\n*R = 0.5\n*B = 0.75\n*xfov = 30\n*xos = 4\n*ft = -1\n",
         {160, 112, 320, 336},
         30.0f,
         true,
         false},
        // Truncated pixels; 0 keeps the view's field of view; "yos" alone zooms.
        {"*L = 0.1\n*T = 0.1\n*R = 0.9\n*B = 0.9\n*yos = 2\n*ft = 0\n", {64, 44, 576, 403}, -1.0f, true, true},
    };
    for (const Case& c : cases)
    {
        PIPWorld    w;
        const float before = CPIPCamera().XFOVRadians();
        CPIPCamera* p      = w.Add(c.text);
        int         v[4];
        w.Viewport(v);
        EXPECT_TRUE(std::equal(v, v + 4, c.viewport)) << c.text << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
        EXPECT_TRUE(std::equal(p->m_PixelViewport, p->m_PixelViewport + 4, c.viewport)) << c.text;
        EXPECT_NEAR(p->XFOVRadians(), c.fovDegrees < 0 ? before : c.fovDegrees * X_DEG_TO_RAD, 1e-4f) << c.text;
        EXPECT_EQ(p->m_pZoomEffect != nullptr, c.zoom) << c.text;
        EXPECT_EQ(p->m_pFadeEffect != nullptr, c.fade) << c.text;
        // The zoom comes first in the effect list.
        if (c.zoom && c.fade)
        {
            EXPECT_EQ(p->m_Effects.front(), p->m_pZoomEffect);
        }
        EXPECT_EQ(w.Mode(), CPIPCamera::MODE_IDLE);
        // 100 ahead along the camera's forward axis, at the lowest priority.
        ASSERT_EQ(p->m_LookAtPoints.size(), 1u);
        const CBlendedCamera::CCameraBlendedPoint& look = p->m_LookAtPoints[0];
        ExpectNear(look.m_Point, p->m_Position + p->ForwardInWorld() * 100.0f);
        EXPECT_EQ(look.m_Priority, CBlendedCamera::PRIORITY_LOW);
        EXPECT_EQ(look.m_Weight, 1.0f);
        EXPECT_EQ(p->m_UpdateOrder, 127);
    }
    {
        // The integer keys, red in the low byte.
        PIPWorld    w;
        CPIPCamera* p = w.Add("*bs = 3\n*bc = 4278190335\n*fc = 65280\n");
        EXPECT_EQ(p->m_BorderSize, 3);
        EXPECT_EQ(u32(p->m_BorderColor), 0xFF0000FFu);
        float r, g, b;
        p->FadeColour(r, g, b);
        EXPECT_EQ(r, 0.0f);
        EXPECT_EQ(g, 1.0f);
        EXPECT_EQ(b, 0.0f);
    }
}

TEST(PIPCamera, ModeTable)
{
    const CActorModeInfo* t = CPIPCamera().ModeTable();
    const struct
    {
        int         id;
        const char* name;
        bool        setup, advance, exit;
    } rows[] = {{1, "Idle", false, false, false}, {2, "Open", true, true, false}, {3, "Close", true, true, true}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(t[i].m_Id, rows[i].id);
        EXPECT_STREQ(t[i].m_Name, rows[i].name);
        EXPECT_EQ(t[i].m_Priority, 100);
        EXPECT_EQ(t[i].m_Setup != nullptr, rows[i].setup) << rows[i].name;
        EXPECT_EQ(t[i].m_Advance != nullptr, rows[i].advance) << rows[i].name;
        EXPECT_EQ(t[i].m_Exit != nullptr, rows[i].exit) << rows[i].name;
    }
    EXPECT_EQ(t[3].m_Id, 0);
}

TEST(PIPCamera, WithoutEffectsOpensOnTheFirstAdvanceAndClosesAtOnce)
{
    PIPWorld w;
    CCamera* main = new CCamera;
    w.level.AddActor(main, nullptr);
    CCamera* second = new CCamera;
    w.level.AddActor(second, nullptr);
    w.level.AddCamera(second);
    CPIPCamera* p = w.Add("*L = 0.5\n*T = 0\n*R = 1\n*B = 0.5\n*ft = -1\n", main);
    ASSERT_TRUE(p->m_Effects.empty());

    p->TurnOn();
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_OPEN);
    // First, with every other camera behind it in its old order.
    ASSERT_EQ(w.level.m_Cameras.size(), 3u);
    EXPECT_EQ(w.level.m_Cameras[0], p);
    EXPECT_EQ(w.level.m_Cameras[1], second);
    EXPECT_EQ(w.level.m_Cameras[2], main);
    p->Update(w.dt);
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_IDLE);

    p->TurnOff();
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_IDLE);
    ASSERT_EQ(w.level.m_Cameras.size(), 2u);
    EXPECT_EQ(w.level.m_Cameras[0], second);
    EXPECT_TRUE(w.Flashes().empty());
}

TEST(PIPCamera, PlacedOnItOpensAtSetupAsCameraZero)
{
    PIPWorld w;
    CCamera* main = new CCamera;
    w.level.AddActor(main, nullptr);
    w.level.AddCamera(main);
    auto* p = new CPIPCamera;
    w.level.AddActor(p, nullptr);
    w.pip = p;
    p->Setup();
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_OPEN);
    ASSERT_EQ(w.level.m_Cameras.size(), 2u);
    EXPECT_EQ(w.level.m_Cameras[0], p);
    // The fade is made after the opening began, so nothing holds it open.
    p->Update(w.dt);
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_IDLE);
}

TEST(PIPCamera, TurningOffBeforeSetupLeavesTheCameraListAlone)
{
    PIPWorld    w;
    CPIPCamera* p = w.Add("*ft = -1\n");
    p->TurnOn();
    p->m_PrivateFlags &= ~CActor::PRIVATE_SET_UP;
    p->TurnOff();
    EXPECT_EQ(w.level.m_Cameras.size(), 1u);
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_OPEN);
}

TEST(PIPCamera, FadeFlashesAndFollowsTheModeTime)
{
    PIPWorld    w;
    CPIPCamera* p = w.Add("*L = 0.5\n*R = 1\n*B = 0.5\n*ft = 0.5\n*fc = 16744448\n");
    p->TurnOn();
    std::vector<CScreenFlash*> flashes = w.Flashes();
    ASSERT_EQ(flashes.size(), 1u);
    {
        // Open: alpha 1, no hold or fade-in, fade-out over the fade time, radius 100.
        const CScreenFlash& f = *flashes[0];
        EXPECT_EQ(f.m_Red, 0.0f);
        EXPECT_NEAR(f.m_Green, 128.0f / 255.0f, 1e-6f);
        EXPECT_EQ(f.m_Blue, 1.0f);
        EXPECT_EQ(f.m_PeakAlpha, 1.0f);
        EXPECT_EQ(f.m_HoldTime, 0.0f);
        EXPECT_EQ(f.m_FadeInTime, 0.0f);
        EXPECT_EQ(f.m_FadeOutTime, 0.5f);
        EXPECT_EQ(f.m_Radius, 100.0f);
    }
    EXPECT_EQ(p->Alpha(), 0.0f);
    // alpha += dt × ft × (1 − alpha), complete after 0.5 s in the mode.
    float expected = 0.0f;
    int   frames   = 0;
    while (w.Mode() == CPIPCamera::MODE_OPEN && frames < 100)
    {
        p->Update(0.1f);
        expected += 0.1f * 0.5f * (1.0f - expected);
        ++frames;
        EXPECT_NEAR(p->Alpha(), expected, 1e-5f);
    }
    EXPECT_EQ(frames, 5);

    p->TurnOff();
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_CLOSE);
    // It leaves the list when turned off, and again (harmlessly) on the exit.
    EXPECT_TRUE(w.level.m_Cameras.empty());
    flashes = w.Flashes();
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[1]->m_FadeInTime, 0.5f);
    EXPECT_EQ(flashes[1]->m_FadeOutTime, 0.0f);
    EXPECT_NEAR(p->m_pFadeEffect->m_Alpha, expected, 1e-5f);
    for (frames = 0; w.Mode() == CPIPCamera::MODE_CLOSE && frames < 100; ++frames)
        p->Update(0.1f);
    EXPECT_EQ(frames, 5);
}

TEST(PIPCamera, ZoomGrowsFromTheCentreAndShrinksBack)
{
    PIPWorld    w;
    CPIPCamera* p = w.Add("*L = 0.5\n*T = 0\n*R = 1\n*B = 0.5\n*xos = 6\n*yos = 6\n*ft = -1\n");
    p->TurnOn();
    int v[4];
    w.Viewport(v);
    // A 2 by 2 box at the rectangle's centre (480, 112).
    EXPECT_EQ(v[0], 479);
    EXPECT_EQ(v[1], 111);
    EXPECT_EQ(v[2], 481);
    EXPECT_EQ(v[3], 113);
    int previousWidth = 2, frames = 0;
    while (w.Mode() == CPIPCamera::MODE_OPEN && frames < 2000)
    {
        p->Update(w.dt);
        w.Viewport(v);
        EXPECT_GE(v[2] - v[0], previousWidth);
        previousWidth = v[2] - v[0];
        ++frames;
    }
    EXPECT_LT(frames, 2000);
    w.Viewport(v);
    const int full[4] = {320, 0, 640, 224};
    EXPECT_TRUE(std::equal(v, v + 4, full));

    w.level.AddCamera(p);
    p->TurnOff();
    EXPECT_EQ(w.Mode(), CPIPCamera::MODE_CLOSE);
    for (frames = 0; w.Mode() == CPIPCamera::MODE_CLOSE && frames < 2000; ++frames)
    {
        p->Update(w.dt);
        w.Viewport(v);
        EXPECT_LE(v[2] - v[0], previousWidth);
        previousWidth = v[2] - v[0];
    }
    EXPECT_LT(frames, 2000);
    // Done once the rounded height is below 5 (it is the shorter side).
    EXPECT_LT(v[3] - v[1], 5);
    EXPECT_TRUE(w.level.m_Cameras.empty());
    // Opened again, it starts from the centre box of the whole rectangle.
    p->TurnOn();
    w.Viewport(v);
    EXPECT_EQ(v[0], 479);
    EXPECT_EQ(v[2], 481);
}

namespace
{
class PIPCameraFrame : public ActiveEngine
{
};

unsigned Half(int r, int g, int b) { return unsigned(r / 2) | unsigned(g / 2) << 8 | unsigned(b / 2) << 16; }
} // namespace

TEST_F(PIPCameraFrame, BorderAroundTheRectangleAndTheInsetInside)
{
    PIPWorld w;
    // Top-right quarter, a 4-pixel green border.
    CPIPCamera* p     = w.Add("*L = 0.5\n*T = 0\n*R = 1\n*B = 0.5\n*bs = 4\n*bc = 4278255360\n*ft = -1\n");
    const int   drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    // The main picture: blue everywhere.
    ENG_FillScreenArea(ENG_AREA_SCREEN, color(0, 0, 200, 255));
    w.level.m_RenderPhase = 2;
    p->HandleLevelPreRender();
    // The inset's scene: a red block drawn with the camera's view active.
    int l, t, r, b;
    ENG_GetActiveView()->GetViewport(l, t, r, b);
    EXPECT_EQ(l, 320);
    EXPECT_EQ(r, 640);
    ENG_Set2DClipArea(400, 60, 419, 79);
    ENG_FillScreenArea(ENG_AREA_2D_CLIP, color(200, 0, 0, 255));
    w.level.m_RenderPhase = 0;
    ENG_EndRenderMode();
    ENG_PageFlip();

    auto           rgb  = [&](int x, int y) { return Pixel(drawn, x, y) & 0xFFFFFFu; };
    const unsigned blue = Half(0, 0, 200), green = Half(0, 255, 0), red = Half(200, 0, 0), black = 0;
    // The border: four pixels left of and below the rectangle.
    for (int x : {316, 319})
        EXPECT_EQ(rgb(x, 100), green) << x;
    for (int y : {224, 227})
        EXPECT_EQ(rgb(500, y), green) << y;
    EXPECT_EQ(rgb(316, 227), green);
    // Beyond it the main picture.
    EXPECT_EQ(rgb(315, 100), blue);
    EXPECT_EQ(rgb(500, 228), blue);
    EXPECT_EQ(rgb(100, 300), blue);
    // Inside, the inset: black where its scene drew nothing, the scene where it did.
    EXPECT_EQ(rgb(320, 0), black);
    EXPECT_EQ(rgb(639, 223), black);
    EXPECT_EQ(rgb(500, 100), black);
    EXPECT_EQ(rgb(400, 60), red);
    EXPECT_EQ(rgb(419, 79), red);
    EXPECT_EQ(rgb(420, 80), black);
}

TEST_F(PIPCameraFrame, NoFillsOutsideTheCameraPhaseAndNoBorderOfSizeZero)
{
    PIPWorld    w;
    CPIPCamera* p     = w.Add("*L = 0.5\n*T = 0\n*R = 1\n*B = 0.5\n*bc = 4278255360\n*ft = -1\n");
    const int   drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    ENG_FillScreenArea(ENG_AREA_SCREEN, color(0, 0, 200, 255));
    // The overlay phase: nothing is filled.
    w.level.m_RenderPhase = 4;
    p->HandleLevelPreRender();
    ENG_EndRenderMode();
    ENG_PageFlip();
    EXPECT_EQ(Pixel(drawn, 500, 100) & 0xFFFFFFu, Half(0, 0, 200));

    const int next = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    ENG_FillScreenArea(ENG_AREA_SCREEN, color(0, 0, 200, 255));
    w.level.m_RenderPhase = 2;
    p->HandleLevelPreRender();
    w.level.m_RenderPhase = 0;
    ENG_EndRenderMode();
    ENG_PageFlip();
    // Border size 0: the black fill covers the whole border fill.
    EXPECT_EQ(Pixel(next, 320, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(next, 639, 223) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(next, 319, 100) & 0xFFFFFFu, Half(0, 0, 200));
    EXPECT_EQ(Pixel(next, 500, 224) & 0xFFFFFFu, Half(0, 0, 200));
}
