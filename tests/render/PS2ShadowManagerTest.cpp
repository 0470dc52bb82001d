// The console shadow manager: made by the console material manager with its
// 512 x 256 target, the caster height band, the casters' depth range, and a
// player pass drawn into the shadow target on an active engine.
#include "ps2render/PS2ShadowManager.h"

#include "base/x_memory.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/LightManager.h"
#include "render/Mesh.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
TEST(PS2ShadowManager, TheMaterialManagerMakesOneWithA512By256Target)
{
    x_MemoryInit();
    {
        CPS2MaterialManager materials;
        auto*               shadows = dynamic_cast<CPS2ShadowManager*>(materials.m_pShadowManager);
        ASSERT_NE(shadows, nullptr);
        EXPECT_EQ(shadows->m_TargetWidth, 512);
        EXPECT_EQ(shadows->m_TargetHeight, 256);
        EXPECT_EQ(shadows->m_UpperLimit, 4.0f);
        EXPECT_EQ(shadows->m_LowerLimit, -8.0f);
    }
    x_MemoryKill();
}

TEST(PS2ShadowManager, ACasterCountsWhenItsHeightBandReachesTheCamerasBand)
{
    CPS2ShadowManager shadows;
    shadows.m_SavedCameraPosition = vector3(0.0f, 10.0f, 0.0f);
    const vector3 tall[2]         = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 4.0f, 1.0f)};
    struct Case
    {
        float          y;
        const vector3* bounds;
        bool           visible;
    };
    // The band is 10 - 8 to 10 + 4; a tall caster reaches 2 either side.
    const Case cases[] = {
        {10.0f, tall, true}, {15.9f, tall, true},    {16.0f, tall, false},    {0.1f, tall, true},
        {0.0f, tall, false}, {13.9f, nullptr, true}, {14.0f, nullptr, false}, {2.0f, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shadows.WasVisible(nullptr, vector3(3.0f, c.y, -7.0f), c.bounds), c.visible) << c.y;
}

TEST(PS2ShadowManager, TheDepthRangeWidensCasterByCasterInTheLightsView)
{
    CPS2ShadowManager shadows;
    // The light 50 above, looking down: depth is 50 minus the height.
    const vector3 eye(0.0f, 50.0f, 0.0f);
    shadows.m_ShadowView.LookAt(eye, vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 1.0f), 0);
    shadows.m_LightPosition = eye;
    shadows.m_LookAt        = vector3(0.0f, 20.0f, 0.0f);
    shadows.InitShadowPass();
    shadows.GarnerZBounds(vector3(5.0f, 10.0f, 3.0f), nullptr);
    EXPECT_NEAR(shadows.m_DepthMin, 40.0f, 1e-4f);
    EXPECT_NEAR(shadows.m_DepthMax, 40.0f, 1e-4f);
    for (float y : {2.0f, -4.0f})
        shadows.GarnerZBounds(vector3(5.0f, y, 3.0f), nullptr);
    EXPECT_NEAR(shadows.m_DepthMin, 40.0f, 1e-4f);
    EXPECT_NEAR(shadows.m_DepthMax, 54.0f, 1e-4f);
    // The band is 40 either side of the nearest caster, from the eye along
    // the light's direction.
    EXPECT_NEAR(shadows.m_shadowDepthNear, 0.0f, 1e-4f);
    EXPECT_NEAR(shadows.m_shadowDepthFar, 80.0f, 1e-4f);
    EXPECT_EQ(shadows.m_shadowDepthScale, 1.6f);
    EXPECT_EQ(shadows.m_shadowLightDir, vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(shadows.m_nearestPoint, vector3(0.0f, 10.0f, 0.0f));

    // Eye on the target: no direction to take.
    shadows.m_LookAt = eye;
    shadows.GarnerZBounds(vector3(5.0f, 2.0f, 3.0f), nullptr);
    EXPECT_EQ(shadows.m_shadowLightDir, vector3(0.0f, 0.0f, 0.0f));
}

TEST(PS2ShadowManager, BrightnessIsClampedAndAZeroFieldOfViewNeverDivides)
{
    CPS2ShadowManager shadows;
    const float       cases[][2] = {{0.1f, 0.34f}, {2.0f, 1.0f}, {0.5f, 0.5f}, {0.34f, 0.34f}};
    for (const auto& c : cases)
    {
        shadows.SetShadowBrightness(c[0]);
        EXPECT_EQ(shadows.m_ShadowBrightness, c[1]) << c[0];
    }
    shadows.m_ShadowView.SetXFOV(0.0f);
    shadows.InitShadowPass();
    EXPECT_TRUE(std::isfinite(shadows.m_shadowTexScaleU));
    EXPECT_TRUE(std::isfinite(shadows.m_shadowTexScaleV));
}

