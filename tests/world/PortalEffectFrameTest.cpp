// The console's portal hook drawn into a frame picture: the view through a
// portal covers only the pixels its portal mesh marked.
#include "../engine/EngineFixture.h"
#include "../ps2render/Vu1Harness.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/shotwriter.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "lib/StaticGeomWriter.h"
#include "lib/TempDir.h"
#include "ps2render/effects/PortalEffect.h"
#include "render/OrderedRender.h"
#include "world/PortalPane.h"

#include <algorithm>
#include <array>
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

// A square standing 10 units ahead of the default view, drawn as a mesh's
// faces are: 3D, depth-tested, blended when faded.
class BoxProxy : public CRenderProxy
{
public:
    explicit BoxProxy(u8 alpha, bool resetsTest) : m_Alpha(alpha), m_ResetsTest(resetsTest) {}
    void Render() override
    {
        if (m_ResetsTest)
        {
            // As a material's activation puts its own test settings back.
            PS2_SetContextEntry(PS2_CS_DEST_ALPHA_TEST, 0);
            RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
            RenderState::Apply();
        }
        const vector3 p[6] = {vector3(-2, -1, 10), vector3(2, -1, 10), vector3(2, 1, 10),
                              vector3(-2, -1, 10), vector3(2, 1, 10),  vector3(-2, 1, 10)};
        const color   c(255, 0, 0, m_Alpha);
        const color   cs[6] = {c, c, c, c, c, c};
        DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF |
                     (m_Alpha < 128 ? DRAW_ALPHA_ON : DRAW_ALPHA_OFF));
        DRAW_SetL2W(nullptr, nullptr);
        // Both windings, whichever way the culling faces.
        const vector3 q[6] = {p[0], p[2], p[1], p[3], p[5], p[4]};
        DRAW_Triangles(6, p, cs, nullptr, nullptr);
        DRAW_Triangles(6, q, cs, nullptr, nullptr);
    }
    u8   m_Alpha;
    bool m_ResetsTest;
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
        HOST_FinishShots(); // written off this thread
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", HOST_FrameNumber());
        ImagePixels picture;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(m_Dir / name, picture, error)) << error;
        return picture;
    }
    // The pixel bounds of what differs from colour C.
    static std::array<int, 4> Bounds(const ImagePixels& p, color c)
    {
        std::array<int, 4> b{p.width, p.height, -1, -1};
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (const color& q = At(p, x, y); q.r != c.r || q.g != c.g || q.b != c.b)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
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

// A box seen through a pane that covers only the left half of it: whether it
// is drawn faded or after a material has put the destination-alpha test
// back, its right half stays off the picture.
TEST_F(PortalEffectFrame, ABoxReachingPastThePaneIsCutAtItsEdge)
{
    const color scene(0, 0, 255, 255);
    ENG_BeginRenderMode();
    Rectangle(0, 0, 640, 448, scene);
    BoxProxy whole(255, false);
    whole.Render();
    const ImagePixels        alone = Shown();
    const color              shown = At(alone, 5, 5);
    const std::array<int, 4> box   = Bounds(alone, shown);
    ASSERT_GT(box[2] - box[0], 40) << "the box is not in view: " << box[0] << "," << box[1] << " " << box[2] << ","
                                   << box[3];
    ASSERT_GT(box[3] - box[1], 20);
    const int midX = (box[0] + box[2]) / 2, midY = (box[1] + box[3]) / 2;

    struct Case
    {
        const char* what;
        u8          alpha;
        bool        resetsTest;
    };
    for (const Case& c : {Case{"opaque", 255, false}, Case{"faded", 64, false}, Case{"after a material", 255, true},
                          Case{"faded after a material", 64, true}})
    {
        ENG_BeginRenderMode();
        Rectangle(0, 0, 640, 448, scene);
        RectangleProxy pane(0, 0, float(midX), 448, color(0, 255, 0, 255));
        BoxProxy       through(c.alpha, c.resetsTest);
        PortalEffect::RenderStage4(&pane, &through);
        const ImagePixels p = Shown();
        EXPECT_GT(At(p, (box[0] + midX) / 2, midY).r, 20) << c.what;
        for (int x = midX + 2; x <= box[2] + 2; x += 3)
            for (int y = box[1]; y <= box[3]; y += 3)
            {
                const color q = At(p, x, y);
                ASSERT_TRUE(q.r == shown.r && q.g == shown.g && q.b == shown.b)
                    << c.what << " at " << x << "," << y << ": " << int(q.r) << "," << int(q.g) << "," << int(q.b);
            }
    }
}

namespace
{
// A pane Z units ahead of the default view, drawn as a portal mesh is:
// 3D, depth-tested and depth-written.
class PaneProxy : public CRenderProxy
{
public:
    explicit PaneProxy(float z) : m_Z(z) {}
    void Render() override
    {
        const float   z    = m_Z;
        const float   w    = 0.5f;
        const vector3 p[6] = {vector3(-w, -1, z), vector3(w, -1, z), vector3(w, 1, z),
                              vector3(-w, -1, z), vector3(w, 1, z),  vector3(-w, 1, z)};
        const color   c(0, 255, 0, 255);
        const color   cs[6] = {c, c, c, c, c, c};
        DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF | DRAW_ALPHA_OFF);
        DRAW_SetL2W(nullptr, nullptr);
        const vector3 q[6] = {p[0], p[2], p[1], p[3], p[5], p[4]};
        DRAW_Triangles(6, p, cs, nullptr, nullptr);
        DRAW_Triangles(6, q, cs, nullptr, nullptr);
    }
    float m_Z;
};
} // namespace

