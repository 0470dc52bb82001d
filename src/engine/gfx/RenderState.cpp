/*
 * Turns render settings into GS values and updates the context settings table where they differ
 * from what was last applied. Set looks up the GS value and stores it in the top block of the
 * stack; the table changes only when Apply has compared that block with m_currentStateBlock and
 * written the entries marked dirty. Pop applies the block it uncovers by itself, while values
 * stored by Set wait for the next Apply. Install has to run first, as it fills block 0 and the
 * record of what was applied.
 */
#include "engine/gfx/RenderState.h"

#include "engine/gfx/E_States.h"

// The lookup tables are plain arrays in enum order, so a new state or setting needs its entry at
// the same position. These checks catch a changed count, but not a reordering.
static_assert(RenderState::StateCount == 34);
static_assert(RenderState::StateSettingCount == 55);

RenderState::CStateBlock RenderState::m_stateBlock[StackDepth];
s32                      RenderState::m_stateBlockIndex = 0;
RenderState::CStateBlock RenderState::m_currentStateBlock;
RenderState::CStateBlock RenderState::m_identityStateBlock;
s32                      RenderState::m_locked[StateCount];

// State -> entry of the GS context settings table, -1 for none.
const s32 RenderState::m_stateRegisterLookup[StateCount] = {
    PS2_CS_FRAME_MASK,
    PS2_CS_ZWRITE_ENABLE,
    PS2_CS_ZTEST_ENABLE,
    PS2_CS_ZTEST_METHOD,
    PS2_CS_ALPHA_TEST_ENABLE,
    PS2_CS_ALPHA_TEST_METHOD,
    PS2_CS_ALPHA_REF,
    PS2_CS_ALPHA_FAIL,
    -1,
    -1,
    PS2_CS_BLEND_A,
    PS2_CS_BLEND_B,
    PS2_CS_BLEND_C,
    PS2_CS_BLEND_D,
    PS2_CS_BLEND_FIX,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    PS2_CS_ALPHA_CORRECTION,
    PS2_CS_PABE,
    PS2_CS_DEST_ALPHA_TEST,
    PS2_CS_DEST_ALPHA_MODE,
};

namespace
{
constexpr s32 kNone = -1;
}

// Setting -> GS value; -1 where the setting has none.
const s32 RenderState::m_stateSettingLookup[StateSettingCount] = {
    1,     0,     0,     2,     3,     4,     7,     5,     6,     1,                                        // 0-9
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, // 10-24
    0,     1,     0,     1,     2,     2,                                                                    // 25-30
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone,                  // 31-48
    0,     1,     0,     1,     2,     3, // 49-54
};

// Setting -> GS Z test method (the GS tests only never, always, >=, >).
const s32 RenderState::m_stateSettingDepthFunctionLookup[StateSettingCount] = {
    kNone, kNone, 0,     kNone, kNone, kNone, kNone, 2,     3,     1,     kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
};

namespace
{
bool InRange(s32 state) { return state >= 0 && state < RenderState::StateCount; }
// Both ends are included. With settings this relies on the enumerators of a group being
// consecutive.
bool OneOf(s32 v, s32 lo, s32 hi) { return v >= lo && v <= hi; }
} // namespace

RenderState::CStateBlock::CStateBlock() : m_header(0), m_value{}, m_setting{}, m_dirty{} {}

// Leaves the dirty flags of the target alone: they are the result of a comparison, and
// RenderState::Apply works them out again before it uses them.
RenderState::CStateBlock& RenderState::CStateBlock::operator=(const CStateBlock& other)
{
    m_header = 0;
    for (s32 i = 0; i < StateCount; ++i)
    {
        m_value[i]   = other.m_value[i];
        m_setting[i] = other.m_setting[i];
    }
    return *this;
}

// Returns 1 after storing, or 0 with the block unchanged. Only FrameBufferMask, AlphaTestReference
// and BlendFix read the value argument; the other states translate the setting. AlphaTestFunction
// with GreaterEqual (setting 7) stores 5, while ZFunction with the same setting stores 2 from its
// own table.
s32 RenderState::CStateBlock::Set(State state, StateSetting setting, s32 value, f32)
{
    s32 v;
    switch (state)
    {
    case FrameBufferMask:
        v = value;
        break;
    case AlphaTestReference:
    case BlendFix:
        if (!OneOf(value, 0, 255))
            return 0;
        v = value;
        break;
    case ZWriteEnable:
    case ZTestEnable:
    case AlphaTestEnable:
    case AlphaCorrection:
    case PerPixelAlphaBlend:
    case DestAlphaTestEnable:
        if (setting != Enable && setting != Disable)
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    // The four comparisons missing here have -1 in the depth table, so they are refused before a
    // -1 can be stored.
    case ZFunction:
        if (setting != Never && setting != GreaterEqual && setting != Greater && setting != Always)
            return 0;
        v = m_stateSettingDepthFunctionLookup[setting];
        break;
    case AlphaTestFunction:
        if (!OneOf(setting, Never, Always))
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    case AlphaTestFail:
        if (!OneOf(setting, FailKeep, FailRGBOnly))
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    case BlendA:
    case BlendB:
    case BlendD:
        if (setting != SourceColour && setting != DestColour && setting != Zero)
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    case BlendC:
        if (!OneOf(setting, SourceAlpha, FixedAlpha))
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    case DestAlphaTestMode:
        if (setting != DestAlphaZeroPasses && setting != DestAlphaOnePasses)
            return 0;
        v = m_stateSettingLookup[setting];
        break;
    default:
        return 0;
    }
    m_value[state]   = v;
    m_setting[state] = setting;
    return 1;
}

