/*
 * Checks the render states from the call that sets one to the register writes the GS receives.
 * RS::Set changes the current state block, RS::Apply carries the changes into
 * g_PS2_ContextSettings, and the packet builder turns that table into register values for context
 * 0 or 1. Entries marked as overrides are left alone by Apply until they are released. Some tests
 * compare a trace of the real writes with a golden list, while others read the table or the built
 * packet directly.
 */
#include "engine/gfx/RenderState.h"

#include "EngineFixture.h"
#include "engine/gfx/E_States.h"

#include <cstring>

namespace
{
using RS = RenderState;

// One expected register write. The position in a golden list counts too, since writes are compared
// in order.
struct Reg
{
    unsigned addr;
    u64      data;
};

void ExpectTrace(const std::vector<Reg>& golden, const std::vector<HostGsTraceEntry>& got)
{
    // The sizes must match before the loop, which indexes both lists by the golden one's length.
    ASSERT_EQ(got.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i)
    {
        EXPECT_EQ(got[i].addr, golden[i].addr) << "write " << i;
        EXPECT_EQ(got[i].data, golden[i].data) << "write " << i << " to 0x" << std::hex << golden[i].addr;
    }
}

// The display packet of context 0 for the whole 640 x 448 screen in buffer 0.
const std::vector<Reg> kDisplay0 = {
    {GS_FRAME_1, 0x00000000000A0000ull},
    {GS_ZBUF_1, 0x0000000000000118ull},
    {GS_XYOFFSET_1, 0x0000720000006C00ull},
    {GS_SCISSOR_1, 0x01BF0000027F0000ull},
    {GS_DTHE, 0},
    {GS_PRMODECONT, 1},
    {GS_COLCLAMP, 1},
};

class RenderStates : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // The frame buffer address depends on this flag, so it is fixed to buffer 0 for the
        // expected values.
        g_OddEven = 0;
    }
    // Runs F, sends what it wrote and returns the GS register writes.
    template <typename F> std::vector<HostGsTraceEntry> Traced(F f)
    {
        // Remembers where the display list stands, so only what f adds is sent. Tracing starts
        // after f has run and covers just the sending.
        u8* start = DList.m_Cursor;
        f();
        HOST_GsTraceStart();
        SendFrom(start);
        HOST_GsTraceStop();
        return Registers();
    }
};
} // namespace

TEST_F(RenderStates, ApplyWritesTheChangedStatesAndTheDisplayPacket)
{
    auto trace = Traced(
        []
        {
            EXPECT_EQ(RS::Set(RS::AlphaTestReference, RS::Enable, 0x40), 1);
            EXPECT_EQ(RS::Set(RS::BlendFix, RS::Enable, 0x20), 1);
            RS::Apply();
        });
    // Two states were set, but all six registers of the context are written. In ALPHA the upper
    // word is the fixed value 0x20, and 0x44 selects A 0, B 1, C 0, D 1. In FRAME, 0xA0000 is a
    // width of 10 units of 64 pixels, or 640.
    std::vector<Reg> golden = {
        {GS_ZBUF_1, 0x118},
        {GS_TEST_1, 0x5840B}, // ATE, ATST >=, AREF 0x40, DATM 1, ZTE, ZTST >=
        {GS_ALPHA_1, 0x0000002000000044ull},
        {GS_FRAME_1, 0xA0000},
        {GS_FBA_1, 0},
        {GS_PABE, 0},
    };
    // The display packet follows the state registers. Its scissor value holds inclusive edges:
    // 0x27F is 639 and 0x1BF is 447.
    golden.insert(golden.end(), kDisplay0.begin(), kDisplay0.end());
    ExpectTrace(golden, trace);
}

TEST_F(RenderStates, ApplyWithoutChangesSendsOnlyTheDisplayPacket)
{
    // This first call uses up the changes pending from set-up, so the traced one has nothing left
    // to send but the display packet.
    RS::Apply();
    auto trace = Traced([] { RS::Apply(); });
    ExpectTrace(kDisplay0, trace);
    EXPECT_EQ(g_PS2_RenderStatesDirty[0], 0u);
}

