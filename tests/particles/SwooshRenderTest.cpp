// The swoosh renderer: records per trail, the strips of each shape, texture
// u and edge colours, the GS packet and its ADC bits, batching, material and
// blend loads, and pixels on the software GS.
#include "particles/swoosh/SwooshRender.h"

#include "../engine/EngineFixture.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "particles/Swoosh.h"
#include "render/RenderManager.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Counts material activations.
class SwooshCountingRenderManager : public CRenderManager
{
public:
    void ActivateMaterial(int material, float, const CAnimTimer*) override { m_Activated.push_back(material); }
    std::vector<int> m_Activated;
};

class SwooshRender : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        ENG_BeginRenderMode();
        m_Def = m_Manager.AddSwooshDefinition();
        std::strcpy(m_Def->m_Name, "trail");
        m_Def->m_TexType = 2;
        m_Table.Initialise(0);
        m_System.Initialise(&m_Table);
    }
    void TearDown() override
    {
        m_System.KillAll();
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    // A trail fed from outside with `count` points along x from the origin,
    // 20 units in front of the camera.
    CSwoosh* Trail(int count, float step = 1.0f, float y = 0.0f)
    {
        CSwoosh* s        = m_System.NewSwoosh("trail", nullptr, nullptr, nullptr, 0.0f, nullptr);
        s->m_ManualPoints = 1;
        for (int i = 0; i < count; i++)
            s->DropInNewPoint((float)i * 0.01f, vector3((float)i * step, y, 20.0f), 0.0f, vector3(1, 1, 1));
        return s;
    }

    CSwooshManager     m_Manager;
    CSwooshDefinition* m_Def;
    CSwooshSystem      m_System{1000, &m_Manager, nullptr, 60.0f};
    CRenderSwooshTable m_Table;
};
} // namespace

TEST_F(SwooshRender, ATrailOfPPointsGivesPMinusTwoRecords)
{
    for (const int points : {1, 2, 3, 4, 10})
    {
        CSwoosh* s = Trail(points);
        m_Table.Clear();
        s->Render();
        EXPECT_EQ(m_Table.m_Count, (unsigned)std::max(points - 2, 0)) << points;
        m_System.KillAll();
    }
}

TEST_F(SwooshRender, EachShapeMakesItsStrips)
{
    const struct
    {
        int   shape, verts;
        int   strips[9];
        int   vertex[9]; // the cross-section vertex of each edge
        float v[9];
        int   edges;
    } cases[] = {
        {1, 2, {1, 0}, {0, 1}, {0, 1}, 2},                                       // a flat ribbon
        {1, 4, {1, 0, 1, 0}, {0, 2, 1, 3}, {0, 1, 0, 1}, 4},                     // a cross
        {0, 3, {1, 0, 0, 0}, {0, 1, 2, 0}, {0, 1 / 3.0f, 2 / 3.0f, 1}, 4},       // a closed tube
        {0, 8, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 0}, {}, 9}, // eight corners take nine edges
    };
    m_Def->m_TexType   = 0;
    m_Def->m_SizeStart = 1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.verts);
        m_Def->m_Shape       = c.shape;
        m_Def->m_VertexCount = c.verts;
        m_Def->m_AlignScreen = 0;
        CSwoosh* s           = Trail(3);
        m_Table.Clear();
        s->Render();
        ASSERT_EQ(m_Table.m_Count, 1u);
        const CRenderSwooshPoint& r = m_Table.m_pRecords[0];
        ASSERT_EQ(r.m_EdgeCount, (unsigned)c.edges);
        const CPosType& a = s->m_Points.front();
        for (int e = 0; e < c.edges; e++)
        {
            EXPECT_EQ(r.m_Edges[e].m_NewStrip, c.strips[e]) << e;
            const vector3 at = a.m_Position + a.m_Verts[c.vertex[e]] * a.m_Size;
            EXPECT_NEAR((r.m_Edges[e].m_Position0 - at).Length(), 0.0f, 1e-5f) << e;
            if (c.verts < 8)
            {
                EXPECT_FLOAT_EQ(r.m_Edges[e].m_V, c.v[e]) << e;
            }
        }
        m_System.KillAll();
    }
}

