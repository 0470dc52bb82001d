// The particle render pass's caches and state changes, seen through the
// simple particles it adds: a change closes the particle buffer (the next
// particle starts a new packet), an unchanged state adds to the open one.
#include "particles/PartRend.h"

#include "base/x_memory.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderSimple.h"
#include "ps2render/particles/ParticleRenderHelper.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuParticleCode.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Runs the pass against a display list in memory, with no microcode marked active. The tests open
// a pass with PartRend_Initialize, draw through Draw, and read the results from the helper's
// particle count, the render state block and the pass's cached state. The pass keeps a raw pointer
// to the last definition, so the fixture owns every definition made by Def until the test ends.
class PartRendPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DList.Init(0x40000);
        m_Camera.Identity();
        m_Camera.m[3][2] = 5.0f;
    }
    void TearDown() override
    {
        // A test may end with its pass still open. The open buffer lies in the display list, so
        // the pass has to be closed before the list is freed.
        if (g_ParticleRenderHelper.m_pOpenBuffer)
            PartRend_Deinitialize();
        DList.Kill();
    }
    // The flags are replaced, not added to, so a definition carries exactly the bits the test
    // names. The pointer stays good as more are made, since the vector moves its owning pointers
    // and not the definitions.
    CPartDef* Def(const char* name, int blend, u32 flags = 0, int texture = 0)
    {
        m_Defs.push_back(std::make_unique<CPartDef>(name));
        CPartDef* d            = m_Defs.back().get();
        d->m_BlendMode         = blend;
        d->m_Flags             = flags;
        d->m_FirstTextureIndex = texture;
        return d;
    }
    // One simple particle of the definition; the particles in the open packet.
    int Draw(CPartDef* d)
    {
        // Three corners are enough, as the renderer works out the fourth. A returned count of 1
        // means the particle began a new packet; a higher count means it joined the open one.
        vector2             a(-1, -1), b(1, -1), c(1, 1);
        color               colour(255, 255, 255, 255);
        CPartDef::SUVCoords cell = {0.0f, 0.0f, 1.0f};
        RenderOneSimpleUV(d, m_Camera, colour, a, b, c, cell);
        return g_ParticleRenderHelper.m_ParticleCount;
    }
    static s32 Setting(RenderState::State s) { return RenderState::m_currentStateBlock.m_setting[s]; }

    CParticleSystem                        m_System;
    matrix4                                m_Camera;
    std::vector<std::unique_ptr<CPartDef>> m_Defs;
    ScopedGlobal<s32>                      m_NoMicroCode{s_MCodeActive, -1};
};
} // namespace

// Each draw differs from the one before in as little as possible, so the count tells which change
// closed the packet. The order of the draws matters: swapping two would change what each line
// proves.
TEST_F(PartRendPass, OnlyAChangedTextureDefinitionBlendOrDepthStartsANewPacket)
{
    CPartDef* normal  = Def("normal", CPartDef::NORMAL);
    CPartDef* alike   = Def("alike", CPartDef::MULTIPLY); // the same equation, but a new blend mode
    CPartDef* added   = Def("added", CPartDef::ADD);
    CPartDef* added2  = Def("added2", CPartDef::ADD);
    CPartDef* noDepth = Def("noDepth", CPartDef::ADD, CPartDef::PDF_NO_Z_TEST);
    CPartDef* other   = Def("other", CPartDef::ADD, CPartDef::PDF_NO_Z_TEST, 3);

    PartRend_Initialize(&m_System);
    EXPECT_EQ(Draw(normal), 1);
    EXPECT_EQ(Draw(normal), 2);
    // The cache compares blend modes and not equations, so this closes the packet although the GS
    // would blend just the same.
    EXPECT_EQ(Draw(alike), 1);
    EXPECT_EQ(Draw(added), 1);
    EXPECT_EQ(Draw(added2), 2); // a new definition of the same states sends nothing
    // Blend and texture are as before; the depth flag alone forces the new packet.
    EXPECT_EQ(Draw(noDepth), 1);
    EXPECT_EQ(Setting(RenderState::ZTestEnable), (s32)RenderState::Disable);
    EXPECT_EQ(Draw(other), 1); // another texture
    EXPECT_EQ(PartRend_State().lastTexture, 3);
    EXPECT_EQ(PartRend_State().partDef, other);
    PartRend_Deinitialize();
    EXPECT_EQ(g_ParticleRenderHelper.m_pOpenBuffer, nullptr);

    // A new pass forgets the definition and texture: the first particle sets them again.
    PartRend_Initialize(&m_System);
    // The cached definition is a raw pointer, so dropping it here also keeps a pass from comparing
    // against one that may have been freed since the last pass.
    EXPECT_EQ(PartRend_State().partDef, nullptr);
    EXPECT_EQ(PartRend_State().lastTexture, -1);
    EXPECT_EQ(Draw(other), 1);
    EXPECT_EQ(Setting(RenderState::ZTestEnable), (s32)RenderState::Disable);
}

