/*
 * Turns the keywords of a particle definition into values and derives the data the per-frame code
 * reads. A definition starts from constructor values or Default(), its fields are then filled from
 * outside, and StreamlineData() closes loading by settling flags, rates and formula pointers. That
 * last step expects fields, links and formula texts to be in place and is meant to run once,
 * because it converts some values in place. The keyword lists and atlas tables are constants
 * shared by all definitions, and m_UVCoords points into one of those tables.
 */
#include "particles/PartDef.h"

#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/CauseTypes.h"
#include "particles/ParticleFormulaHandler.h"
#include "particles/ParticleGameServices.h"
#include "render/BaseMaterial.h"
#include "render/BaseTexture.h"
#include "render/MaterialManager.h"

// The first row of a list doubles as the answer for an unknown keyword, so moving rows changes
// behaviour. That answer can differ from what Default() sets: an unknown alignment gives PARENT,
// while an untouched definition has SCREEN.
const CPartDef::SListEntry CPartDef::m_AlignList[10]   = {{"PARENT", PARENT},           {"SCREEN", SCREEN},
                                                          {"SCREENEXACT", SCREENEXACT}, {"COLLIDE", COLLIDE},
                                                          {"GLOBAL_Y", GLOBAL_Y},       {"GLOBAL_UP", GLOBAL_UP},
                                                          {"GLOBAL_DOWN", GLOBAL_DOWN}, {"DIR", DIR},
                                                          {"POSITION", POSITION},       {"PARENTSALIGN", PARENTSALIGN}};
const CPartDef::SListEntry CPartDef::m_PlayList[11]    = {{"LOOP", LOOP},          {"LOOP_RAND", LOOP_RAND},
                                                          {"ONCE", ONCE},          {"ONCE_RAND", ONCE_RAND},
                                                          {"TOEND", TOEND},        {"TOEND_RAND", TOEND_RAND},
                                                          {"PINGPONG", PINGPONG},  {"PINGPONG_RAND", PINGPONG_RAND},
                                                          {"RAND", RAND},          {"LIFE", LIFE},
                                                          {"LIFE_RAND", LIFE_RAND}};
const CPartDef::SListEntry CPartDef::m_TexAlignList[9] = {
    {"TOPLEFT", TOPLEFT},       {"TOPMID", TOPMID},       {"TOPRIGHT", TOPRIGHT},
    {"MIDLEFT", MIDLEFT},       {"CENTER", CENTER},       {"MIDRIGHT", MIDRIGHT},
    {"BOTTOMLEFT", BOTTOMLEFT}, {"BOTTOMMID", BOTTOMMID}, {"BOTTOMRIGHT", BOTTOMRIGHT}};
const CPartDef::SListEntry CPartDef::m_TexBlendList[6]  = {{"NORMAL", NORMAL},     {"ADD", ADD},
                                                           {"SUBTRACT", SUBTRACT}, {"DISTORT", DISTORT},
                                                           {"MULTIPLY", MULTIPLY}, {"SATURATEX2", SATURATEX2}};
const CPartDef::SListEntry CPartDef::m_ColorPickList[5] = {{"NONE", COLORPICK_NONE},
                                                           {"ONE", COLORPICK_ONE},
                                                           {"TWO", COLORPICK_TWO},
                                                           {"THREE", COLORPICK_THREE},
                                                           {"FOUR", COLORPICK_FOUR}};
const CPartDef::SListEntry CPartDef::m_ColorRampList[3] = {
    {"LINEAR", RAMP_LINEAR}, {"ACCEL", RAMP_ACCEL}, {"DECEL", RAMP_DECEL}};
const CPartDef::SListEntry CPartDef::m_PulsePlayList[6] = {{"NONE", PULSE_NONE},
                                                           {"LOOP", PULSE_LOOP},
                                                           {"LOOP_RAND", PULSE_LOOP_RAND},
                                                           {"PINGPONG", PULSE_PINGPONG},
                                                           {"PINGPONG_RAND", PULSE_PINGPONG_RAND},
                                                           {"RAND_HOLD", PULSE_RAND_HOLD}};