// Each render-target switch is recorded once per frame-buffer parity; later
// calls only call the recording from the display list.
TEST(PS2ShadowManager, TheTargetSwitchesAreRecordedOncePerParity)
{
    x_MemoryInit();
    DList.Init(0x8000);
    {
        CPS2ShadowManager shadows;
        for (int round = 0; round < 2; ++round)
        {
            u8* const start = DList.m_Cursor;
            shadows.SetShadowRenderTarget();
            shadows.InitRenderToTexture();
            shadows.ResetShadowRenderTarget();
            // Three call tags, nothing else, whether recorded now or before.
            ASSERT_EQ(DList.m_Cursor - start, 3 * 16) << round;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(reinterpret_cast<_sceDmaTag*>(start + 16 * i)->id, DMA_TAG_CALL);
            EXPECT_EQ(static_cast<_sceDmaTag*>(reinterpret_cast<_sceDmaTag*>(start + 16)->addr),
                      shadows.m_initPackets[PS2FRAMEBUFF_GetOddEven() ? 1 : 0]);
            EXPECT_EQ(shadows.IsCollectingShadows(), 1);
        }
        const int parity = PS2FRAMEBUFF_GetOddEven() ? 1 : 0;
        EXPECT_EQ(shadows.m_initPackets[1 - parity], nullptr);
        // The recording ends in a return tag.
        const u8* rec = reinterpret_cast<const u8*>(shadows.m_setTargetPackets[parity]);
        EXPECT_EQ(reinterpret_cast<const _sceDmaTag*>(rec + shadows.m_setTargetSize[parity])->id, DMA_TAG_RET);
        EXPECT_GT(shadows.m_setTargetSize[parity], 0);
        RenderState::Unlock(RenderState::FrameBufferMask);
    }
    DList.Kill();
    x_MemoryKill();
}

// A box of the caster's size drawn with its render matrix.
class CBoxMesh : public CMesh
{
public:
    explicit CBoxMesh(const vector3& size) : m_Half(size * 0.5f) {}
    void Render(const matrix4* m) override
    {
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        vector3          corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] =
                vector3(i & 1 ? m_Half.x : -m_Half.x, i & 2 ? m_Half.y : -m_Half.y, i & 4 ? m_Half.z : -m_Half.z);
        vector3 points[36];
        color   colours[36];
        int     n = 0;
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3})
            {
                colours[n]  = color(255, 255, 255, 255);
                points[n++] = corners[f[k]];
            }
        DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ALPHA_OFF | DRAW_ZBUFFER_OFF | DRAW_CLIP_ON | DRAW_LIGHTING_OFF);
        DRAW_SetL2W(m, nullptr);
        DRAW_Triangles(n, points, colours, nullptr, nullptr);
        ++m_Drawn;
    }
    vector3 m_Half;
    int     m_Drawn = 0;
};

class PS2ShadowTarget : public ActiveEngine
{
};

// The player's shadow with the light straight above a caster 1 x 2 x 1: its
// top view, a square, sits in the middle of the 512 x 256 target.
TEST_F(PS2ShadowTarget, TheCastersSilhouetteSitsCentred)
{
    const DebugSettings::CRenderSettings saved = DebugSettings::Rendering;
    DebugSettings::Rendering.m_Shadows         = true;
    // The casters go to the alpha of the frame buffer not being drawn, laid
    // out as a 512-wide target (8 pages across).
    const unsigned target = PS2FRAMEBUFF_GetOddEven() ? 0 : 140 * 32;
    const auto     Texel  = [target](int x, int y) { return HOST_GsReadPixel(target, 8, GS_PSMCT32, x, y); };
    ENG_BeginRenderMode();
    {
        CPS2ShadowManager shadows;
        CLightManager     lights(nullptr);
        CCamera           camera;
        camera.SetPosition(vector3(-20.0f, 5.0f, 0.0f));
        const vector3 bounds[2] = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 2.0f, 1.0f)};
        const vector3 T(10.0f, 0.0f, 20.0f);
        CBoxMesh      box(bounds[1]);
        castinginfo&  caster = shadows.m_Casters[0];
        caster.m_pBounds     = bounds;
        caster.m_Position    = T;
        caster.m_pMesh       = &box;
        caster.m_RenderMatrix.Identity();
        caster.m_RenderMatrix.SetTranslation(T);
        shadows.IncrementCasters();
        shadows.m_LightOverride    = T + vector3(0.0f, 40.0f, 0.0f);
        shadows.m_LightOverrideSet = 1;
        shadows.CollectPlayerShadow(&camera, lights, 0);
        EXPECT_EQ(box.m_Drawn, 1);
        EXPECT_EQ(camera.m_Position, vector3(-20.0f, 5.0f, 0.0f));
        // Sent while the manager lives: the frame calls its cached packets.
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
    DebugSettings::Rendering = saved;

    const unsigned clear = CPS2ShadowManager::CLEAR_ALPHA;
    int            left = 512, right = -1, top = 256, bottom = -1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            if ((Texel(x, y) >> 24) != clear)
            {
                left   = std::min(left, x);
                right  = std::max(right, x);
                top    = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "nothing drawn into the shadow target";
    EXPECT_NEAR((left + right) / 2.0, 255.5, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 127.5, 1.5);
    // About a quarter of the width (1 of 4 units across at the box's top).
    EXPECT_NEAR(right - left + 1, 131, 4);
    EXPECT_NEAR(bottom - top + 1, 131, 4);
    // Only alpha was written: the colour under the silhouette is the
    // cleared screen's.
    EXPECT_EQ(Texel(255, 127) & 0xFFFFFF, Texel(5, 5) & 0xFFFFFF);
    EXPECT_NE(Texel(255, 127) >> 24, clear);
}
// A caster out of the light's view: it sends nothing.
class CHiddenMesh : public CMesh
{
public:
    void Render(const matrix4*) override {}
};