void RenderState::CStateBlock::Apply()
{
    for (s32 i = 0; i < StateCount; ++i)
    {
        const s32 entry = m_stateRegisterLookup[i];
        if (!m_dirty[i] || entry < 0)
            continue;
        PS2ContextValue& c = g_PS2_ContextSettings[entry].context[0];
        // An entry with its override set keeps its own value. The dirty flag is raised only for a
        // real difference, so reapplying equal values leaves it as it was.
        if (!c.override && c.value != m_value[i])
        {
            c.value                    = m_value[i];
            g_PS2_RenderStatesDirty[0] = 1;
        }
    }
    PS2_ApplyRenderStateChanges(0);
    PS2_ApplyDisplayChanges(0);
}

// Compares GS values and not settings, so the setting passed along with a numeric state such as
// BlendFix makes no difference.
void RenderState::CStateBlock::MarkAsDirtyComparedTo(const CStateBlock* other)
{
    for (s32 i = 0; i < StateCount; ++i)
        m_dirty[i] = m_value[i] != other->m_value[i];
}

// Defaults: blend values 0, 1, 0, 1 select (source - dest) * source alpha / 128 + dest, which is
// ordinary alpha blending, and the alpha test passes from 15 up. Locked states keep the value they
// have in the block.
void RenderState::CStateBlock::Identity()
{
    struct Row
    {
        State        state;
        StateSetting setting;
        s32          value; // for the states that take a number
    };
    static const Row rows[] = {
        {FrameBufferMask, Enable, 0},
        {ZWriteEnable, Enable, 0},
        {ZTestEnable, Enable, 0},
        {ZFunction, GreaterEqual, 0},
        {AlphaTestEnable, Enable, 0},
        {AlphaTestFunction, GreaterEqual, 0},
        {AlphaTestReference, Enable, 15},
        {AlphaTestFail, FailKeep, 0},
        {BlendA, SourceColour, 0},
        {BlendB, DestColour, 0},
        {BlendC, SourceAlpha, 0},
        {BlendD, DestColour, 0},
        {BlendFix, Enable, 128},
        {AlphaCorrection, Disable, 0},
        {PerPixelAlphaBlend, Disable, 0},
        {DestAlphaTestEnable, Disable, 0},
        {DestAlphaTestMode, DestAlphaOnePasses, 0},
    };
    for (const Row& r : rows)
        if (!RenderState::m_locked[r.state])
            Set(r.state, r.setting, r.value, 0.0f);
    // Forces the next block Apply to look at each state that has a table entry, whatever was
    // applied before.
    for (s32 i = 0; i < StateCount; ++i)
        m_dirty[i] = 1;
}

void RenderState::Install()
{
    m_stateBlockIndex = 0;
    m_identityStateBlock.Identity();
    m_stateBlock[0].Identity();
    for (s32 i = 0; i < StateCount; ++i)
        m_locked[i] = 0;
    m_currentStateBlock = m_stateBlock[0];
    // Calls the block's own Apply, which uses the flags Identity has just set. RenderState::Apply
    // would compare the block with the copy made above and find nothing to send.
    m_stateBlock[0].Apply();
}

// The new level starts as a copy of the one below, including values not yet applied, so there is
// nothing to send here. With the index at 15 the call does nothing.
void RenderState::Push()
{
    if (m_stateBlockIndex >= StackDepth - 1)
        return;
    ++m_stateBlockIndex;
    m_stateBlock[m_stateBlockIndex] = m_stateBlock[m_stateBlockIndex - 1];
}

// Applies at once, comparing the uncovered block with what was last applied, not with the level
// being dropped. At level 0 it does nothing.
void RenderState::Pop()
{
    if (m_stateBlockIndex <= 0)
        return;
    --m_stateBlockIndex;
    Apply();
}

// The range test comes first because the state then indexes m_locked. A return of 0 means locked,
// out of range or a setting the state does not accept.
s32 RenderState::Set(State state, StateSetting setting, s32 value, f32 f)
{
    if (!InRange(state) || m_locked[state])
        return 0;
    if (setting < 0 || setting >= StateSettingCount)
        return 0;
    return m_stateBlock[m_stateBlockIndex].Set(state, setting, value, f);
}

s32 RenderState::GetInteger(State state)
{
    return InRange(state) ? m_stateBlock[m_stateBlockIndex].GetInteger(state) : 0;
}

// Holds for the whole stack, not for one level. It stops Set, but Pop can still bring back a
// different value from a lower level.
void RenderState::Lock(State state)
{
    if (InRange(state))
        m_locked[state] = 1;
}

void RenderState::Unlock(State state)
{
    if (InRange(state))
        m_locked[state] = 0;
}

s32 RenderState::IsLocked(State state) { return InRange(state) ? m_locked[state] : 0; }

void RenderState::Apply()
{
    CStateBlock& top = m_stateBlock[m_stateBlockIndex];
    // The comparison must come before the copy below; the other way round nothing would be dirty.
    top.MarkAsDirtyComparedTo(&m_currentStateBlock);
    top.Apply();
    m_currentStateBlock = top;
}