TEST_F(SwooshRender, TextureUAlongTheTrail)
{
    m_Def->m_TexType     = 0;
    m_Def->m_Shape       = 1;
    m_Def->m_VertexCount = 2;
    m_Def->m_Tiles       = 2.0f;
    // Per segment: five points give three drawn segments of 1 / (4 T).
    m_Def->m_Type = 2;
    CSwoosh* s    = Trail(5);
    s->Render();
    ASSERT_EQ(m_Table.m_Count, 3u);
    for (unsigned i = 0; i < 3; i++)
    {
        EXPECT_FLOAT_EQ(m_Table.m_pRecords[i].m_Edges[0].m_U0, (float)i / 8.0f) << i;
        EXPECT_FLOAT_EQ(m_Table.m_pRecords[i].m_Edges[0].m_U1, (float)(i + 1) / 8.0f) << i;
    }
    m_System.KillAll();
    // Stretched over a trail whose points coincide: 0 to 1, then 1 to 1.
    m_Def->m_Type  = 0;
    m_Def->m_Tiles = 1.0f;
    s              = Trail(5, 0.0f);
    m_Table.Clear();
    s->Render();
    ASSERT_EQ(m_Table.m_Count, 3u);
    const float expected[3][2] = {{0, 1}, {1, 1}, {1, 1}};
    for (unsigned i = 0; i < 3; i++)
    {
        EXPECT_FLOAT_EQ(m_Table.m_pRecords[i].m_Edges[0].m_U0, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(m_Table.m_pRecords[i].m_Edges[0].m_U1, expected[i][1]) << i;
    }
}

TEST_F(SwooshRender, EdgeColoursRunFromTailToHead)
{
    m_Def->m_Shape             = 1;
    m_Def->m_VertexCount       = 2;
    m_Def->m_UseColor          = 1;
    m_Def->m_SideColorStart[0] = 0x000000FF; // red at the head
    m_Def->m_SideColorEnd[0]   = 0x00FF0000; // blue at the tail
    m_Def->UnpackColours();
    CSwoosh* s = Trail(4);
    s->Render();
    ASSERT_EQ(m_Table.m_Count, 2u);
    const CRenderSwooshPoint::TriStripType& oldest = m_Table.m_pRecords[0].m_Edges[0];
    EXPECT_EQ(oldest.m_Colour0[0], 0);
    EXPECT_EQ(oldest.m_Colour0[2], 255);
    EXPECT_EQ(oldest.m_Colour0[3], 255);
    // A third of the way: a third red.
    EXPECT_EQ(oldest.m_Colour1[0], 85);
    EXPECT_EQ(oldest.m_Colour1[2], 170);

    // Bytes reach the GS halved: the last packet is the second segment's.
    const u8* start = DList.m_Cursor;
    RenderSwooshTable(m_Table);
    // The swoosh's own packet is the last one written, after the blend states.
    const u8* packet = start;
    for (const u8* p = start; p < DList.m_Cursor; p += 16 * (1 + ((const _sceDmaTag*)p)->qwc))
        packet = p;
    ASSERT_LT(packet, DList.m_Cursor);
    const swooshVertFormat* v = (const swooshVertFormat*)(packet + 48);
    EXPECT_EQ(v[0].m_R, 42u);
    EXPECT_EQ(v[0].m_B, 85u);
    EXPECT_EQ(v[0].m_A, 127u);
}

TEST_F(SwooshRender, APacketIsAStripOfThreeQuadwordVertices)
{
    m_Def->m_Shape       = 1;
    m_Def->m_VertexCount = 4; // a cross: two strips
    m_Def->m_AlignScreen = 0;
    CSwoosh* s           = Trail(3);
    s->Render();
    ASSERT_EQ(m_Table.m_Count, 1u);
    RenderSwooshTable(m_Table); // sets the matrices
    const _sceDmaTag* previous = DList.m_LastTag;
    u8*               start    = DList.m_Cursor;
    RenderDisplay(m_Table.m_pRecords[0]);
    const u32         n   = 8;
    const _sceDmaTag* tag = (const _sceDmaTag*)start;
    EXPECT_EQ(tag->qwc, 3 * n + 2);
    EXPECT_EQ(tag->id, 0x10);
    EXPECT_EQ(tag->mark, 0);
    EXPECT_EQ((const _sceDmaTag*)tag->link, previous);
    EXPECT_EQ(DList.m_LastTag, tag);
    const u32* vif = (const u32*)(start + 16);
    EXPECT_EQ(vif[0], 0u);
    EXPECT_EQ(vif[1], 0u);
    EXPECT_EQ(vif[2], 0u);
    EXPECT_EQ(vif[3], 0x50000000u | (3 * n + 1));
    const u64* gif = (const u64*)(start + 32);
    EXPECT_EQ(gif[0] & 0x7FFF, n);
    EXPECT_EQ(gif[0] >> 15 & 1, 1u);
    EXPECT_EQ(gif[0] >> 46 & 1, 1u);
    EXPECT_EQ(gif[0] >> 47 & 0x7FF, 0x5Cu);
    EXPECT_EQ(gif[0] >> 58 & 3, 0u);
    EXPECT_EQ(gif[0] >> 60, 3u);
    EXPECT_EQ(gif[1], 0x512u);
    EXPECT_EQ(DList.m_Cursor, start + 48 + 48 * n);
    // The first two vertices of each strip complete no triangle.
    const swooshVertFormat* v      = (const swooshVertFormat*)(start + 48);
    const u32               adc[8] = {0x8000, 0x8000, 0, 0, 0x8000, 0x8000, 0, 0};
    for (u32 i = 0; i < n; i++)
    {
        EXPECT_EQ(v[i].m_Adc, adc[i]) << i;
        EXPECT_FLOAT_EQ(v[i].m_Q, 1.0f);
    }
}

TEST_F(SwooshRender, AnOffScreenVertexDrawsNoneOfItsTriangles)
{
    m_Def->m_Shape       = 0;
    m_Def->m_VertexCount = 3; // one strip of four edges, eight vertices
    CSwoosh* s           = Trail(3);
    s->Render();
    ASSERT_EQ(m_Table.m_Count, 1u);
    CRenderSwooshPoint& r = m_Table.m_pRecords[0];
    RenderSwooshTable(m_Table); // sets the matrices
    const struct
    {
        vector3 where; // for the newer end of edge 1 (vertex 3)
        u32     adc[8];
    } cases[] = {
        {vector3(0, 0, -5), {1, 1, 0, 1, 1, 1, 0, 0}},    // behind the camera
        {vector3(0, 0, 20), {1, 1, 0, 0, 0, 0, 0, 0}},    // on the screen
        {vector3(5000, 0, 20), {1, 1, 0, 1, 1, 1, 0, 0}}, // far beside it
    };
    for (const auto& c : cases)
    {
        r.m_Edges[1].m_Position1 = c.where;
        u8* start                = DList.m_Cursor;
        RenderDisplay(r);
        const swooshVertFormat* v = (const swooshVertFormat*)(start + 48);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(v[i].m_Adc, c.adc[i] ? 0x8000u : 0u) << c.where.x << " " << c.where.z << " " << i;
    }
}

TEST_F(SwooshRender, TheFortiethRecordFlushesAndReloadsItsMaterial)
{
    SwooshCountingRenderManager manager;
    ScopedRenderManager         installed(&manager);
    m_Def->m_Shape        = 1;
    m_Def->m_VertexCount  = 2;
    m_Def->m_TexType      = 0;
    m_Def->m_TextureCount = 1;
    CSwoosh* s            = Trail(43); // 41 records
    m_System.Advance(0.5f);
    ASSERT_TRUE(s->m_Started);
    s->m_MaterialId = 5;
    matrix4 camera;
    camera.Identity();
    m_System.RenderSwooshes(camera);
    // 39 drawn, then the last two after a reload of the same swoosh.
    EXPECT_EQ(manager.m_Activated, std::vector<int>({5, 5}));
    EXPECT_EQ(m_Table.m_Count, 0u);
}

TEST_F(SwooshRender, BlendKindsSetTheirInputsAndDepthWrites)
{
    using RS = RenderState;
    const struct
    {
        int kind;
        int a, b, zwrite;
    } cases[] = {
        {0, RS::SourceColour, RS::DestColour, RS::Enable},
        {1, RS::SourceColour, RS::Zero, RS::Disable},
        {2, RS::Zero, RS::DestColour, RS::Disable},
        {3, RS::SourceColour, RS::Zero, RS::Disable},
    };
    CSwoosh*           s = Trail(3);
    CRenderSwooshPoint record{};
    record.m_pSwoosh = s;
    for (const auto& c : cases)
    {
        m_Def->m_TexBlendType = c.kind;
        RenderSetBlendMode(record);
        const RS::CStateBlock& block = RS::m_stateBlock[RS::m_stateBlockIndex];
        EXPECT_EQ(block.m_setting[RS::BlendA], c.a) << c.kind;
        EXPECT_EQ(block.m_setting[RS::BlendB], c.b) << c.kind;
        EXPECT_EQ(block.m_setting[RS::BlendC], RS::SourceAlpha) << c.kind;
        EXPECT_EQ(block.m_setting[RS::BlendD], RS::DestColour) << c.kind;
        EXPECT_EQ(block.m_setting[RS::ZWriteEnable], c.zwrite) << c.kind;
        EXPECT_EQ(block.m_setting[RS::ZTestEnable], RS::Enable) << c.kind;
        EXPECT_EQ(block.m_setting[RS::AlphaTestEnable], RS::Disable) << c.kind;
    }
}

namespace
{
// A grey back buffer, a clear depth buffer and a white 8 x 8 texture, then
// a camera-facing ribbon 20 units ahead from x -3 to 3 (its last segment not
// drawn) in each blend kind.
class SwooshPixels : public SwooshRender
{
protected:
    void SetUp() override
    {
        SwooshRender::SetUp();
        m_Start             = DList.m_Cursor;
        const unsigned back = PS2FRAMEBUFF_GetOddEven() ? VRAM_FRAME_BUFFER_1 : VRAM_FRAME_BUFFER_0;
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 640; ++x)
            {
                HOST_GsWritePixel(back, 10, GS_PSMCT32, x, y, 0x00646464u);
                HOST_GsWritePixel(VRAM_DEPTH_BUFFER, 10, GS_PSMZ32, x, y, 0u);
            }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                HOST_GsWritePixel(TEXTURE_BLOCK, 1, GS_PSMCT32, x, y, 0x80FFFFFFu); // alpha 1.0
        u64* ad        = PS2_AddAdPacket(DList, 4, false);
        ad[0]          = (u64)TEXTURE_BLOCK | 1ull << 14 | 3ull << 26 | 3ull << 30 | 1ull << 34; // modulated, RGBA
        ad[1]          = GS_TEX0_1;
        ad[2]          = 0;
        ad[3]          = GS_TEX1_1;
        ad[4]          = 0;
        ad[5]          = GS_CLAMP_1;
        ad[6]          = 0;
        ad[7]          = GS_TEXFLUSH;
        m_Def->m_Shape = 1;
        m_Def->m_VertexCount = 2;
        m_Def->m_AlignScreen = 1;
        m_Def->m_UseColor    = 1;
        for (int i = 0; i < 2; i++)
            m_Def->m_SideColorStart[i] = m_Def->m_SideColorEnd[i] = 0x003C3C3C; // 60 grey
        m_Def->UnpackColours();
    }
    unsigned Draw(int kind, const vector3& at)
    {
        m_Def->m_TexBlendType = kind;
        CSwoosh* s            = Trail(4, 2.0f);
        for (CPosType& p : s->m_Points)
            p.m_Position.x -= 3.0f;
        matrix4 camera;
        camera.Identity();
        m_System.m_CameraMatrix = camera;
        m_Table.Clear();
        s->Render();
        RenderSwooshTable(m_Table);
        SendFrom(m_Start);
        vector3 screen;
        ENG_GetActiveView()->PointToScreen(view::WORLD, at, screen);
        return Pixel(PS2FRAMEBUFF_GetOddEven() ? 1 : 0, (int)screen.x, (int)screen.y) & 0xFF;
    }

    enum
    {
        TEXTURE_BLOCK = 16000,
    };
    u8* m_Start = nullptr;
};
} // namespace

