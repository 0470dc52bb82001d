// The console fog: its setters and table, and the packets of its post pass.
#include "ps2render/effects/PS2FogManager.h"

#include "engine/EngineFixture.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_GsPacket.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
class Fog : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        ENG_BeginRenderMode();
        SetLimits(1.0f, 100.0f);
        fog.reset(new CPS2FogManager); // in the arena: its table is sent by reference
        fog->m_Enabled = 1;
        fog->SetRange(10.0f, 50.0f, 1.0f);
        fog->SetColor(color(200, 100, 50, 255));
    }
    void TearDown() override
    {
        fog.reset();
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    static void SetLimits(float n, float f)
    {
        view v = *ENG_GetActiveView();
        v.SetZLimits(n, f);
        ENG_SetActiveView(v);
    }
    // The alpha of depth byte I.
    int Alpha(int i) const { return int(fog->m_Clut[CPS2FogManager::ClutPosition(i)] >> 24); }

    std::unique_ptr<CPS2FogManager> fog;
};

TEST_F(Fog, TableEntriesFollowTheSettings)
{
    struct Case
    {
        const char* name;
        float       start, end, thickness, bias;
        unsigned    ramp;
        int         lowest, highest; // alpha over all depth bytes
    } cases[] = {
        {"start equal to end gives the bias", 20.0f, 20.0f, 1.0f, 37.9f, 0, 37, 37},
        {"bias above 128 is 128", 10.0f, 50.0f, 1.0f, 300.0f, 0, 128, 128},
        {"the ceiling is half coverage", 0.0f, 0.001f, 1.0f, 0.0f, 0, 64, 64},
        {"thickness caps the fraction", 0.0f, 0.001f, 0.25f, 0.0f, 0, 32, 32},
    };
    for (const Case& c : cases)
    {
        CPS2FogManager& f = *fog;
        f.SetRange(c.start, c.end, c.thickness);
        f.SetBias(c.bias);
        f.SetRamp(c.ramp);
        f.Post();
        int lo = 255, hi = 0;
        for (int i = 0; i < 256; ++i)
        {
            lo = std::min(lo, Alpha(i));
            hi = std::max(hi, Alpha(i));
            ASSERT_EQ(f.m_Clut[CPS2FogManager::ClutPosition(i)] & 0xFFFFFF, 0x3264C8u) << c.name;
        }
        EXPECT_EQ(lo, c.lowest) << c.name;
        EXPECT_EQ(hi, c.highest) << c.name;
    }
    EXPECT_EQ(fog->m_Bias, 0.0f);
    fog->SetBias(500.0f);
    EXPECT_EQ(fog->m_Bias, 128.0f);
}

TEST_F(Fog, NearerDepthBytesAreFarFromTheViewAndTheRampFadesThem)
{
    fog->SetRange(0.0f, 200.0f, 1.0f);
    fog->Post();
    // Depth byte 0 is the far limit: 100 of 200 is a fraction of 0.5.
    EXPECT_EQ(Alpha(0), 64);
    EXPECT_LT(Alpha(255), Alpha(128));
    EXPECT_LE(Alpha(128), Alpha(0));

    fog->SetRange(0.0f, 1.0f, 1.0f); // every entry at the ceiling
    fog->SetRamp(300);
    EXPECT_EQ(fog->m_Ramp, 255u);
    fog->SetRamp(4);
    fog->Post();
    const int fades[] = {64, 48, 32, 16, 0}; // depth bytes 251..255
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(Alpha(251 + k), fades[k]) << k;
    EXPECT_EQ(Alpha(250), 64);
}

TEST_F(Fog, TheTableIsRebuiltOnlyWhenSomethingChanged)
{
    fog->Post();
    ASSERT_EQ(fog->m_Dirty, 0);
    const auto poke = [&] { fog->m_Clut[0] = 0xDEADu; };
    struct Case
    {
        const char*           name;
        std::function<void()> change;
        bool                  rebuilt;
    } cases[] = {
        {"same range", [&] { fog->SetRange(10.0f, 50.0f, 1.0f); }, false},
        {"same colour", [&] { fog->SetColor(color(200, 100, 50, 255)); }, false},
        {"same bias", [&] { fog->SetBias(0.0f); }, false},
        {"same ramp", [&] { fog->SetRamp(0); }, false},
        {"new colour alpha", [&] { fog->SetColor(color(200, 100, 50, 1)); }, true},
        {"new range end", [&] { fog->SetRange(10.0f, 60.0f, 1.0f); }, true},
        {"new near limit", [&] { SetLimits(2.0f, 100.0f); }, true},
        {"new far limit", [&] { SetLimits(2.0f, 90.0f); }, true},
    };
    for (const Case& c : cases)
    {
        poke();
        c.change();
        fog->Post();
        EXPECT_EQ(fog->m_Clut[0] != 0xDEADu, c.rebuilt) << c.name;
    }

    // Thickness 0 draws nothing and leaves the table as it is.
    fog->SetRange(10.0f, 60.0f, 0.0f);
    poke();
    u8* const before = DList.m_Cursor;
    fog->Post();
    EXPECT_EQ(DList.m_Cursor, before);
    EXPECT_EQ(fog->m_Clut[0], 0xDEADu);
    EXPECT_EQ(fog->m_Dirty, 1);
    // Fog switched off draws nothing either.
    fog->SetRange(10.0f, 60.0f, 1.0f);
    fog->m_Enabled = 0;
    fog->Post();
    EXPECT_EQ(DList.m_Cursor, before);
}