const CPartDef::SListEntry CPartDef::m_DrawOrderList[6] = {
    {"DRAWORDER_BEHIND", DRAWORDER_BEHIND},       {"DRAWORDER_MIDDLE", DRAWORDER_MIDDLE},
    {"DRAWORDER_SORTED", DRAWORDER_SORTED},       {"DRAWORDER_FRONT", DRAWORDER_FRONT},
    {"DRAWORDER_2NDRENDER", DRAWORDER_2NDRENDER}, {"DRAWORDER_POSTEFFECT", DRAWORDER_POSTEFFECT}};

const char* const CPartDef::default_TextureSet  = "data\\textures\\particle\\num.tga";
const char* const CPartDef::default_EmptyString = "";
const vector3     CPartDef::default_V3000(0.0f, 0.0f, 0.0f);
const vector3     CPartDef::default_V3111(1.0f, 1.0f, 1.0f);
const vector3     CPartDef::default_V3n1n1n1(-1.0f, -1.0f, -1.0f);

namespace
{
// Cell i lies in column i % N and row i / N, each divided by N. For N = 4, cell 6 is column 2 of
// row 1, which gives u 0.5, v 0.25 and size 0.25.
template <int N> constexpr std::array<CPartDef::SUVCoords, N * N> MakeAtlas()
{
    std::array<CPartDef::SUVCoords, N * N> cells{};
    for (int i = 0; i < N * N; ++i)
        cells[(size_t)i] = {(float)(i % N) / (float)N, (float)(i / N) / (float)N, 1.0f / (float)N};
    return cells;
}

// Taking the array by reference lets N follow the list's real length, so a list can grow without a
// count to update here. A null keyword skips the search and gets the first row's value, as an
// unknown one does.
template <int N> int ListValue(const CPartDef::SListEntry (&list)[N], const char* keyword)
{
    if (keyword)
        for (const CPartDef::SListEntry& row : list)
            if (x_strcmp(row.keyword, keyword) == 0)
                return row.value;
    return list[0].value;
}
} // namespace

// Built from constant expressions, these tables are ready before any dynamic initialisation runs,
// so a definition constructed early can already point into them.
const std::array<CPartDef::SUVCoords, 1>   CPartDef::UVCoords1   = MakeAtlas<1>();
const std::array<CPartDef::SUVCoords, 4>   CPartDef::UVCoords4   = MakeAtlas<2>();
const std::array<CPartDef::SUVCoords, 16>  CPartDef::UVCoords16  = MakeAtlas<4>();
const std::array<CPartDef::SUVCoords, 64>  CPartDef::UVCoords64  = MakeAtlas<8>();
const std::array<CPartDef::SUVCoords, 256> CPartDef::UVCoords256 = MakeAtlas<16>();

// Leaves the plain member initialisers in place, most of them zero, instead of the values of
// Default(). The matrix has no initialiser in the class and Default() does not touch it, so both
// constructors set it to identity themselves.
CPartDef::CPartDef() : m_pLinks(ParticleGameServices::NewLinks()) { m_InitPosMatrix.Identity(); }

// The hash is taken from the same text as the name. Changing m_Name later does not update
// m_NameHash, so the two must be set together.
CPartDef::CPartDef(const char* name) : m_Name(name), m_NameHash(name), m_pLinks(ParticleGameServices::NewLinks())
{
    m_InitPosMatrix.Identity();
    Default();
}

// Each definition holds its own links and copying is deleted, so they are released once.
CPartDef::~CPartDef() { ParticleGameServices::DeleteLinks(m_pLinks); }