// The receivers' shadow pass is skipped only in the frame whose collection
// drew no caster, and only while the shadow context's alpha test turns away
// the clear's alpha plus the most a projection adds; the target then holds
// nothing but the clear.
TEST_F(PS2ShadowTarget, OnlyATargetLeftAtItsClearLetsTheShadowPassGo)
{
    const DebugSettings::CRenderSettings saved     = DebugSettings::Rendering;
    const CPS2ContextInfoManager         savedInfo = g_ContextInfo;
    DebugSettings::Rendering.m_Shadows             = true;
    const int most                                 = CPS2ShadowManager::MostReceiverAlpha();
    // Above the clear plus the most a projection gives a vertex.
    EXPECT_GT(most, CPS2ShadowManager::CLEAR_ALPHA + int(VU_SHADOW_ALPHA_MAX));
    g_ContextInfo.SetRenderSettings(3, PS2RenderSettings{1, 0, 0, 1, 2, 2, 2, 64, 1, 1, {0, 0}});
    struct Case
    {
        const char* name;
        bool        casterDraws, hasCaster;
        unsigned    atst;
        int         aref;
        bool        skipped;
    } cases[] = {
        {"no caster", false, false, CPS2ContextInfoManager::ALPHA_GREATER, most + 5, true},
        {"a caster out of view", false, true, CPS2ContextInfoManager::ALPHA_GREATER, most + 5, true},
        {"a caster drawn", true, true, CPS2ContextInfoManager::ALPHA_GREATER, most + 5, false},
        {"greater than the most", false, true, CPS2ContextInfoManager::ALPHA_GREATER, most, true},
        {"greater than one below", false, true, CPS2ContextInfoManager::ALPHA_GREATER, most - 1, false},
        {"at least one above", false, true, 5, most + 1, true},
        {"at least the most", false, true, 5, most, false},
        {"never", false, true, 0, 0, true},
        {"always", false, true, 1, 255, false},
    };
    for (const Case& c : cases)
    {
        g_ContextInfo.SetAlphaTest(3, c.atst);
        g_ContextInfo.SetPunchRef(3, c.aref);
        // The alpha of the frame buffer not being drawn this frame.
        const unsigned target = PS2FRAMEBUFF_GetOddEven() ? 0 : 140 * 32;
        ENG_BeginRenderMode();
        {
            CPS2ShadowManager shadows;
            CLightManager     lights(nullptr);
            CCamera           camera;
            camera.SetPosition(vector3(-20.0f, 5.0f, 0.0f));
            const vector3 bounds[2] = {vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 2.0f, 1.0f)};
            const vector3 T(10.0f, 0.0f, 20.0f);
            CBoxMesh      box(bounds[1]);
            CHiddenMesh   hidden;
            if (c.hasCaster)
            {
                castinginfo& caster = shadows.m_Casters[0];
                caster.m_pBounds    = bounds;
                caster.m_Position   = T;
                caster.m_pMesh      = c.casterDraws ? static_cast<CMesh*>(&box) : &hidden;
                caster.m_RenderMatrix.Identity();
                caster.m_RenderMatrix.SetTranslation(T);
                shadows.IncrementCasters();
            }
            shadows.m_LightOverride    = T + vector3(0.0f, 40.0f, 0.0f);
            shadows.m_LightOverrideSet = 1;
            EXPECT_FALSE(shadows.TargetHoldsOnlyClear()) << c.name << ": before the collection";
            shadows.CollectPlayerShadow(&camera, lights, 0);
            EXPECT_EQ(shadows.TargetHoldsOnlyClear(), c.skipped) << c.name;
            ENG_EndRenderMode();
            ENG_PageFlip();
            EXPECT_FALSE(shadows.TargetHoldsOnlyClear()) << c.name << ": the next frame";
        }
        // What the skip assumes: a target with no caster drawn is all clear.
        bool allClear = true;
        for (int y = 0; y < 256 && allClear; ++y)
            for (int x = 0; x < 512 && allClear; ++x)
                allClear = (HOST_GsReadPixel(target, 8, GS_PSMCT32, x, y) >> 24) == CPS2ShadowManager::CLEAR_ALPHA;
        EXPECT_EQ(allClear, !c.casterDraws) << c.name;
    }
    g_ContextInfo            = savedInfo;
    DebugSettings::Rendering = saved;
}
} // namespace