TEST_F(PartRendPass, BlendModesSetTheirEquation)
{
    struct Case
    {
        int                       mode;
        RenderState::StateSetting a, b;
    };
    // The GS computes (A - B) * C + D, with C the source alpha and D the frame's colour in every
    // row. For a source of 60 over 80 at half alpha, NORMAL gives (60 - 80) / 2 + 80 = 70, ADD
    // gives 60 / 2 + 80 = 110 and SUBTRACT gives 80 - 60 / 2 = 50. The last row is a mode with no
    // name, which falls back to the NORMAL equation.
    const Case cases[] = {
        {CPartDef::NORMAL, RenderState::SourceColour, RenderState::DestColour},
        {CPartDef::ADD, RenderState::SourceColour, RenderState::Zero},
        {CPartDef::SUBTRACT, RenderState::Zero, RenderState::SourceColour},
        {CPartDef::DISTORT, RenderState::SourceColour, RenderState::DestColour},
        {CPartDef::MULTIPLY, RenderState::SourceColour, RenderState::DestColour},
        {CPartDef::SATURATEX2, RenderState::SourceColour, RenderState::DestColour},
        {17, RenderState::SourceColour, RenderState::DestColour},
    };
    PartRend_Initialize(&m_System);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Draw(Def("mode", c.mode));
        EXPECT_EQ(Setting(RenderState::BlendA), (s32)c.a);
        EXPECT_EQ(Setting(RenderState::BlendB), (s32)c.b);
        EXPECT_EQ(Setting(RenderState::BlendC), (s32)RenderState::SourceAlpha);
        EXPECT_EQ(Setting(RenderState::BlendD), (s32)RenderState::DestColour);
        // The mode is cached as given, even 17, and not as the mode whose equation it borrowed.
        EXPECT_EQ(PartRend_State().lastBlend, c.mode);
    }
}

TEST_F(PartRendPass, ClippingDefinitionsUseTheClippedMethodWhateverTheirBlend)
{
    PartRend_Initialize(&m_System);
    EXPECT_EQ(g_ParticleRenderHelper.m_RenderMethod, CParticleRenderHelper::RENDER_METHOD_NORMAL);
    // Both draws subtract, so the clipping flag alone accounts for the change of method, and the
    // second draw shows that the method is put back.
    Draw(Def("clipped", CPartDef::SUBTRACT, CPartDef::PDF_ALLOW_CLIPPING));
    EXPECT_EQ(g_ParticleRenderHelper.m_RenderMethod, CParticleRenderHelper::RENDER_METHOD_CLIPPED);
    EXPECT_EQ(PartRend_State().mustAllowClipping, 1);
    Draw(Def("plain", CPartDef::SUBTRACT));
    EXPECT_EQ(g_ParticleRenderHelper.m_RenderMethod, CParticleRenderHelper::RENDER_METHOD_NORMAL);
}

