// The console's portal hook drawn into a frame picture: the view through a
// portal covers only the pixels its portal mesh marked.
#include "../engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "ps2render/PortalEffect.h"
#include "render/OrderedRender.h"

#include <cstdio>

namespace
{
// Immediate-mode 2D without blending or depth test.
constexpr u32 FLAT_2D = 0x5555503;

void Rectangle(float x, float y, float w, float h, color c)
{
    DRAW_SetMode(FLAT_2D);
    DRAW_Rectangle(x, y, 0.0f, w, h, c, c, c, c);
}

// Draws one rectangle when asked: a portal's mesh, or a view through it.
class RectangleProxy : public CRenderProxy
{
public:
    RectangleProxy(float x, float y, float w, float h, color c) : m_X(x), m_Y(y), m_W(w), m_H(h), m_C(c) {}
    void Render() override
    {
        m_OtherSide = PortalEffect::IsRenderingOtherSide();
        Rectangle(m_X, m_Y, m_W, m_H, m_C);
    }
    float m_X, m_Y, m_W, m_H;
    color m_C;
    int   m_OtherSide = -1;
};

class PortalEffectFrame : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().shotEvery = 1;
    }
    ImagePixels Shown()
    {
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", HOST_FrameNumber());
        ImagePixels picture;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(m_Dir / name, picture, error)) << error;
        return picture;
    }
    static color At(const ImagePixels& p, int x, int y) { return p.pixels[(size_t)(y * p.width + x)]; }
    TempDir      m_Dir;
};
} // namespace

TEST_F(PortalEffectFrame, TheViewThroughStaysInsideThePortalsPixels)
{
    ENG_BeginRenderMode();
    // The scene, whose own alpha would otherwise let the view through anywhere.
    Rectangle(0, 0, 640, 448, color(0, 0, 255, 255));
    RectangleProxy mesh(200, 100, 160, 120, color(0, 255, 0, 255));
    RectangleProxy through(0, 0, 640, 448, color(255, 0, 0, 255));
    EXPECT_EQ(PortalEffect::RenderStage4(&mesh, &through), 0);
    EXPECT_EQ(mesh.m_OtherSide, 0);
    EXPECT_EQ(through.m_OtherSide, 1);
    EXPECT_EQ(PortalEffect::IsRenderingOtherSide(), 0);
    const ImagePixels p = Shown();
    ASSERT_EQ(p.width, 640);
    for (auto [x, y] : {std::pair{210, 110}, {350, 210}, {280, 160}})
    {
        EXPECT_GT(At(p, x, y).r, 100) << x << "," << y;
        EXPECT_LT(At(p, x, y).b, 20) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{190, 160}, {370, 160}, {280, 90}, {280, 230}, {5, 5}, {630, 440}})
    {
        EXPECT_LT(At(p, x, y).r, 20) << x << "," << y;
        EXPECT_GT(At(p, x, y).b, 100) << x << "," << y;
    }
}