// The pane at 5 ahead, narrower than the box, shows the box at 10 behind it (its depth was moved to
// the far end inside the mask); the same pane behind the box (at 15) is
// hidden, leaves no mask, and nothing of its other side shows.
TEST_F(PortalEffectFrame, TheOtherSideShowsOnlyThroughTheVisiblePartOfThePane)
{
    // The near plane moved in from 10, where the box stands.
    view v;
    v.SetViewport(0, 0, 640, 448);
    v.SetZLimits(1.0f, 1000.0f);
    ENG_SetActiveView(v);
    const color scene(0, 0, 255, 255);
    struct Case
    {
        float paneZ;
        bool  boxSeen;
    };
    for (const Case c : {Case{5.0f, true}, Case{15.0f, false}})
    {
        ENG_BeginRenderMode();
        Rectangle(0, 0, 640, 448, scene);
        // Nearer geometry in front of the hidden pane.
        BoxProxy near(255, false);
        if (!c.boxSeen)
            near.Render();
        PaneProxy pane(c.paneZ);
        // The other side: the red box, then a yellow screen that would cover
        // everything were it not kept to the mask.
        class OtherSide : public CRenderProxy
        {
        public:
            void Render() override
            {
                BoxProxy box(255, false);
                box.Render();
                Rectangle(0, 0, 640, 20, color(255, 255, 0, 255));
            }
        } other;
        PortalEffect::RenderStage4(&pane, &other);
        const ImagePixels p = Shown();
        ASSERT_EQ(p.width, 640);
        int yellow = 0, redInBox = 0;
        for (int x = 0; x < 640; x += 2)
            for (int y = 0; y < 20; y += 2)
                yellow += At(p, x, y).g > 120 && At(p, x, y).r > 120;
        const color mid = At(p, 320, 224);
        redInBox        = mid.r > 120 && mid.g < 30 && mid.b < 30;
        EXPECT_EQ(yellow, 0) << c.paneZ;
        // Hidden pane: the box drawn before stage 4 is what shows there.
        EXPECT_TRUE(redInBox) << c.paneZ;
        if (c.boxSeen)
        {
            // Outside the pane (it is narrower than the box) the other
            // side's box is not drawn, though it is nearer than the scene.
            int x = 320;
            while (x < 639 && At(p, x, 224).r > 120)
                ++x;
            EXPECT_LT(x, 639);
            EXPECT_GT(At(p, x + 3, 224).b, 120) << "right of the pane at " << x;
            EXPECT_LT(At(p, x + 3, 224).r, 30) << "right of the pane at " << x;
        }
    }
}

