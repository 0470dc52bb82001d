// A particle definition: how one kind of particle lives, moves, turns, scales
// and fades, what it shows and which links fire on it. The registry owns the
// definitions and keys them by the hash of their short name; live particles
// share them read-only.
#pragma once

#include "base/x_bitmap.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/ResourceManager.h"
#include "data/text/StringHash.h"

#include <array>

class CLinks;

class CGeometry;
class CParticle;

// A precompiled particle formula: no arguments, the formula's value.
using ParticleFormulaFunction = float (*)();

class CPartDef
{
public:
    enum : u32
    {
        PDF_POSITION_RELATIVE     = 0x1,
        PDF_KILL_WAIT_FOR_CHILD   = 0x2,
        PDF_DIE_WITH_PARENT       = 0x4,
        PDF_USE_LEVEL_GRAVITY     = 0x8,
        PDF_USE_INITIAL_POS       = 0x10,
        PDF_INVISIBLE             = 0x20,
        PDF_PHYSICS               = 0x40,
        PDF_TEXTURE_SYNCH         = 0x80,
        PDF_COLOR_SYNCH           = 0x100,
        PDF_IS_3D                 = 0x200,
        PDF_ADD_PARENT_VEL        = 0x400,
        PDF_FORMULA_DROPIN        = 0x800,
        PDF_FADE_WITH_PARENT      = 0x1000,
        PDF_HAS_COLLISION_LINKS   = 0x2000,
        PDF_SIMPLE_PARTICLE       = 0x4000,
        PDF_POST_EFFECT           = 0x8000,
        PDF_EXCLUDE_MY_VIEW       = 0x10000,
        PDF_EXCLUDE_OTHERS_VIEW   = 0x20000,
        PDF_ALWAYS_UPDATE         = 0x40000,
        PDF_CENTER_POINT_VISIBLE  = 0x80000,
        PDF_NO_Z_TEST             = 0x100000,
        PDF_SORTED_RENDER         = 0x200000,
        PDF_ALLOW_CLIPPING        = 0x400000,
        PDF_FACE_AWAY_FROM_PARENT = 0x800000,
        PDF_TEXTURES_MISSING      = 0x1000000,
        PDF_HAS_ROTATIONAL_ACCEL  = 0x20000000,
        PDF_SCALE_CHANGES         = 0x40000000,
    };

    // The enumerated keywords' values, in their lists' order.
    enum PART_ALIGN_TYPE
    {
        PARENT,
        SCREEN,
        SCREENEXACT,
        COLLIDE,
        GLOBAL_Y,
        GLOBAL_UP,
        GLOBAL_DOWN,
        DIR,
        POSITION,
        PARENTSALIGN,
    };
    enum PART_PLAY_TYPE
    {
        LOOP,
        LOOP_RAND,
        ONCE,
        ONCE_RAND,
        TOEND,
        TOEND_RAND,
        PINGPONG,
        PINGPONG_RAND,
        RAND,
        LIFE,
        LIFE_RAND,
    };
    enum PART_TEXALIGN_TYPE
    {
        TOPLEFT,
        TOPMID,
        TOPRIGHT,
        MIDLEFT,
        CENTER,
        MIDRIGHT,
        BOTTOMLEFT,
        BOTTOMMID,
        BOTTOMRIGHT,
    };
    enum PART_TEXBLEND_TYPE
    {
        NORMAL,
        ADD,
        SUBTRACT,
        DISTORT,
        MULTIPLY,
        SATURATEX2,
    };
    enum PART_COLORPICK_TYPE
    {
        COLORPICK_NONE,
        COLORPICK_ONE,
        COLORPICK_TWO,
        COLORPICK_THREE,
        COLORPICK_FOUR,
    };
    enum PART_COLORRAMP_TYPE
    {
        RAMP_LINEAR,
        RAMP_ACCEL,
        RAMP_DECEL,
    };
    enum PART_PULSEPLAY_TYPE
    {
        PULSE_NONE,
        PULSE_LOOP,
        PULSE_LOOP_RAND,
        PULSE_PINGPONG,
        PULSE_PINGPONG_RAND,
        PULSE_RAND_HOLD,
    };
    enum PART_DRAWORDER_TYPE
    {
        DRAWORDER_BEHIND,
        DRAWORDER_MIDDLE,
        DRAWORDER_SORTED,
        DRAWORDER_FRONT,
        DRAWORDER_2NDRENDER,
        DRAWORDER_POSTEFFECT,
    };