TEST_F(RenderStates, SetAcceptsOnlyTheSettingsAStateTakes)
{
    struct Case
    {
        RS::State        state;
        RS::StateSetting setting;
        int              value;
        int              accepted;
        int              stored;
    };
    const Case cases[] = {
        {RS::ZFunction, RS::Less, 0, 0, 2}, // the GS has no "less" depth test
        {RS::ZFunction, RS::Greater, 0, 1, 3},
        {RS::ZFunction, RS::Always, 0, 1, 1},
        {RS::AlphaTestFunction, RS::NotEqual, 0, 1, 7},
        {RS::AlphaTestFunction, RS::DestAlpha, 0, 0, 7},
        {RS::AlphaTestReference, RS::Enable, 256, 0, 15},
        {RS::AlphaTestReference, RS::Never, 255, 1, 255},
        {RS::AlphaTestFail, RS::FailRGBOnly, 0, 1, 3},
        {RS::BlendA, RS::Zero, 0, 1, 2},
        {RS::BlendC, RS::Zero, 0, 0, 0},
        {RS::BlendC, RS::FixedAlpha, 0, 1, 2},
        {RS::FrameBufferMask, RS::FailKeep, 0x00FF00FF, 1, 0x00FF00FF},
        {RS::DestAlphaTestMode, RS::DestAlphaZeroPasses, 0, 1, 0},
        {RS::FogEnable, RS::Enable, 0, 0, 0},
        {RS::CullMode, RS::Enable, 0, 0, 0},
    };
    // The cases build on each other, because a refused call keeps the stored value: DestAlpha is
    // refused and leaves the 7 from NotEqual. States that take a number accept an unrelated
    // setting, as with Never and 255, but still check the range, so 256 is refused.
    for (const Case& c : cases)
    {
        EXPECT_EQ(RS::Set(c.state, c.setting, c.value), c.accepted) << c.state << "/" << c.setting;
        EXPECT_EQ(RS::GetInteger(c.state), c.stored) << c.state << "/" << c.setting;
    }
    // State numbers outside the table are refused with 0 at both ends instead of being used as an
    // index.
    EXPECT_EQ(RS::Set((RS::State)34, RS::Enable), 0);
    EXPECT_EQ(RS::IsLocked((RS::State)-1), 0);
}

TEST_F(RenderStates, LockedStatesKeepTheirValueThroughSetAndIdentity)
{
    ASSERT_EQ(RS::Set(RS::BlendFix, RS::Enable, 7), 1);
    RS::Lock(RS::BlendFix);
    EXPECT_EQ(RS::IsLocked(RS::BlendFix), 1);
    EXPECT_EQ(RS::Set(RS::BlendFix, RS::Enable, 9), 0);
    // Identity puts the block back to its defaults, such as 15 for the alpha reference, but skips
    // locked states, so the 7 survives.
    RS::m_stateBlock[RS::m_stateBlockIndex].Identity();
    EXPECT_EQ(RS::GetInteger(RS::BlendFix), 7);
    EXPECT_EQ(RS::GetInteger(RS::AlphaTestReference), 15);
    RS::Unlock(RS::BlendFix);
    EXPECT_EQ(RS::Set(RS::BlendFix, RS::Enable, 9), 1);
}

TEST_F(RenderStates, PushAndPopRestoreThePreviousBlock)
{
    RS::Set(RS::AlphaTestReference, RS::Enable, 20);
    RS::Apply();
    RS::Push();
    // Push copies the current block, so the new one starts with the same values.
    EXPECT_EQ(RS::GetInteger(RS::AlphaTestReference), 20);
    RS::Set(RS::AlphaTestReference, RS::Enable, 30);
    RS::Apply();
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ALPHA_REF].context[0].value, 30);
    // Pop brings back the context table as well as the block: the 20 is there without another
    // Apply.
    RS::Pop();
    EXPECT_EQ(RS::GetInteger(RS::AlphaTestReference), 20);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ALPHA_REF].context[0].value, 20);

    // There are 16 blocks. Pushing past the last one stays at index 15, and popping past the first
    // stays at 0.
    for (int i = 0; i < 20; ++i)
        RS::Push();
    EXPECT_EQ(RS::m_stateBlockIndex, 15);
    for (int i = 0; i < 20; ++i)
        RS::Pop();
    EXPECT_EQ(RS::m_stateBlockIndex, 0);
}

TEST_F(RenderStates, OverridesAreLeftAloneUntilUnlocked)
{
    PS2ContextValue& ref = g_PS2_ContextSettings[PS2_CS_ALPHA_REF].context[0];
    // The fields are override, value and persistent. With the override set, Apply keeps 99
    // although the state asks for 50.
    ref                  = {1, 99, 0};
    RS::Set(RS::AlphaTestReference, RS::Enable, 50);
    RS::Apply();
    EXPECT_EQ(ref.value, 99);

    // A persistent override survives the per-frame reset, not the flip's unlock.
    PS2ContextValue& zbase = g_PS2_ContextSettings[PS2_CS_ZBUF_BASE].context[0];
    zbase                  = {1, 0x100, 1};
    ref.persistent         = 0;
    PS2_ResetRenderStates();
    EXPECT_EQ(zbase.override, 1);
    EXPECT_EQ(zbase.value, 0x100);
    EXPECT_EQ(ref.override, 0);
    UnlockAllRenderStates();
    EXPECT_EQ(zbase.override, 0);
    EXPECT_EQ(zbase.persistent, 0);
    // The unlock only clears the marks. It takes this reset to put the default depth buffer
    // address back.
    PS2_ResetRenderStates();
    EXPECT_EQ(zbase.value, 0x118);
}