// Everything the stage locks, pins or switches is back afterwards.
TEST_F(PortalEffectFrame, TheStatesComeBackAfterTheStage)
{
    ENG_BeginRenderMode();
    RectangleProxy mesh(200, 100, 160, 120, color(0, 255, 0, 255));
    class Checks : public CRenderProxy
    {
    public:
        void Render() override
        {
            // While the other side draws: alpha is not written and only the
            // mask passes, whatever a material asks.
            m_Mask = g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[0].value;
            RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
            PS2_SetContextEntry(PS2_CS_DEST_ALPHA_TEST, 0);
            m_Test = g_PS2_ContextSettings[PS2_CS_DEST_ALPHA_TEST].context[0].value;
        }
        s32 m_Mask = 0, m_Test = 0;
    } through;
    PortalEffect::RenderStage4(&mesh, &through);
    EXPECT_EQ(u32(through.m_Mask), 0xFF000000u);
    EXPECT_EQ(through.m_Test, 1);
    for (RenderState::State s : {RenderState::FrameBufferMask, RenderState::AlphaCorrection,
                                 RenderState::DestAlphaTestEnable, RenderState::DestAlphaTestMode, RenderState::BlendA,
                                 RenderState::BlendB, RenderState::BlendC, RenderState::BlendD})
        EXPECT_EQ(RenderState::IsLocked(s), 0) << s;
    for (int entry : {PS2_CS_FRAME_MASK, PS2_CS_DEST_ALPHA_TEST, PS2_CS_DEST_ALPHA_MODE})
    {
        EXPECT_EQ(g_PS2_ContextSettings[entry].context[0].override, 0) << entry;
        EXPECT_EQ(g_PS2_ContextSettings[entry].context[0].persistent, 0) << entry;
    }
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[0].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_DEST_ALPHA_TEST].context[0].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ALPHA_CORRECTION].context[0].value, 0);
    ENG_EndRenderMode();
}

namespace
{
// A slanted square standing Z units ahead of the default view, depth-tested
// and depth-written as a mesh is: its edges cross rows at every slope.
void SlantedSquare(float z, color c)
{
    const vector3 p[6]  = {vector3(-3, -0.5f, z), vector3(2.5f, -2, z), vector3(3, 1.5f, z),
                           vector3(-3, -0.5f, z), vector3(3, 1.5f, z),  vector3(-2, 2, z)};
    const color   cs[6] = {c, c, c, c, c, c};
    DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF | DRAW_ALPHA_OFF);
    DRAW_SetL2W(nullptr, nullptr);
    const vector3 q[6] = {p[0], p[2], p[1], p[3], p[5], p[4]};
    DRAW_Triangles(6, p, cs, nullptr, nullptr);
    DRAW_Triangles(6, q, cs, nullptr, nullptr);
}
} // namespace

// The same frame with its pane drawn as a mirror (through the stage, with a
// view of its own behind it) and as a plain pane: outside the pane's pixels
// the two pictures are the same to the last pixel, edges of what was drawn
// before the stage and after it included.
TEST_F(PortalEffectFrame, OutsideThePaneAMirrorChangesNotOnePixel)
{
    PS2FRAMEBUFF_SetFullscreenAA(0);
    const float x0 = 200, y0 = 100, w = 160, h = 120;
    const color paneColour(0, 255, 0, 255);
    auto        frame = [&](bool mirror)
    {
        ENG_BeginRenderMode();
        Rectangle(0, 0, 640, 448, color(40, 40, 120, 255));
        SlantedSquare(12.0f, color(200, 120, 40, 255));
        RectangleProxy pane(x0, y0, w, h, paneColour);
        if (mirror)
        {
            RectangleProxy reflected(0, 0, 640, 448, color(255, 0, 0, 255));
            PortalEffect::RenderStage4(&pane, &reflected);
        }
        else
            pane.Render();
        // What the level draws after the portal stage.
        SlantedSquare(8.0f, color(230, 230, 230, 255));
        return Shown();
    };
    const ImagePixels plain = frame(false), mirrored = frame(true);
    ASSERT_EQ(plain.width, 640);
    ASSERT_EQ(mirrored.width, 640);
    int inside = 0, outside = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
        {
            const color& a    = At(plain, x, y);
            const color& b    = At(mirrored, x, y);
            const bool   same = a.r == b.r && a.g == b.g && a.b == b.b;
            if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)
                inside += !same;
            else
                outside += !same;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 1000); // the reflection shows where the nearer square leaves the pane
}

namespace
{
// A portal's surface drawing that sent nothing of its own and reports
// whether its groups drew, as a pane culled before the microcode does.
class ReportingPaneProxy : public CRenderProxy
{
public:
    explicit ReportingPaneProxy(bool drew) : m_Drew(drew) {}
    void Render() override { PortalEffect::NoteSurface(m_Drew, 0); }
    bool m_Drew;
};

// The view through: what it was told of the mask, then a red screen.
class MaskProbe : public RectangleProxy
{
public:
    MaskProbe() : RectangleProxy(0, 0, 640, 448, color(255, 0, 0, 255)) {}
    void Render() override
    {
        m_Empty = PortalEffect::OtherSideMaskEmpty();
        RectangleProxy::Render();
    }
    int m_Empty = -1;
};
} // namespace