TEST_F(Fog, TheTableStoresIndexBitsThreeAndFourSwapped)
{
    const int cases[][2] = {{0, 0}, {8, 16}, {16, 8}, {24, 24}, {0xE7, 0xE7}, {0x2F, 0x37}};
    for (const auto& c : cases)
        EXPECT_EQ(CPS2FogManager::ClutPosition(c[0]), c[1]) << c[0];
}

// The GS walks the tags; find the packets by their DMA tags in order.
TEST_F(Fog, PostAppendsTheUploadTheDepthCopyAndTheFogSprites)
{
    int scissorBefore[4], scissorAfter[4];
    PS2_GetScissorSettings(scissorBefore[0], scissorBefore[1], scissorBefore[2], scissorBefore[3], 0);
    const s32 maskBefore = g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[0].value;
    u8* const start      = DList.m_Cursor;
    fog->Post();
    std::vector<const u64*> cnt;
    const u64*              ref = nullptr;
    for (const u8* p = start; p < DList.m_Cursor;)
    {
        const _sceDmaTag* tag = (const _sceDmaTag*)p;
        if (tag->id == DMA_TAG_REF)
        {
            ref = (const u64*)p;
            EXPECT_EQ(tag->qwc, 64);
            EXPECT_EQ((const u32*)(void*)tag->addr, fog->m_Clut);
            p += 16;
            continue;
        }
        if (tag->qwc == 7 || tag->qwc == 168 || tag->qwc == 88)
            cnt.push_back((const u64*)p);
        p += 16 + 16 * tag->qwc;
    }
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(cnt.size(), 3u);
    // The copy comes first; the fog pass sends its table before its sprites.
    const u64 *copy = cnt[0], *upload = cnt[1], *sprite = cnt[2];
    EXPECT_EQ(((const _sceDmaTag*)copy)->qwc, 168);
    EXPECT_EQ(((const _sceDmaTag*)upload)->qwc, 7);
    EXPECT_EQ(((const _sceDmaTag*)sprite)->qwc, 88);
    EXPECT_LT((const u64*)upload, ref);
    EXPECT_LT(ref, sprite);
    EXPECT_EQ(((const u32*)upload)[7], 0x50000046u);
    EXPECT_EQ(upload[6], 0x1348000000000ull);
    EXPECT_EQ(upload[10], 0x1000000010ull);
    EXPECT_EQ(((const u32*)copy)[7], 0x500000A7u);
    EXPECT_EQ(copy[8], 0x8000000000ull); // TEXA
    EXPECT_EQ(copy[12], 0xEAB22A300ull); // the depth buffer as 16-bit
    // Strip 39's second corner.
    EXPECT_EQ(copy[18 + 39 * 8 + 6], GS_SetXyz2(27904 + 256 * 39, 0xAA00, 0));
    const u64 page = PS2FRAMEBUFF_GetOddEven() ? 140 : 0;
    EXPECT_EQ(((const u32*)sprite)[7], 0x50000057u);
    EXPECT_EQ(sprite[12], 0x2006900EA9B28000ull | (32 * page));
    EXPECT_EQ(sprite[18 + 19 * 8 + 6], GS_SetXyz2(28160 + 512 * 19, 0x8E00, 0xFFFF));
    // The depth copy writes only the frame's alpha byte: the FRAME set last
    // before it masks 0x3FFF; the fog sprites draw with the old mask again.
    u64 copyMask = ~0ull, spriteMask = ~0ull;
    for (const u64* q = (const u64*)(void*)start; q < sprite; q += 2)
        if (q[1] == GS_FRAME_1)
            (q < copy ? copyMask : spriteMask) = q[0] >> 32;
    EXPECT_EQ(copyMask, 0x3FFFu);
    EXPECT_EQ(spriteMask, u64(u32(maskBefore)));
    // The drawing state goes back, but for the blend of the fog pass.
    PS2_GetScissorSettings(scissorAfter[0], scissorAfter[1], scissorAfter[2], scissorAfter[3], 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scissorAfter[i], scissorBefore[i]) << i;
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[0].value, maskBefore);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_CUSTOM_FRAME].context[0].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_CUSTOM_OFFSET_SCISSOR].context[0].value, 0);
}
} // namespace