TEST_F(PartRendPass, SimpleQuadsOutsideAPassAddNothing)
{
    // The count runs on from test to test, so it is compared with its value at the start and not
    // with zero.
    const int before = RenderSimpleQuadCount();
    u8* const cursor = DList.m_Cursor;
    Draw(Def("spot", CPartDef::NORMAL));
    EXPECT_EQ(RenderSimpleQuadCount(), before);
    // An unmoved cursor shows that nothing was written to the list, not even a state change.
    EXPECT_EQ(DList.m_Cursor, cursor);

    // Inside one: the quad's corners by the render matrix, the fourth completed.
    PartRend_Initialize(&m_System);
    Draw(Def("spot", CPartDef::NORMAL));
    ASSERT_EQ(RenderSimpleQuadCount(), before + 1);
    // The missing corner is first + third - second: (-1, -1) + (1, 1) - (1, -1) = (-1, 1). The
    // depth of 5 comes from the matrix made in SetUp.
    const SimpleQuadRecord& q = RenderSimpleLastQuad();
    EXPECT_FLOAT_EQ(q.corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(q.corners[0].z, 5.0f);
    EXPECT_FLOAT_EQ(q.corners[3].x, -1.0f);
    EXPECT_FLOAT_EQ(q.corners[3].y, 1.0f);
}

TEST(PartRendDisplacement, CornersAreTransformedAndTheDefaultGridPrepared)
{
    matrix4 m;
    m.Identity();
    m.m[0][0] = 2.0f;
    m.m[3][0] = 10.0f;
    m.m[3][2] = 4.0f;
    color   c(1, 2, 3, 4);
    vector2 a(1, 2), b(3, 4), d(5, 6), x, y;
    // Corner a has x = 1, which gives 1 * 2 + 10 = 12. Corner b keeps its y of 4, as that axis is
    // neither scaled nor moved, and corner d lies at z = 0 and lands at 4.
    DisplacementRenderOneParticle(m, c, a, b, d, x, y);
    EXPECT_FLOAT_EQ(PartRend_TransformedCorners()[0].x, 12.0f);
    EXPECT_FLOAT_EQ(PartRend_TransformedCorners()[1].y, 4.0f);
    EXPECT_FLOAT_EQ(PartRend_TransformedCorners()[2].z, 4.0f);

    // Every system's set-up prepares the 8 x 8 grid's packet.
    PartRend_Setup();
    // The size is in bytes: 608 is 38 quadwords of 16.
    EXPECT_EQ(g_ParticleRenderHelper.m_DisplacementPacketSize, 608);
    EXPECT_EQ(g_ParticleRenderHelper.m_DisplacementVertexCount, 106);
}

TEST_F(PartRendPass, AListOfRejectedParticlesChangesNoStateButForgetsTheBlend)
{
    CPartDef* added = Def("added", CPartDef::ADD);
    PartRend_Initialize(&m_System);
    Draw(added);
    // A copy, so that the list drawn later can't change the values it is compared with.
    const PartRendState before = PartRend_State();
    ASSERT_EQ(before.lastBlend, (int)CPartDef::ADD);

    // Neither is alive: Render2D turns both down.
    CParticle a, b;
    // Blend and texture both differ from what was last sent, so a state change made before the
    // particle is turned down would show in the checks below.
    a.m_pPartDef     = Def("other", CPartDef::SUBTRACT, 0, 5);
    b.m_pPartDef     = a.m_pPartDef;
    a.m_pRenderNext  = &b;
    u8* const cursor = DList.m_Cursor;
    PartRend_RenderList(&a, 0, nullptr);
    // A null head is a valid empty list.
    PartRend_RenderList(nullptr, 0, nullptr);
    const PartRendState after = PartRend_State();
    EXPECT_EQ(after.partDef, before.partDef);
    EXPECT_EQ(after.lastTexture, before.lastTexture);
    EXPECT_EQ(after.lastBlend, -1); // every list starts with no blend cached
    EXPECT_EQ(DList.m_Cursor, cursor);
    // Still the one particle drawn before the lists: the open packet was neither closed nor added
    // to.
    EXPECT_EQ(g_ParticleRenderHelper.m_ParticleCount, 1);

    // So a definition of the blend last sent sends it again.
    EXPECT_EQ(Draw(Def("added again", CPartDef::ADD)), 1);
}

// The distortion pass: each list sends the prepared displacement grid once,
// then its particles as displacement records: the corners, and the axes of
// the particle's scale by its alpha.
TEST_F(PartRendPass, TheDistortionPassSendsTheGridOncePerListThenItsParticles)
{
    CPartDef* haze           = Def("haze", CPartDef::DISTORT);
    haze->m_TexturePlacement = CPartDef::CENTER;
    haze->m_Alignment        = CPartDef::POSITION;
    m_System.m_CameraMatrix.Identity();
    m_System.m_CameraMatrix.SetTranslation(vector3(0.0f, 0.0f, 10.0f));
    CParticle near, far;
    float     x = 0.0f;
    for (CParticle* p : {&near, &far})
    {
        p->m_pPartDef = haze;
        p->m_pSystem  = &m_System;
        p->m_Life     = 5.0f;
        p->m_Flags = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED | CParticle::PF_ALPHA_DONE |
                     CParticle::PF_COLOR_DONE | CParticle::PF_ANIM_DONE;
        // The far particle has alpha 51, a fifth of 255, so its axes must come out at a fifth of
        // the near one's.
        p->m_Color = color(255, 255, 255, x > 0.0f ? 51 : 255);
        p->m_Scale = vector3(1.0f, 2.0f, 1.5f);
        p->m_Matrix.Identity();
        p->m_Matrix.SetTranslation(vector3(x, 0.0f, 0.0f));
        x += 3.0f;
    }
    near.m_pRenderNext = &far;
    PartRend_Setup(); // the default grid's packet
    const CParticleRenderHelper& helper = g_ParticleRenderHelper;
    // Copied before the pass begins, as the reference for the grids found later in the display
    // list.
    const std::vector<u8>        grid(helper.m_pDisplacementPacket,
                                      helper.m_pDisplacementPacket + helper.m_DisplacementPacketSize);

    PartRend_Initialize(&m_System);
    // The walk over the packets starts here, so the address must be taken before anything is
    // drawn.
    const u8* const start = helper.m_pOpenBuffer;
    ASSERT_NE(start, nullptr);
    PartRend_RenderList(&near, 1, nullptr);
    EXPECT_EQ(helper.m_RenderMethod, CParticleRenderHelper::RENDER_METHOD_DISPLACEMENT);
    EXPECT_EQ(PartRend_State().displacement, 1);
    EXPECT_EQ(helper.m_ParticleCount, 2);
    // The last particle's corners, round its place.
    const vector3* corner = PartRend_TransformedCorners();
    // The midpoint of two opposite corners is the quad's centre, which holds however the quad is
    // turned to the camera.
    EXPECT_FLOAT_EQ(0.5f * (corner[0].x + corner[2].x), 3.0f);
    EXPECT_FLOAT_EQ(0.5f * (corner[0].z + corner[2].z), 0.0f);
    // Kept by value, because the pointer leads to shared storage that the next list's particle
    // writes to as well.
    const vector3 last[3] = {corner[0], corner[1], corner[2]};
    PartRend_RenderList(&far, 1, nullptr);
    // The last packet must be closed before the walk, which relies on the length in each packet's
    // tag.
    g_ParticleRenderHelper.CloseParticleBuffer();

    // Grid, particles, grid, particle: the grids as prepared, the records'
    // axes (1.5, 0) and (0, 3) by alpha 255 and by alpha 51 (a fifth).
    std::vector<const VuQword*> packets;
    for (const u8* p = start; p < DList.m_Cursor;)
    {
        const VuQword* q   = reinterpret_cast<const VuQword*>(p);
        // The low 16 bits of the DMA tag count the quadwords that follow it, so a packet takes 16
        // * (qwc + 1) bytes, tag included.
        const u32      qwc = q[0].x & 0xFFFF;
        // The VIF command is in the word's top byte. UNPACK covers 0x60 to 0x7F, whose top three
        // bits read 3, while DIRECT is 0x50 and reads 2.
        if ((q[1].w >> 29) == 3) // UNPACK: the direct state packets go to the GS
            packets.push_back(q);
        p += 16 * (qwc + 1);
        // Stops the test on a bad length, before the next turn could read past what was written.
        ASSERT_LE(p, DList.m_Cursor);
    }
    ASSERT_EQ(packets.size(), 4u);
    for (const int i : {0, 2})
    {
        EXPECT_EQ(packets[(size_t)i][2].x, (u32)PARTICLE_DISPLACEMENT_SETUP);
        // The compare starts at the second quadword on both sides, leaving out the tag.
        EXPECT_EQ(std::memcmp(packets[(size_t)i] + 1, grid.data() + 16, grid.size() - 16), 0);
    }
    struct Want
    {
        int   packet, record;
        float x, y;
    };
    // Full alpha gives 1 * 1.5 = 1.5 and 2 * 1.5 = 3, the x and y scales each times the z scale.
    // Alpha 51 takes a fifth of those, 0.3 and 0.6. The far particle appears twice, as record 1 of
    // the first list and record 0 of the second.
    const Want wants[] = {{1, 0, 1.5f, 3.0f}, {1, 1, 0.3f, 0.6f}, {3, 0, 0.3f, 0.6f}};
    EXPECT_EQ(packets[1][2].y, 2u);
    EXPECT_EQ(packets[3][2].y, 1u);
    for (const Want& w : wants)
    {
        SCOPED_TRACE(w.record);
        const VuQword* q = packets[(size_t)w.packet];
        EXPECT_EQ(q[2].x, (u32)PARTICLE_DISPLACE_PACKET);
        // Records begin at quadword 10 and take five each, so record 1 starts at quadword 15. The
        // fifth quadword holds both axes, the first in x and y and the second in z and w.
        const VuQword* r = q + 10 + 5 * w.record;
        EXPECT_FLOAT_EQ(VU_Float(r[4].x), w.x);
        EXPECT_EQ(VU_Float(r[4].y), 0.0f);
        EXPECT_EQ(VU_Float(r[4].z), 0.0f);
        EXPECT_FLOAT_EQ(VU_Float(r[4].w), w.y);
    }
    // The far particle's record in the first list. Its quadwords 1 to 3 hold the three corners
    // saved above, which ties what was sent to what was computed.
    const VuQword* farRecord = packets[1] + 10 + 5;
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(VU_Float(farRecord[1 + c].x), last[c].x) << c;
        EXPECT_EQ(VU_Float(farRecord[1 + c].z), last[c].z) << c;
    }
}