// Only panes that report every byte they sent, none of it drawing, leave
// the mask empty; then the depth reset is left out, and the picture is the
// one the full stage gives, since nothing passes an empty mask.
TEST_F(PortalEffectFrame, APaneThatDrewNothingLeavesOutTheDepthReset)
{
    ReportingPaneProxy silent(false), drew(true);
    RectangleProxy     unreported(200, 100, 160, 120, color(0, 255, 0, 255));
    struct Case
    {
        const char*   name;
        CRenderProxy* pane;
        int           empty;
    } cases[]            = {{"reported, nothing drawn", &silent, 1},
                            {"reported drawing", &drew, 0},
                            {"drawn without a report", &unreported, 0}};
    long        bytes[3] = {};
    ImagePixels pictures[2];
    for (int i = 0; i < 3; ++i)
    {
        ENG_BeginRenderMode();
        Rectangle(0, 0, 640, 448, color(0, 0, 255, 255));
        MaskProbe       probe;
        const u8* const start = DList.m_Cursor;
        PortalEffect::RenderStage4(cases[i].pane, &probe);
        bytes[i] = long(DList.m_Cursor - start);
        EXPECT_EQ(probe.m_Empty, cases[i].empty) << cases[i].name;
        EXPECT_EQ(PortalEffect::OtherSideMaskEmpty(), 0) << cases[i].name << ": after the stage";
        const ImagePixels p = Shown();
        if (i < 2)
            pictures[i] = p;
        else
            EXPECT_GT(At(p, 280, 160).r, 100) << "the view through the unreported pane";
    }
    EXPECT_LT(bytes[0], bytes[1]);
    ASSERT_EQ(pictures[0].pixels.size(), pictures[1].pixels.size());
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels);
    EXPECT_TRUE(std::all_of(pictures[0].pixels.begin(), pictures[0].pixels.end(),
                            [](const color& c) { return c.r < 20 && c.b > 100; }))
        << "nothing passed an empty mask";
}

namespace
{
// Vertices the microcode sends to the GS.
class VertexCounter : public HostGifSink
{
public:
    VertexCounter() { HOST_GifSetSink(this); }
    ~VertexCounter() override { HOST_GifSetSink(nullptr); }
    void WriteReg(u32 reg, u64) override { vertices += reg == REG_XYZ2 || reg == 0x04; }
    void WriteImage(const void*, u32) override {}
    int  vertices = 0;
};

// The sample gate's pane: 2 wide, 2.5 high, standing on its origin, as the
// disc's writer builds it.
TOOLS_StaticPackets GatePane()
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary("newmtl Opening\n", mesh.materials, error)) << error;
    const float corner[4][2] = {{-1, 0}, {1, 0}, {1, 2.5f}, {-1, 2.5f}};
    for (const auto& c : corner)
    {
        TOOLS_DrawVertex v;
        v.p[0] = c[0], v.p[1] = c[1];
        v.n[2] = 1.0f;
        mesh.vertices.push_back(v);
    }
    TOOLS_DrawGroup g;
    g.indices = {0, 1, 2, 0, 2, 3};
    mesh.groups.push_back(g);
    mesh.subspaces = {"all"};
    TOOLS_StaticPackets packets;
    TOOLS_BuildStaticPackets(mesh, false, packets);
    return packets;
}

// The pane moved to `at` in view space, then the engine's projection (90
// degrees each way, depth 1 to 1000).
matrix4 PaneToClip(const vector3& at)
{
    matrix4 m;
    m.Identity();
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
    matrix4 p;
    p.Zero();
    const float n = 1.0f, f = 1000.0f;
    p.m[0][0] = -1.0f;
    p.m[1][1] = 1.0f;
    p.m[2][2] = (f + n) / (f - n);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);
    return m * p;
}
} // namespace

// The CPU says a pane draws nothing only when the microcode, given the same
// packet and matrix, indeed sends no triangle; a pane partly on screen, or
// one it cannot read, still draws.
class PortalPaneCull : public Vu1Test
{
};