void CPartDef::Default()
{
    // The bits no keyword of the file resets keep their state.
    const u32 kept = PDF_HAS_COLLISION_LINKS | PDF_NO_Z_TEST | PDF_ALLOW_CLIPPING | PDF_FACE_AWAY_FROM_PARENT |
                     PDF_TEXTURES_MISSING | PDF_HAS_ROTATIONAL_ACCEL;
    // Every bit outside the kept set is cleared before the defaults go in. A fresh object holds
    // only PDF_POSITION_RELATIVE, 0x1, which is dropped here, so the result is 0x40040446.
    m_Flags = (m_Flags & kept) | PDF_KILL_WAIT_FOR_CHILD | PDF_DIE_WITH_PARENT | PDF_PHYSICS | PDF_ADD_PARENT_VEL |
              PDF_ALWAYS_UPDATE | PDF_SCALE_CHANGES;
    m_Priority           = 1;
    m_PosPrevCount       = 0;
    m_PosPrevSkip        = 1;
    m_Speed              = 1.0f;
    m_RenderOrder        = 0.0f;
    m_MaxQuantity        = 0;
    m_InitPosScale       = default_V3111;
    m_InitPosRotation    = default_V3000;
    m_InitPosTranslation = default_V3000;
    m_Lifespan           = 1.0f;
    m_RandLifespan       = 0.0f;
    m_RandSpeed          = 0.0f;
    m_Velocity           = default_V3000;
    m_RandVelocity       = default_V3000;
    m_MaxVelocity        = -1.0f;
    m_Acceleration       = default_V3000;
    m_InitRotation       = default_V3000;
    m_RotationalVel      = default_V3000;
    m_RotationalAccel    = default_V3000;
    m_RandInitRotation   = default_V3000;
    m_RandRotationalVel  = default_V3000;
    m_MaxRotationalVel   = 0.0f;
    m_Mass               = 1.0f;
    m_RandMass           = 0.0f;
    m_Drag               = 0.0f;
    m_GravityRatio       = 0.0f;
    m_RandGravityRatio   = 0.0f;
    m_GhostCount         = 0;
    m_Alignment          = SCREEN;
    m_SwooshName         = default_EmptyString;
    m_TextureSet         = default_TextureSet;
    m_FirstFrame         = 0;
    // Zero is a placeholder: StreamlineData() reports a visible 2D definition that still has no
    // frames.
    m_AnimFrameCount     = 0;
    m_TextureScale       = default_V3111;
    // With -1 in each component there is no target scale, so StreamlineData() sees no scale change
    // coming from here.
    m_ScaleTo            = default_V3n1n1n1;
    m_TextureRandScale   = default_V3000;
    m_TextureFrameRate   = 1.0f;
    m_AnimRandFps        = 0.0f;
    m_FadeOutTime        = 0.0f;
    m_FadeInTime         = 0.0f;
    m_TexturePlayback    = LOOP;
    m_TexturePlacement   = CENTER;
    m_BlendMode          = ADD;
    m_NumColors          = COLORPICK_ONE;
    m_ColorPulseType     = PULSE_NONE;
    m_ColorPulseRamp     = RAMP_LINEAR;
    m_DrawOrder          = DRAWORDER_MIDDLE;
    m_ColorPulsePerSec   = 1.0f;
    m_Colors.fill(color(255, 255, 255, 255));
    // A percentage until StreamlineData() turns it into a fraction.
    m_Color2Ratio   = 50.0f;
    m_ScaleNear     = 1.0f;
    m_ScaleFarDist  = 0.0f;
    m_ScaleNearDist = 0.0f;
    m_ScaleFar      = 1.0f;
    m_VisibleNear   = 0.0f;
    m_VisibleFar    = 0.0f;
    m_FormulaX = m_FormulaY = m_FormulaZ = default_EmptyString;
    m_FormulaXRot = m_FormulaYRot = m_FormulaZRot = default_EmptyString;
    m_FormulaXScale = m_FormulaYScale = m_FormulaZScale = default_EmptyString;
    m_FormulaA                                          = default_EmptyString;
    m_CollisionRadius                                   = 0.0f;
    // Back to one cell covering the whole texture, so that no atlas grid from an earlier setting
    // survives the reset.
    SetFramesPerTexture(1);
}

// The casts in these lookups stay in range because each list holds only values of the enum it is
// cast to.
CPartDef::PART_ALIGN_TYPE CPartDef::GetAlignType(const char* k) { return (PART_ALIGN_TYPE)ListValue(m_AlignList, k); }
CPartDef::PART_PLAY_TYPE  CPartDef::GetPlayType(const char* k) { return (PART_PLAY_TYPE)ListValue(m_PlayList, k); }
CPartDef::PART_TEXALIGN_TYPE CPartDef::GetTexAlignType(const char* k)
{
    return (PART_TEXALIGN_TYPE)ListValue(m_TexAlignList, k);
}
CPartDef::PART_TEXBLEND_TYPE CPartDef::GetTexBlendType(const char* k)
{
    return (PART_TEXBLEND_TYPE)ListValue(m_TexBlendList, k);
}
CPartDef::PART_COLORPICK_TYPE CPartDef::GetColorPickType(const char* k)
{
    return (PART_COLORPICK_TYPE)ListValue(m_ColorPickList, k);
}
CPartDef::PART_COLORRAMP_TYPE CPartDef::GetColorRampType(const char* k)
{
    return (PART_COLORRAMP_TYPE)ListValue(m_ColorRampList, k);
}
CPartDef::PART_PULSEPLAY_TYPE CPartDef::GetPulsePlayType(const char* k)
{
    return (PART_PULSEPLAY_TYPE)ListValue(m_PulsePlayList, k);
}
CPartDef::PART_DRAWORDER_TYPE CPartDef::GetDrawOrderType(const char* k)
{
    return (PART_DRAWORDER_TYPE)ListValue(m_DrawOrderList, k);
}