TEST_F(SwooshPixels, BlendKindsOverGrey)
{
    const struct
    {
        int      kind;
        unsigned low, high;
    } cases[] = {
        {1, 155, 162}, // added: 100 + 59 x 127 / 128
        {3, 155, 162}, // as 1
        {0, 57, 62},   // blended: the ribbon's 59
        {2, 0, 2},     // darkened: 100 x (1 - 127 / 128)
    };
    bool first = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A fresh frame for each kind.
        if (!first)
        {
            TearDown();
            SetUp();
        }
        first                 = false;
        const unsigned inside = Draw(c.kind, vector3(-1.5f, 0.5f, 20.0f));
        EXPECT_GE(inside, c.low);
        EXPECT_LE(inside, c.high);
        // Beside the ribbon and on its newest segment nothing is drawn.
        vector3 screen;
        ENG_GetActiveView()->PointToScreen(view::WORLD, vector3(-1.5f, 1.6f, 20.0f), screen);
        EXPECT_EQ(Pixel(PS2FRAMEBUFF_GetOddEven() ? 1 : 0, (int)screen.x, (int)screen.y) & 0xFF, 100u);
        ENG_GetActiveView()->PointToScreen(view::WORLD, vector3(2.0f, 0.0f, 20.0f), screen);
        EXPECT_EQ(Pixel(PS2FRAMEBUFF_GetOddEven() ? 1 : 0, (int)screen.x, (int)screen.y) & 0xFF, 100u);
    }
}