TEST_F(PortalPaneCull, NothingOnlyWhereTheMicrocodeCullsEveryTriangle)
{
    const TOOLS_StaticPackets packets = GatePane();
    ASSERT_EQ(packets.lists.size(), 1u);
    ASSERT_EQ(packets.lists[0].size(), 1u);
    const TOOLS_StaticChunk& chunk  = packets.lists[0][0];
    const u8*                packet = packets.buffer.data() + chunk.offset;
    const u32                bytes  = chunk.units * 32;
    struct Case
    {
        const char* name;
        vector3     at;
        u32         planes;
        bool        nothing;
    } cases[] = {
        {"ahead", vector3(0, -1, 10), PortalPane::PLANES_ALL, false},
        {"wholly off the left", vector3(30, -1, 10), PortalPane::PLANES_ALL, true},
        {"wholly off the right", vector3(-30, -1, 10), PortalPane::PLANES_ALL, true},
        {"wholly above", vector3(0, 20, 10), PortalPane::PLANES_ALL, true},
        {"across the edge", vector3(10, -1, 10), PortalPane::PLANES_ALL, false},
        {"behind the camera", vector3(0, -1, -10), PortalPane::PLANES_ALL, true},
        {"just before the near plane", vector3(0, -1, 0.9f), PortalPane::PLANES_ALL, true},
        {"just past the near plane", vector3(0, -1, 1.1f), PortalPane::PLANES_ALL, false},
        {"off the side, sides not trusted", vector3(30, -1, 10), PortalPane::PLANES_DEPTH, false},
        {"behind, sides not trusted", vector3(0, -1, -10), PortalPane::PLANES_DEPTH, true},
    };
    for (const Case& c : cases)
    {
        const matrix4 m       = PaneToClip(c.at);
        const bool    nothing = PortalPane::PacketOutside(packet, bytes, m, c.planes) != 0;
        EXPECT_EQ(nothing, c.nothing) << c.name;
        // The microcode on its clipping path, the frustum check passing.
        float one[16];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                one[4 * r + k] = m.m[r][k];
        SetState(VU_FLAG_CLIP, one);
        for (u32 q = 0; q < 7; ++q)
            VuMem(VU_MEM_FRUSTUM + q) = M(0, 0, 0, 0);
        VuMem(VU_MEM_FRUSTUM + 4) = M(0, 0, 0, 1);
        VuMem(VU_MEM_FRUSTUM + 6) = M(0, 0, 1, 0);
        VertexCounter sent;
        Feed(packet, int(bytes));
        if (nothing)
            EXPECT_EQ(sent.vertices, 0) << c.name;
        else if (c.planes == PortalPane::PLANES_ALL)
        {
            EXPECT_GT(sent.vertices, 0) << c.name << ": a case that should draw";
        }
    }

    // What cannot be read draws.
    std::vector<u8> cut(packet, packet + bytes);
    const matrix4   away = PaneToClip(vector3(30, -1, 10));
    EXPECT_EQ(PortalPane::PacketOutside(cut.data(), bytes / 2, away, PortalPane::PLANES_ALL), 0u) << "truncated";
    std::vector<u8> own(packet, packet + bytes);
    u32             command = COMMAND_SET_RUNTIME_FLAGS;
    std::memcpy(own.data() + 16, &command, 4); // the first program's first command
    EXPECT_EQ(PortalPane::PacketOutside(own.data(), bytes, away, PortalPane::PLANES_ALL), 0u) << "sets its own state";
    cut[15] ^= 0x10;
    EXPECT_EQ(PortalPane::PacketOutside(cut.data(), bytes, away, PortalPane::PLANES_ALL), 0u) << "not an unpack";
    EXPECT_EQ(PortalPane::PacketOutside(nullptr, 0, away, PortalPane::PLANES_ALL), 0u) << "no packet";
    // A transform whose vertices start far past the packet (an offset that
    // wraps when the vertices are added to it).
    std::vector<u8> far(packet, packet + bytes);
    bool            found = false;
    for (size_t at = 16; at + 16 <= far.size() && !found; at += 16)
    {
        u32 word;
        std::memcpy(&word, far.data() + at, 4);
        if (word != COMMAND_TRANSFORM)
            continue;
        u32 verts;
        std::memcpy(&verts, far.data() + at + 4, 4);
        const u32 offset = 0u - 3u * (verts & 0x3FF); // offset + 3 * verts wraps to 0
        std::memcpy(far.data() + at + 8, &offset, 4);
        found = true;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(PortalPane::PacketOutside(far.data(), bytes, away, PortalPane::PLANES_ALL), 0u) << "offset past the end";
}