// The row count and the table change together, since the renderer masks a frame number with the
// square of the row count and indexes the table with the result. A mismatch would read past the
// table's end.
void CPartDef::SetFramesPerTexture(int frames)
{
    switch (frames)
    {
    // Both counts use the single-cell table, but 0 is kept as the row count. The renderer takes
    // that as a sign to use the first cell whatever the frame.
    case 0:
    case 1:
        m_FramesPerRow = frames;
        m_UVCoords     = UVCoords1.data();
        break;
    case 4:
        m_FramesPerRow = 2;
        m_UVCoords     = UVCoords4.data();
        break;
    case 16:
        m_FramesPerRow = 4;
        m_UVCoords     = UVCoords16.data();
        break;
    case 64:
        m_FramesPerRow = 8;
        m_UVCoords     = UVCoords64.data();
        break;
    case 256:
        m_FramesPerRow = 16;
        m_UVCoords     = UVCoords256.data();
        break;
    default:
        break;
    }
}

// The pointer is only a note of the leader and carries no ownership. A new definition starts at
// age -1 and accepts a particle of age 0; after ClearDebugProfileVariables() the bar is 0, so the
// age must be above that.
void CPartDef::ConsiderPossibleOldestParticle(CParticle* particle, float age)
{
    // On equal ages the particle seen first stays.
    if (age > m_OldestParticleAge)
    {
        m_OldestParticle    = particle;
        m_OldestParticleAge = age;
    }
}