// A swipe spans each point to the tracked hot point's trail; a tracked hot
// point without swipe mode has no cross-section and draws nothing.
TEST_F(SwooshRender, ASwipeSpansToTheHotPointAndOtherHotPointTrailsDrawNothing)
{
    m_Def->m_Shape       = 1;
    m_Def->m_VertexCount = 2;
    m_Def->m_AlignScreen = 0;
    for (const int swipe : {1, 0})
    {
        SCOPED_TRACE(swipe);
        CSwoosh* s        = m_System.NewSwoosh("trail", nullptr, nullptr, nullptr, 0.0f, nullptr);
        s->m_ManualPoints = 1;
        s->m_UseHotPoint  = 1;
        s->m_SwipeMode    = swipe;
        for (int i = 0; i < 4; i++)
        {
            CSwoosh::CSample main, hot;
            main.m_Position = vector3((float)i, 0.0f, 20.0f);
            hot.m_Position  = vector3((float)i, 2.0f, 20.0f);
            s->DropInNewPoint2((float)i * 0.1f, main, hot);
        }
        ASSERT_EQ(s->m_HotPoints.size(), 4u);
        m_Table.Clear();
        s->Render();
        if (!swipe)
        {
            EXPECT_EQ(m_Table.m_Count, 0u);
            continue;
        }
        ASSERT_EQ(m_Table.m_Count, 2u);
        const CRenderSwooshPoint::TriStripType* e = m_Table.m_pRecords[0].m_Edges;
        EXPECT_EQ(e[0].m_Position0, vector3(0.0f, 0.0f, 20.0f));
        EXPECT_EQ(e[1].m_Position0, vector3(0.0f, 2.0f, 20.0f));
        EXPECT_EQ(e[1].m_Position1, vector3(1.0f, 2.0f, 20.0f));
    }
}

// Packets never run past the display list: what does not fit is left out
// for the rest of the pass, with one warning.
TEST_F(SwooshRender, AFullDisplayListLeavesOutTheRestWithOneWarning)
{
    m_Def->m_Shape       = 1;
    m_Def->m_VertexCount = 2; // 256-byte packets
    CSwoosh* s           = Trail(10);
    s->m_Started         = 1;
    matrix4 camera;
    camera.Identity();
    m_System.RenderSwooshes(camera); // the states are set once
    const u32 room = 1024 + 64 + 96 * 2 + 100;
    DList.Reserve((DList.BytesFree() - room) & ~15u);
    u8* const    before = DList.m_Cursor;
    PrintCapture printed;
    m_System.RenderSwooshes(camera);
    m_System.RenderSwooshes(camera);
    EXPECT_EQ(printed.Count("swooshes: the display list is full, the rest are not drawn"), 2);
    // Eight records do not fit: the first pass draws some, the second none.
    EXPECT_LE(DList.m_Cursor, before + room);
    EXPECT_GE(DList.m_Cursor, before + 256);
}