TEST_F(RenderStates, ContextOneRegistersComeFromContextOneEntries)
{
    g_PS2_ContextSettings[PS2_CS_ZTEST_ENABLE].context[1].value = 1;
    g_PS2_ContextSettings[PS2_CS_ZTEST_METHOD].context[1].value = 3;
    g_PS2_ContextSettings[PS2_CS_ZTEST_ENABLE].context[0].value = 0; // context 0 tests always
    // Six pairs of data and register address, so register i has its data at 2 * i and its address
    // at 2 * i + 1. PABE has a single address for both contexts.
    u64 pairs[12];
    PS2_BuildRenderStateChanges((unsigned char*)pairs, 1);
    const unsigned addrs[6] = {GS_ZBUF_2, GS_TEST_2, GS_ALPHA_2, GS_FRAME_2, GS_FBA_2, GS_PABE};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pairs[2 * i + 1], addrs[i]);
    // Bits 17 and 18 of TEST hold the depth method. A context whose depth test is disabled gets
    // method 1, which lets every pixel pass.
    EXPECT_EQ((pairs[2] >> 17) & 3, 3u);
    PS2_BuildRenderStateChanges((unsigned char*)pairs, 0);
    EXPECT_EQ((pairs[2] >> 17) & 3, 1u);

    // Custom buffers and the odd frame buffer.
    g_PS2_ContextSettings[PS2_CS_CUSTOM_FRAME].context[1].value = 1;
    g_PS2_ContextSettings[PS2_CS_FRAME_BASE].context[1].value   = 0x50;
    g_PS2_ContextSettings[PS2_CS_FRAME_WIDTH].context[1].value  = 256;
    g_PS2_ContextSettings[PS2_CS_FRAME_FORMAT].context[1].value = 2;
    g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[1].value   = (s32)0xFF000000;
    PS2_BuildRenderStateChanges((unsigned char*)pairs, 1);
    // Entry 6 is the data of FRAME: base 0x50, width 256 / 64 = 4 from bit 16, format 2 from bit
    // 24 and the mask in the upper word.
    EXPECT_EQ(pairs[6], 0xFF00000002040050ull);
    g_OddEven = 1;
    PS2_BuildRenderStateChanges((unsigned char*)pairs, 0);
    // The odd buffer starts at 0x8C = 140 pages: 640 x 448 at 32 bits takes 10 x 14 pages of 64 x
    // 32 pixels.
    EXPECT_EQ(pairs[6], 0x00000000000A008Cull);
}

TEST_F(RenderStates, GuardbandAndScissorFollowTheCustomFlag)
{
    int x, y, w, h;
    PS2_GetGuardbandOffset(x, y);
    // The offsets have four fraction bits and centre the screen on 2048: 2048 - 320 = 1728, times
    // 16 is 0x6C00, and 2048 - 224 = 1824 gives 0x7200.
    EXPECT_EQ(x, 0x6C00);
    EXPECT_EQ(y, 0x7200);
    view v;
    v.SetViewport(-10, 20, 700, 300);
    ENG_SetActiveView(v);
    // The viewport's edges are clipped to the screen: -10..700 becomes 0..640, and 20..300 stays,
    // for a height of 280.
    PS2_GetScissorSettings(x, y, w, h, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 280);

    PS2ContextSetting* t                             = g_PS2_ContextSettings;
    // With the custom flag set, both functions return the table's values unchanged, and the active
    // view no longer matters.
    t[PS2_CS_CUSTOM_OFFSET_SCISSOR].context[0].value = 1;
    t[PS2_CS_OFFSET_X].context[0].value              = 0x100;
    t[PS2_CS_OFFSET_Y].context[0].value              = 0x200;
    t[PS2_CS_SCISSOR_X].context[0].value             = 1;
    t[PS2_CS_SCISSOR_Y].context[0].value             = 2;
    t[PS2_CS_SCISSOR_W].context[0].value             = 3;
    t[PS2_CS_SCISSOR_H].context[0].value             = 4;
    PS2_GetGuardbandOffset(x, y);
    EXPECT_EQ(x, 0x100);
    EXPECT_EQ(y, 0x200);
    PS2_GetScissorSettings(x, y, w, h, 0);
    EXPECT_EQ(x + y + w + h, 10);
}

TEST_F(RenderStates, EngineStateInterface)
{
    EXPECT_EQ(ENG_GetAlphaBlendFunc(), -1);
    EXPECT_EQ(ENG_GetAlphaBlendEnable(), -1);
    EXPECT_EQ(ENG_GetBackfaceWinding(), -1);
    // Writes the context table at once, with no RS::Apply. On the GS, B 2 is zero and C 2 is the
    // fixed factor, where 128 means 1.0, so the source is added at full strength.
    ENG_SetAlphaBlendFunc(ENG_BLEND_ADDITIVE);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0].value, 2);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_C].context[0].value, 2);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_FIX].context[0].value, 128);
    // Here B 1 is the destination colour and C 0 the source alpha. The fixed factor goes back to
    // 0, so nothing of the additive mode is left.
    ENG_SetAlphaBlendFunc(ENG_BLEND_ALPHA);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0].value, 1);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_C].context[0].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_FIX].context[0].value, 0);
}