// The steps depend on their order: scales are normalised before they are compared, and the frame
// count is used for checks and rates before a 3D definition loses it.
void CPartDef::StreamlineData()
{
    // Set or cleared from the vector each time, because Default() keeps this bit as it was.
    SetFlag(PDF_HAS_ROTATIONAL_ACCEL,
            m_RotationalAccel.x != 0.0f || m_RotationalAccel.y != 0.0f || m_RotationalAccel.z != 0.0f);
    // A scale of -1 stands for not given and becomes 1. This comes before the comparison below, so
    // a target of 1 on such an axis is not taken for a change.
    float* scale[3] = {&m_TextureScale.x, &m_TextureScale.y, &m_TextureScale.z};
    for (float* s : scale)
        if (*s == -1.0f)
            *s = 1.0f;
    // A formula on any axis is enough to count as changing scale, whatever the target says.
    bool        changes = !m_FormulaXScale.empty() || !m_FormulaYScale.empty() || !m_FormulaZScale.empty();
    const float to[3]   = {m_ScaleTo.x, m_ScaleTo.y, m_ScaleTo.z};
    const float from[3] = {m_TextureScale.x, m_TextureScale.y, m_TextureScale.z};
    // Only axes with a given target count. A scale of (1, 1, 1) with target (2, -1, -1) changes
    // through x; a target of (1, -1, -1) does not.
    for (int i = 0; i < 3; ++i)
        changes = changes || (to[i] != -1.0f && to[i] != from[i]);
    SetFlag(PDF_SCALE_CHANGES, changes);
    // Frame numbers matter only to definitions that show a texture. The problems are logged with
    // the name's hash and loading goes on.
    if (!Flag(PDF_IS_3D) && !Flag(PDF_INVISIBLE))
    {
        if (m_AnimFrameCount < 1)
            x_printf("ERROR - Particle bad frame count[%8x].", m_NameHash.Value());
        // The sum is done in 64 bits so that large frame numbers cannot overflow. With first frame
        // 5 and count 0 the last frame would be 4, below the first.
        if ((long long)m_FirstFrame + m_AnimFrameCount - 1 < m_FirstFrame)
            x_printf("ERROR - Particle bad first frame # or bad end frame #[%8x].", m_NameHash.Value());
    }
    // Fewer than two frames leave nothing to animate. The rate is cleared before the pulse rate is
    // derived from it: a pulse rate of 0 becomes 2.5 at 10 frames per second over 4 frames, but
    // stays 0 with a single frame.
    if (m_AnimFrameCount < 2)
    {
        m_TextureFrameRate = 0.0f;
        m_AnimRandFps      = 0.0f;
    }
    // Without frames there is no rate to pulse with: the rate stays 0.
    if (m_ColorPulsePerSec == 0.0f && m_AnimFrameCount != 0)
        m_ColorPulsePerSec = m_TextureFrameRate / (float)m_AnimFrameCount;
    // Percent to fraction, in place: 50 becomes 0.5. A second run would make it 0.005, which is
    // why this method must not be repeated on loaded data.
    m_Color2Ratio *= 0.01f;
    // The count is dropped only now because the pulse rate above divides by it.
    if (Flag(PDF_IS_3D))
        m_AnimFrameCount = 0;
    SetFlag(PDF_HAS_COLLISION_LINKS, ParticleGameServices::LinksHaveCause(*m_pLinks, CAUSE_COLLISION));
    // Needs the final PDF_PHYSICS bit and the final formula texts, as both decide which pointers
    // are filled.
    LinkAllFormulae();
    // With a single frame a random start cannot show, so the random modes fall back to their plain
    // forms. RAND has no plain partner and stays.
    if (m_AnimFrameCount == 1)
    {
        switch (m_TexturePlayback)
        {
        case LIFE_RAND:
            m_TexturePlayback = LIFE;
            break;
        case PINGPONG_RAND:
            m_TexturePlayback = PINGPONG;
            break;
        case TOEND_RAND:
            m_TexturePlayback = TOEND;
            break;
        case ONCE_RAND:
            m_TexturePlayback = ONCE;
            break;
        case LOOP_RAND:
            m_TexturePlayback = LOOP;
            break;
        default:
            break;
        }
    }
    // Without a chosen colour the first slot becomes white, replacing whatever was stored there.
    if (m_NumColors == COLORPICK_NONE)
        m_Colors[0] = color(255, 255, 255, 255);
    // Distortion overrides any draw order the definition asked for.
    if (m_BlendMode == DISTORT)
        m_DrawOrder = DRAWORDER_POSTEFFECT;
}

// Resolves formula texts to function pointers so that the text need not be searched per particle.
// The result is 1 in every case and says nothing about whether a formula was found.
int CPartDef::LinkAllFormulae()
{
    auto lookup = [](const x_std::string& text) { return CParticleFormulaHandler::GetFunctionAddress(text.c_str()); };
    m_FormulaFuncXScale = lookup(m_FormulaXScale);
    m_FormulaFuncYScale = lookup(m_FormulaYScale);
    m_FormulaFuncZScale = lookup(m_FormulaZScale);
    m_FormulaFuncA      = lookup(m_FormulaA);
    // Under physics the position and rotation pointers are not looked up and keep their present
    // value, which is null on a new definition. Scale and alpha formulas work in both modes.
    if (!Flag(PDF_PHYSICS))
    {
        m_FormulaFuncX    = lookup(m_FormulaX);
        m_FormulaFuncY    = lookup(m_FormulaY);
        m_FormulaFuncZ    = lookup(m_FormulaZ);
        m_FormulaFuncXRot = lookup(m_FormulaXRot);
        m_FormulaFuncYRot = lookup(m_FormulaYRot);
        m_FormulaFuncZRot = lookup(m_FormulaZRot);
    }
    return 1;
}

// Goes from material to the texture in its slot 0 to that texture's bitmap 0, and a gap at any
// step ends in null.
x_bitmap* CPartDef::Texture() const
{
    if (!g_pMaterialManager || m_FirstTextureMaterial < 0)
        return nullptr;
    const CBaseMaterial* material = g_pMaterialManager->GetMaterial(m_FirstTextureMaterial);
    CBaseTexture*        texture  = material ? g_pMaterialManager->GetTexture(material->GetTextureIndex(0)) : nullptr;
    return texture ? texture->Bitmap(0) : nullptr;
}