    // One row of a keyword list: the keyword and its value.
    struct SListEntry
    {
        const char* keyword;
        int         value;
    };
    static const SListEntry m_AlignList[10];
    static const SListEntry m_PlayList[11];
    static const SListEntry m_TexAlignList[9];
    static const SListEntry m_TexBlendList[6];
    static const SListEntry m_ColorPickList[5];
    static const SListEntry m_ColorRampList[3];
    static const SListEntry m_PulsePlayList[6];
    static const SListEntry m_DrawOrderList[6];

    // One atlas cell in texture coordinates: left, top and edge length.
    struct SUVCoords
    {
        f32 u, v, size;
    };
    // The atlas tables of 1, 2, 4, 8 and 16 cells per side, row by row from
    // the top left.
    static const std::array<SUVCoords, 1>   UVCoords1;
    static const std::array<SUVCoords, 4>   UVCoords4;
    static const std::array<SUVCoords, 16>  UVCoords16;
    static const std::array<SUVCoords, 64>  UVCoords64;
    static const std::array<SUVCoords, 256> UVCoords256;

    static const char* const default_TextureSet;
    static const char* const default_EmptyString;
    static const vector3     default_V3000;
    static const vector3     default_V3111;
    static const vector3     default_V3n1n1n1;
    enum
    {
        MAX_TEXTURES = 64
    };

    CPartDef();
    // Named and defaulted, as the loader makes one.
    explicit CPartDef(const char* name);
    ~CPartDef();
    CPartDef(const CPartDef&)            = delete;
    CPartDef& operator=(const CPartDef&) = delete;

    // Every keyword-controlled value to its default; the name, the links,
    // the drop-in formula name and the derived values stay.
    void          Default();
    x_std::string GetTextureSetDefault() const { return x_std::string(default_TextureSet); }

    // A keyword of the list to its value, exact case; 0 for none.
    static PART_ALIGN_TYPE     GetAlignType(const char* keyword);
    static PART_PLAY_TYPE      GetPlayType(const char* keyword);
    static PART_TEXALIGN_TYPE  GetTexAlignType(const char* keyword);
    static PART_TEXBLEND_TYPE  GetTexBlendType(const char* keyword);
    static PART_COLORPICK_TYPE GetColorPickType(const char* keyword);
    static PART_COLORRAMP_TYPE GetColorRampType(const char* keyword);
    static PART_PULSEPLAY_TYPE GetPulsePlayType(const char* keyword);
    static PART_DRAWORDER_TYPE GetDrawOrderType(const char* keyword);

    // 0, 1, 4, 16, 64 or 256 frames: the atlas table; any other count
    // leaves it.
    void SetFramesPerTexture(int framesPerTexture);
    // Statistics: the oldest live particle of this definition.
    void ConsiderPossibleOldestParticle(CParticle* particle, float age);
    void ClearDebugProfileVariables()
    {
        m_ProfileCount      = 0;
        m_OldestParticleAge = 0.0f;
        m_OldestParticle    = nullptr;
    }
    // The values the per-frame code reads, derived once after loading.
    void StreamlineData();
    int  LinkAllFormulae();

