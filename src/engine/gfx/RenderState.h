// Platform-neutral render states: a stack of state blocks whose changes are
// copied into context 0 of the GS context settings table and sent as
// register packets.
#pragma once

#include "base/x_types.h"

// Holds its whole state in static members, so there is one stack and one set of locks for the
// program. Callers change the top block through Set, bracket temporary changes with Push and Pop,
// and call Apply before drawing that depends on them. CStateBlock does the translation and the
// table writes, while the outer class adds the range checks, the locks and the record of what was
// last applied.
class RenderState
{
public:
    // The values index m_value, m_locked and m_stateRegisterLookup, so the order must match that
    // table.
    enum State : s32
    {
        FrameBufferMask = 0,
        ZWriteEnable,
        ZTestEnable,
        ZFunction,
        AlphaTestEnable,
        AlphaTestFunction,
        AlphaTestReference,
        AlphaTestFail,
        FogEnable, // 8, 9 and 15 to 29 have no effect on this platform
        ShadeMode,
        BlendA,
        BlendB,
        BlendC,
        BlendD,
        BlendFix,
        CullMode,
        Dither,
        StencilEnable,
        StencilFunction,
        StencilReference,
        StencilMask,
        StencilFail,
        StencilZFail,
        StencilPass,
        TextureFilter,
        TextureAddressU,
        TextureAddressV,
        ColourWriteMask,
        PointSize,
        LineWidth,
        AlphaCorrection,
        PerPixelAlphaBlend,
        DestAlphaTestEnable,
        DestAlphaTestMode,
        StateCount
    };

    // Shared by the states, each of which accepts only its own group: Zero is valid for BlendA,
    // BlendB and BlendD but refused for BlendC.
    enum StateSetting
    {
        Enable = 0,
        Disable,
        Never,
        Less,
        LessEqual,
        Equal,
        NotEqual,
        GreaterEqual,
        Greater,
        Always,
        Flat, // 10 to 24 and 31 to 48 have no value on this platform
        Gouraud,
        CullNone,
        CullClockwise,
        CullCounterClockwise,
        FilterNearest,
        FilterLinear,
        AddressWrap,
        AddressClamp,
        StencilKeep,
        StencilZero,
        StencilReplace,
        StencilIncrement,
        StencilDecrement,
        StencilInvert,
        SourceColour,
        DestColour,
        SourceAlpha,
        DestAlpha,
        FixedAlpha,
        Zero,
        One,
        InvSourceAlpha,
        InvDestAlpha,
        InvSourceColour,
        InvDestColour,
        BlendFactor,
        InvBlendFactor,
        ColourRed,
        ColourGreen,
        ColourBlue,
        ColourAlpha,
        ColourAll,
        FogLinear,
        FogExp,
        FogExp2,
        WrapU,
        WrapV,
        WrapUV,
        DestAlphaZeroPasses,
        DestAlphaOnePasses,
        FailKeep,
        FailFrameBufferOnly,
        FailZBufferOnly,
        FailRGBOnly,
        StateSettingCount
    };

    class CStateBlock
    {
    public:
        CStateBlock();
        CStateBlock& operator=(const CStateBlock& other);

        s32  Set(State state, StateSetting setting, s32 value, f32);
        void Apply();
        void MarkAsDirtyComparedTo(const CStateBlock* other);
        // Does no range check; RenderState::GetInteger does it first. The result is the GS value,
        // so AlphaTestFunction set to Always gives 1, not 9.
        s32  GetInteger(State state) const { return m_value[state]; }
        void Identity();

        u32 m_header;
        s32 m_value[StateCount];
        // The setting as passed to Set, kept beside its translation.
        s32 m_setting[StateCount];
        // Nonzero where Apply should look at the state; valid only after Identity or
        // MarkAsDirtyComparedTo.
        s32 m_dirty[StateCount];
    };

    enum
    {
        // Level 0 is the base, which leaves room for 15 pushes.
        StackDepth = 16,
    };

    static void Install();
    static void Push();
    static void Pop();
    static s32  Set(State state, StateSetting setting, s32 value = 0, f32 f = 0.0f);
    static s32  GetInteger(State state);
    static void Lock(State state);
    static void Unlock(State state);
    static s32  IsLocked(State state);
    static void Apply();

    static CStateBlock m_stateBlock[StackDepth];
    static s32         m_stateBlockIndex;
    // Copy of the block last applied, the reference for finding changes.
    static CStateBlock m_currentStateBlock;
    static CStateBlock m_identityStateBlock;
    static s32         m_locked[StateCount];
    static const s32   m_stateRegisterLookup[StateCount];
    static const s32   m_stateSettingLookup[StateSettingCount];
    static const s32   m_stateSettingDepthFunctionLookup[StateSettingCount];
};