    bool Flag(u32 flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // The image of the set's first texture (the atlas of the first frames),
    // or null when the definition has none.
    x_bitmap* Texture() const;

    x_std::string        m_Name;
    u32                  m_Flags = PDF_POSITION_RELATIVE;
    CStringHash          m_NameHash;
    s32                  m_Priority     = 0;
    s32                  m_PosPrevCount = 0;
    s32                  m_PosPrevSkip  = 0;
    f32                  m_Speed        = 0.0f;
    f32                  m_RenderOrder  = 0.0f;
    s32                  m_MaxQuantity  = 0;
    matrix4              m_InitPosMatrix;
    vector3              m_InitPosScale{0.0f, 0.0f, 0.0f};
    vector3              m_InitPosRotation{0.0f, 0.0f, 0.0f};
    vector3              m_InitPosTranslation{0.0f, 0.0f, 0.0f};
    f32                  m_Lifespan     = 0.0f;
    f32                  m_RandLifespan = 0.0f;
    f32                  m_RandSpeed    = 0.0f;
    vector3              m_Velocity{0.0f, 0.0f, 0.0f};
    vector3              m_RandVelocity{0.0f, 0.0f, 0.0f};
    f32                  m_MaxVelocity = 0.0f;
    vector3              m_Acceleration{0.0f, 0.0f, 0.0f};
    vector3              m_InitRotation{0.0f, 0.0f, 0.0f};
    vector3              m_RotationalVel{0.0f, 0.0f, 0.0f};
    vector3              m_RotationalAccel{0.0f, 0.0f, 0.0f};
    vector3              m_RandInitRotation{0.0f, 0.0f, 0.0f};
    vector3              m_RandRotationalVel{0.0f, 0.0f, 0.0f};
    f32                  m_MaxRotationalVel  = 0.0f;
    s32                  m_ProfileCount      = 0;
    f32                  m_OldestParticleAge = -1.0f;
    CParticle*           m_OldestParticle    = nullptr;
    s32                  m_LiveCount         = 0;
    s32                  m_MaxLiveCount      = -1;
    f32                  m_Mass              = 1.0f;
    f32                  m_RandMass          = 0.0f;
    f32                  m_Drag              = 0.0f;
    f32                  m_GravityRatio      = 0.0f;
    f32                  m_RandGravityRatio  = 0.0f;
    s32                  m_GhostCount        = 0;
    s32                  m_Alignment         = SCREEN;
    x_std::string        m_SwooshName;
    x_std::string        m_TextureSet;
    s32                  m_FirstFrame     = 0;
    s32                  m_AnimFrameCount = 0;
    vector3              m_TextureScale{0.0f, 0.0f, 0.0f};
    vector3              m_ScaleTo{0.0f, 0.0f, 0.0f}; // a component of -1 is not given
    vector3              m_TextureRandScale{0.0f, 0.0f, 0.0f};
    f32                  m_TextureFrameRate     = 1.0f;
    f32                  m_TextureFrameRateCopy = 0.0f; // kept beside it; nothing reads it
    f32                  m_AnimRandFps          = 0.0f;
    f32                  m_FadeOutTime          = 0.0f;
    f32                  m_FadeInTime           = 0.0f;
    s32                  m_TexturePlayback      = LOOP;
    s32                  m_TexturePlacement     = TOPLEFT;
    s32                  m_BlendMode            = NORMAL;
    s32                  m_NumColors            = COLORPICK_ONE;
    s32                  m_ColorPulseType       = PULSE_NONE;
    s32                  m_ColorPulseRamp       = RAMP_LINEAR;
    s32                  m_DrawOrder            = DRAWORDER_MIDDLE;
    f32                  m_ColorPulsePerSec     = 1.0f;
    std::array<color, 4> m_Colors{color(255, 255, 255, 255), color(0, 0, 0, 0), color(0, 0, 0, 0), color(0, 0, 0, 0)};
    f32                  m_Color2Ratio   = 0.0f;
    f32                  m_ScaleNear     = 0.0f;
    f32                  m_ScaleFarDist  = 0.0f;
    f32                  m_ScaleNearDist = 0.0f;
    f32                  m_ScaleFar      = 0.0f;
    f32                  m_VisibleNear   = 0.0f;
    f32                  m_VisibleFar    = 0.0f;
    CGeometry*           m_Mesh          = nullptr; // owned by the loader
    x_std::string        m_FormulaX, m_FormulaY, m_FormulaZ;
    x_std::string        m_FormulaXRot, m_FormulaYRot, m_FormulaZRot;
    x_std::string        m_FormulaXScale, m_FormulaYScale, m_FormulaZScale;
    x_std::string        m_FormulaDropInName;
    x_std::string        m_FormulaA;
    ParticleFormulaFunction m_FormulaFuncX = nullptr, m_FormulaFuncY = nullptr, m_FormulaFuncZ = nullptr;
    ParticleFormulaFunction m_FormulaFuncXRot = nullptr, m_FormulaFuncYRot = nullptr, m_FormulaFuncZRot = nullptr;
    ParticleFormulaFunction m_FormulaFuncXScale = nullptr, m_FormulaFuncYScale = nullptr, m_FormulaFuncZScale = nullptr;
    ParticleFormulaFunction m_FormulaFuncA = nullptr;
    CLinks*                 m_pLinks; // never null: the framework makes and frees it
    s32                     m_FirstTextureIndex = 0;
    const SUVCoords*        m_UVCoords          = UVCoords1.data();
    s32                     m_FramesPerRow      = 1; // the atlas grid's cells per side
    f32                     m_CollisionRadius   = 0.0f;
    // The material the loader lists at m_FirstTextureIndex, -1 for none: the
    // simple particles' renderer reaches the texture through it.
    s32 m_FirstTextureMaterial = -1;
};
