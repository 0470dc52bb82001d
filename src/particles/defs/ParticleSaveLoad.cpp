/*
 * Fills CPartDef, CEmitDef and CEffect objects from the entries of a parser that reads plain or
 * compiled definitions. Each Load method runs WalkEntries, which steps the parser and hands the
 * current entry to a Process method; that turns the entry's name into a token number and stores
 * the value through the small Get helpers. Values that can't be read become the PARTICLE_NOT_GIVEN
 * markers, and unknown entries are printed and passed over. The m_NextRead member is shared
 * between the walk and handlers that read ahead, so that no entry is skipped or handled twice.
 * Matrices are built after the entries are in, and effect components need m_pLoader and
 * m_pEffectSys set beforehand to resolve their definitions.
 */
#include "particles/defs/ParticleSaveLoad.h"

#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "debug/DebugEventTimers.h"
#include "particles/Effect.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/ParticleGameServices.h"
#include "particles/emit/EmitDef.h"

#include <string>

// Tries the value as a number first, then as a boolean word, and gives PARTICLE_NOT_GIVEN when
// neither reads. Callers store the result as it is, so the marker can end up in a definition's
// field.
int GetInt(CTextFileParser& parser)
{
    int v = 0;
    if (parser.Get(&v))
        return v;
    // Boolean words are tried for plain files alone; in a compiled file a value that isn't a
    // number goes straight to the marker.
    if (!parser.IsCompiled() && parser.GetBoolean(&v))
        return v;
    return PARTICLE_NOT_GIVEN;
}

float GetFloat(CTextFileParser& parser)
{
    float v = 0.0f;
    return parser.Get(&v) ? v : PARTICLE_NOT_GIVENF;
}

float GetFloatRange(CTextFileParser& parser, float min, float max)
{
    float v = GetFloat(parser);
    if (v < min)
        v = min;
    else if (max != min && v > max)
        v = max;
    return v;
}

namespace
{
// Each call takes the next element of the current entry, so the order of calls decides which
// component gets which number.
float NextFloat(CTextFileParser& parser)
{
    float v = 0.0f;
    return parser.GetNext(&v) ? v : PARTICLE_NOT_GIVENF;
}

int NextInt(CTextFileParser& parser)
{
    int v = 0;
    return parser.GetNext(&v) ? v : PARTICLE_NOT_GIVEN;
}

// The value text of the current entry.
x_std::string ValueText(CTextFileParser& parser)
{
    // The typed read comes first and the raw value text is the fallback; with neither, the text
    // stays empty rather than null, so callers can use c_str() directly.
    x_std::string text;
    if (!parser.Get(&text) && parser.Value())
        text = parser.Value();
    return text;
}

// A name written in a file: cut at its last "." and without a leading "$"
// and the separator after it.
x_std::string DefinitionName(const x_std::string& value)
{
    // "$/sparks.prt" first loses ".prt" and then "$/", leaving "sparks". The character after "$"
    // is dropped whatever it is, and a lone "$" gives an empty name. The cut is at the last dot
    // anywhere in the text, so a name without an extension is also shortened if one of its folders
    // has a dot.
    std::string name(value.c_str());
    const auto  dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (!name.empty() && name[0] == '$')
        name.erase(0, name.size() >= 2 ? 2 : 1);
    return x_std::string(name.c_str());
}

// Repacks the three components in the same order, with no conversion between degrees and radians.
radian3 ToRadian3(const vector3& v) { return radian3(v.x, v.y, v.z); }
} // namespace

// Reads three elements in separate statements, because the evaluation order of function arguments
// isn't fixed and x, y, z could otherwise be swapped. The static is overwritten in full on each
// call, so a short entry yields markers in its last components, not numbers left from the call
// before.
vector3 GetV3(CTextFileParser& parser)
{
    static vector3 v;
    v.x = NextFloat(parser);
    v.y = NextFloat(parser);
    v.z = NextFloat(parser);
    return v;
}

vector4 GetV4(CTextFileParser& parser)
{
    static vector4 v;
    v.x = NextFloat(parser);
    v.y = NextFloat(parser);
    v.z = NextFloat(parser);
    v.w = NextFloat(parser);
    return v;
}

color GetColor(CTextFileParser& parser)
{
    static color c;
    // The cast keeps the low eight bits and doesn't clamp: 255 stays 255, but 300 becomes 44.
    // Channels are expected in the file as whole numbers from 0 to 255, in the order red, green,
    // blue, alpha.
    c.r = (u8)NextInt(parser);
    c.g = (u8)NextInt(parser);
    c.b = (u8)NextInt(parser);
    c.a = (u8)NextInt(parser);
    return c;
}

// Gives the token number of the current entry. Plain files spell the name out and it is looked up
// in the table; compiled files hold the number itself as the name. Both forms must lead to the
// same numbers, since the switches below don't know which one was read.
int CParticleSaveLoad::TokenOf(CTextFileParser& parser, s_TOKEN_DEF* table, int count)
{
    if (!parser.IsCompiled())
        return TranslateToken(parser.Name(), table, count);
    const int id = x_atoi(parser.Name() ? parser.Name() : "");
    // A number outside the table becomes -1, which matches no case and so ends in the default
    // branch that reports it.
    return id >= 0 && id < count ? id : -1;
}

// Prints the entry and lets loading go on. A null name or value is replaced by an empty string
// because %s needs a valid pointer.
void CParticleSaveLoad::Report(CTextFileParser& parser)
{
    x_printf("unknown Token %s = %s (%d)\n", parser.Name() ? parser.Name() : "", parser.Value() ? parser.Value() : "",
             parser.Count());
}

namespace
{
// Times one definition's reading for the debug statistics.
class CLoadSpan
{
public:
    // Starts the timer here and ends it in the destructor, so the whole scope of the Load method
    // is measured, whichever way it is left. The timer is held by reference and must outlive the
    // span.
    explicit CLoadSpan(CEventTimer& timer) : m_Timer(timer) { m_Timer.Start(); }
    ~CLoadSpan() { m_Timer.TrueEnd(); }
    // A copy would end the same timer a second time from its own destructor, so copying is barred.
    CLoadSpan(const CLoadSpan&)            = delete;
    CLoadSpan& operator=(const CLoadSpan&) = delete;

private:
    CEventTimer& m_Timer;
};

// Walks the entries after the current one through the handler; a handler
// that has already read the entry after its own says so through nextRead
// (also an entry handled before the walk began).
template <class F> int WalkEntries(CTextFileParser& parser, bool& nextRead, F handle)
{
    // If the entry under the reader is still waiting to be handled, stepping on would lose it, so
    // the walk starts with it; otherwise it steps past the current entry, normally the header.
    bool more = nextRead ? !parser.IsDone() : parser.GetNext();
    while (more && !parser.IsDone())
    {
        // Cleared before each call, so that a true value afterwards can only come from this
        // handler.
        nextRead = false;
        // A handler that returns 0 ends the walk at once and the Load method passes that 0 on.
        if (!handle())
            return 0;
        more = nextRead ? !parser.IsDone() : parser.GetNext();
    }
    // The flag belongs to the loader and outlives this walk; left set, it would make the next
    // definition start on its header instead of the entry after it.
    nextRead = false;
    return 1;
}
} // namespace

int CParticleSaveLoad::LoadPartDef(CPartDef& def, CTextFileParser& parser)
{
    CLoadSpan  span(DebugEventTimers::ParticleLoadTimer);
    float      version = 0.0f;
    const int  result  = WalkEntries(parser, m_NextRead, [&] { return ProcessPartDefToken(def, parser, version); });
    // Scale, rotation and translation are separate entries that may come in any order, or not at
    // all, so the matrix is made once the walk is over.
    const auto r       = ToRadian3(def.m_InitPosRotation);
    particle_SetupSRT(def.m_InitPosMatrix, def.m_InitPosScale, r, def.m_InitPosTranslation);
    return result;
}

int CParticleSaveLoad::LoadEmitDef(CEmitDef& def, CTextFileParser& parser)
{
    CLoadSpan span(DebugEventTimers::ParticleEmitterLoadTimer);
    // Both names are reset for each emitter, so one without an emit entry gets this default and
    // not the name left by the emitter read before it.
    m_EmitName        = "data\\particle\\default_partdef";
    m_EmitFile        = "";
    float     version = 0.0f;
    const int result  = WalkEntries(parser, m_NextRead, [&] { return ProcessEmitDefToken(def, parser, version); });
    // Has to follow the walk, because the offset scale, rotation and translation arrive as
    // separate entries.
    def.BuildOffsetMatrix();
    return result;
}

int CParticleSaveLoad::LoadEffect(CEffect& effect, CTextFileParser& parser)
{
    CLoadSpan span(DebugEventTimers::ParticleEffectLoadTimer);
    float     version = 0.0f;
    return WalkEntries(parser, m_NextRead, [&] { return ProcessEffectToken(effect, parser, version); });
}

// Called with the reader on the entry that announces the links. The definition's m_pLinks must
// already point to an object, as it is dereferenced for each block read.
void CParticleSaveLoad::LoadLinkData(CPartDef& def, int count, CTextFileParser& parser)
{
    // Steps from the count entry to the first link. This happens for a count of 0 as well, which
    // is why m_NextRead is set below whether or not a link was read.
    parser.GetNext();
    // Each call reads the consecutive link blocks; once the reader is past
    // them the remaining calls would read nothing.
    for (int i = 0; i < count && !parser.IsDone() && parser == "Link"; ++i)
        ParticleGameServices::ParseLinks(*def.m_pLinks, parser);
    // The links leave the reader on the entry after them.
    m_NextRead = true;
}

// Stores one entry in the particle definition. The case numbers are the token numbers of
// PartDefTokens and also what compiled files contain, so changing the numbering means changing the
// table, this switch and those files together. The result is 1 even for an unknown entry, so a
// single bad line doesn't stop the definition from loading.
int CParticleSaveLoad::ProcessPartDefToken(CPartDef& def, CTextFileParser& parser, float& version)
{
    const int  id       = TokenOf(parser, PartDefTokens, PARTDEF_TOKEN_COUNT);
    const bool compiled = parser.IsCompiled();
    // Enumerated keywords: the list keyword in plain files, the number in
    // compiled ones.
    auto listed = [&](auto lookup) { return compiled ? GetInt(parser) : (int)lookup(ValueText(parser).c_str()); };
    // The flag is written either way: a nonzero value sets the bit and 0 clears it, so a file can
    // also switch off a flag that was on before.
    auto flag   = [&](u32 bit) { def.SetFlag(bit, GetInt(parser) != 0); };
    switch (id)
    {
    case 0: // PARTDEF: the header belongs before the entries
        Report(parser);
        break;
    case 1:
        version = GetFloat(parser);
        break;
    case 2:
        flag(CPartDef::PDF_IS_3D);
        break;
    case 3:
        def.m_Priority = GetInt(parser);
        break;
    case 4:
        def.m_Colors[0] = GetColor(parser);
        break;
    case 5:
        def.m_Speed = GetFloat(parser);
        break;
    case 6:
        def.m_RandSpeed = GetFloat(parser);
        break;
    case 7:
        def.m_PosPrevCount = GetInt(parser);
        break;
    case 8:
        def.m_PosPrevSkip = GetInt(parser);
        break;
    case 9:
        def.m_Lifespan = GetFloat(parser);
        break;
    case 10:
        // The upper limit is the lifespan held at this moment, so the lifespan entry has to come
        // first in the file. After a lifespan of 2, a random part of 3 is cut to 2. While the
        // lifespan is 0 both bounds are equal and no upper limit applies.
        def.m_RandLifespan = GetFloatRange(parser, 0.0f, def.m_Lifespan);
        break;
    case 11:
        flag(CPartDef::PDF_POSITION_RELATIVE);
        break;
    case 12:
        flag(CPartDef::PDF_KILL_WAIT_FOR_CHILD);
        break;
    case 13:
        flag(CPartDef::PDF_USE_LEVEL_GRAVITY);
        break;
    case 14:
        flag(CPartDef::PDF_INVISIBLE);
        break;
    case 15:
        flag(CPartDef::PDF_COLOR_SYNCH);
        break;
    case 16:
        flag(CPartDef::PDF_DIE_WITH_PARENT);
        break;
    case 17:
        def.m_Mass = GetFloat(parser);
        break;
    case 18:
        def.m_RandMass = GetFloat(parser);
        break;
    case 19:
        def.m_GhostCount = GetInt(parser);
        break;
    case 20:
        def.m_Alignment = listed(CPartDef::GetAlignType);
        break;
    case 21:
    {
        // Drops a leading "$" and the character after it, as DefinitionName does, but keeps the
        // extension: "$/fire.tga" becomes "fire.tga".
        std::string text(ValueText(parser).c_str());
        if (!text.empty() && text[0] == '$')
            text.erase(0, text.size() >= 2 ? 2 : 1);
        def.m_TextureSet = text.c_str();
        break;
    }
    case 22:
        def.m_TexturePlayback = listed(CPartDef::GetPlayType);
        break;
    case 23:
        // Both fields start out with the same rate, so code that changes one still has the value
        // from the file in the other.
        def.m_TextureFrameRate     = GetFloat(parser);
        def.m_TextureFrameRateCopy = def.m_TextureFrameRate;
        break;
    case 24:
        flag(CPartDef::PDF_TEXTURE_SYNCH);
        break;
    case 25:
        def.m_TextureScale = GetV3(parser);
        break;
    case 26:
        def.m_TextureRandScale = GetV3(parser);
        break;
    case 27:
        def.m_TexturePlacement = listed(CPartDef::GetTexAlignType);
        break;
    case 28:
        def.m_BlendMode = listed(CPartDef::GetTexBlendType);
        break;
    case 29:
        flag(CPartDef::PDF_PHYSICS);
        break;
    case 30:
        def.m_Velocity = GetV3(parser);
        break;
    case 31:
        def.m_RandVelocity = GetV3(parser);
        break;
    case 32:
        def.m_MaxVelocity = GetFloat(parser);
        break;
    case 33:
        def.m_Acceleration = GetV3(parser);
        break;
    case 34:
        def.m_InitRotation = GetV3(parser);
        break;
    case 35:
        def.m_RandInitRotation = GetV3(parser);
        break;
    case 36:
        def.m_RotationalVel = GetV3(parser);
        break;
    case 37:
        def.m_RandRotationalVel = GetV3(parser);
        break;
    case 38:
        def.m_RotationalAccel = GetV3(parser);
        break;
    case 39:
        def.m_MaxRotationalVel = GetFloat(parser);
        break;
    case 40:
        flag(CPartDef::PDF_ADD_PARENT_VEL);
        break;
    case 41:
        def.m_FormulaX = ValueText(parser);
        break;
    case 42:
        def.m_FormulaY = ValueText(parser);
        break;
    case 43:
        def.m_FormulaZ = ValueText(parser);
        break;
    case 44:
        def.m_FormulaXRot = ValueText(parser);
        break;
    case 45:
        def.m_FormulaYRot = ValueText(parser);
        break;
    case 46:
        def.m_FormulaZRot = ValueText(parser);
        break;
    case 47:
        def.m_FormulaXScale = ValueText(parser);
        break;
    case 48:
        def.m_FormulaYScale = ValueText(parser);
        break;
    case 49:
        def.m_FormulaZScale = ValueText(parser);
        break;
    case 50:
        def.m_FormulaA = ValueText(parser);
        break;
    case 51:
        flag(CPartDef::PDF_FORMULA_DROPIN);
        break;
    case 52:
        def.m_FormulaDropInName = ValueText(parser);
        // Naming a drop-in turns the flag on without a separate entry. A flag entry placed later
        // in the file still has the last word.
        def.SetFlag(CPartDef::PDF_FORMULA_DROPIN, true);
        break;
    case 53:
        flag(CPartDef::PDF_USE_INITIAL_POS);
        break;
    case 54:
        def.m_InitPosScale = GetV3(parser);
        break;
    case 55:
        def.m_InitPosRotation = GetV3(parser);
        break;
    case 56:
        def.m_InitPosTranslation = GetV3(parser);
        break;
    case 57:
        def.m_SwooshName = ValueText(parser);
        break;
    case 58:
        def.m_FadeOutTime = GetFloat(parser);
        break;
    case 59:
        def.m_FadeInTime = GetFloat(parser);
        break;
    case 60:
        flag(CPartDef::PDF_FADE_WITH_PARENT);
        break;
    case 61:
        def.m_GravityRatio = GetFloat(parser);
        break;
    case 62:
        def.m_RandGravityRatio = GetFloat(parser);
        break;
    case 63:
        def.m_NumColors = listed(CPartDef::GetColorPickType);
        // Despite the field's name, a plain file gives a keyword here that the lookup turns into a
        // number; a compiled file gives that number directly.
        break;
    case 64:
        def.m_ColorPulseRamp = listed(CPartDef::GetColorRampType);
        break;
    case 65:
        def.m_ColorPulseType = listed(CPartDef::GetPulsePlayType);
        break;
    case 66:
        def.m_ColorPulsePerSec = GetFloat(parser);
        break;
    case 67:
        def.m_Color2Ratio = GetFloatRange(parser, 0.0f, 1.0f);
        break;
    case 68:
    case 69:
    case 70:
        // Tokens 68, 69 and 70 fill colours 1, 2 and 3; colour 0 has its own token, 4.
        def.m_Colors[(size_t)(id - 67)] = GetColor(parser);
        break;
    case 71:
        def.m_DrawOrder = listed(CPartDef::GetDrawOrderType);
        break;
    case 72:
        // Equal bounds mean a lower limit of 0 and no upper one; the other near, far and distance
        // entries that pass 0 and 0 work the same way.
        def.m_ScaleNear = GetFloatRange(parser, 0.0f, 0.0f);
        break;
    case 73:
        // A negative far scale becomes 1 and not 0, which is why GetFloatRange isn't used here.
        def.m_ScaleFar = GetFloat(parser);
        if (def.m_ScaleFar < 0.0f)
            def.m_ScaleFar = 1.0f;
        break;
    case 74:
        def.m_VisibleNear = GetFloatRange(parser, 0.0f, 0.0f);
        break;
    case 75:
        def.m_VisibleFar = GetFloatRange(parser, 0.0f, 0.0f);
        break;
    case 76:
        def.m_Drag = GetFloat(parser);
        break;
    case 77:
        def.m_ScaleNearDist = GetFloatRange(parser, 0.0f, 0.0f);
        break;
    case 78:
        def.m_ScaleFarDist = GetFloatRange(parser, 0.0f, 0.0f);
        break;
    case 79:
        def.m_ScaleTo = GetV3(parser);
        break;
    case 80:
        def.m_CollisionRadius = GetFloat(parser);
        break;
    case 81:
        flag(CPartDef::PDF_SIMPLE_PARTICLE);
        break;
    case 82:
        flag(CPartDef::PDF_POST_EFFECT);
        break;
    case 83:
        flag(CPartDef::PDF_EXCLUDE_MY_VIEW);
        break;
    case 84:
        flag(CPartDef::PDF_EXCLUDE_OTHERS_VIEW);
        break;
    case 85:
        flag(CPartDef::PDF_CENTER_POINT_VISIBLE);
        break;
    case 86:
        def.m_AnimFrameCount = GetInt(parser);
        break;
    case 87:
        def.SetFramesPerTexture(GetInt(parser));
        break;
    case 88:
        def.m_AnimRandFps = GetFloat(parser);
        break;
    case 89:
        flag(CPartDef::PDF_ALWAYS_UPDATE);
        break;
    case 90:
        def.m_FirstFrame = GetInt(parser);
        break;
    case 91:
    {
        // The count is the entry's value, or its element count without one.
        int count = 0;
        if (!parser.Get(&count))
            count = parser.Count();
        // This moves the reader beyond the current entry, so nothing after it in this case may
        // read the parser as though it were still on the count.
        LoadLinkData(def, count, parser);
        break;
    }
    case 92:
        flag(CPartDef::PDF_NO_Z_TEST);
        break;
    case 93:
        flag(CPartDef::PDF_SORTED_RENDER);
        break;
    case 94:
        def.m_RenderOrder = GetFloat(parser);
        break;
    case 95:
        flag(CPartDef::PDF_ALLOW_CLIPPING);
        break;
    case 96:
        def.m_MaxQuantity = GetInt(parser);
        break;
    case 97:
        flag(CPartDef::PDF_FACE_AWAY_FROM_PARENT);
        break;
    default:
        Report(parser);
        break;
    }
    return 1;
}

// Works like the particle version, with named tokens: values go to fields, switches go to flag
// bits, and unknown entries are reported without stopping the load, so the result is 1 throughout.
int CParticleSaveLoad::ProcessEmitDefToken(CEmitDef& def, CTextFileParser& parser, float& version)
{
    auto flag = [&](u32 bit) { def.SetFlag(bit, GetInt(parser) != 0); };
    switch (TokenOf(parser, EmitDefTokens, EMITDEF_TOKEN_COUNT))
    {
    case CEmitDef::TOKEN_EMITDEF: // the header; silent inside the block
        break;
    case CEmitDef::TOKEN_VERSION:
        version = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_MAX_PARTICLES:
        def.MAX_PARTICLES = GetInt(parser);
        break;
    case CEmitDef::TOKEN_SHAPE:
        // Compiled files hold the shape's number, while plain files hold a keyword that needs the
        // lookup.
        def.SHAPE = parser.IsCompiled() ? GetInt(parser) : CEmitDef::GetShapeType(ValueText(parser).c_str());
        break;
    case CEmitDef::TOKEN_SHAPE_ALIGN:
        flag(CEmitDef::FLAG_SHAPE_ALIGN);
        break;
    case CEmitDef::TOKEN_RANDOM_SPREAD:
        flag(CEmitDef::FLAG_RANDOM_SPREAD);
        break;
    case CEmitDef::TOKEN_TIME_EACH:
        def.TIME_EACH = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_DELAY_FIRST:
        def.DELAY_FIRST = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_TIME_EACH_RANDOM:
        def.TIME_EACH_RANDOM = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_TIME_RANDOM_EACH:
        flag(CEmitDef::FLAG_TIME_RANDOM_EACH);
        break;
    case CEmitDef::TOKEN_SHAPE_SIZE:
        def.SHAPE_SIZE = GetV4(parser);
        break;
    case CEmitDef::TOKEN_RANDOM_ANGLE:
        def.RANDOM_ANGLE = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_EMIT_OFFSET_USE:
        flag(CEmitDef::FLAG_EMIT_OFFSET_USE);
        break;
    case CEmitDef::TOKEN_EMIT_OFFSET_SCALE:
        def.EMIT_OFFSET_SCALE = GetV3(parser);
        break;
    case CEmitDef::TOKEN_EMIT_OFFSET_ROTATE:
        def.EMIT_OFFSET_ROTATE = ToRadian3(GetV3(parser));
        break;
    case CEmitDef::TOKEN_EMIT_OFFSET_TRANSLATE:
        def.EMIT_OFFSET_TRANSLATE = GetV3(parser);
        break;
    case CEmitDef::TOKEN_CHANCE_TO_KILL:
        def.CHANCE_TO_KILL = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_CHANCE_TO_EMIT:
        def.CHANCE_TO_EMIT = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_EMIT_PARTICLE:
    case CEmitDef::TOKEN_EMIT_EFFECT:
    {
        // The two tokens share this code, so the token is worked out again to tell them apart.
        // There is one flag and one name for both, so if a file has several such entries the last
        // one decides what is emitted.
        const bool particle = TokenOf(parser, EmitDefTokens, EMITDEF_TOKEN_COUNT) == CEmitDef::TOKEN_EMIT_PARTICLE;
        // m_EmitFile keeps the text as written and m_EmitName gets the shortened form. The
        // definition itself is given the full text, with any "$" and extension still in it.
        m_EmitFile          = ValueText(parser);
        m_EmitName          = DefinitionName(m_EmitFile);
        def.SetFlag(CEmitDef::FLAG_EMIT_PARTICLE, particle);
        def.SetEmitName(m_EmitFile.c_str());
        break;
    }
    case CEmitDef::TOKEN_MIN_DIST_TO_CAM:
        def.MIN_DIST_TO_CAM = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_MAX_DIST_TO_CAM:
        def.MAX_DIST_TO_CAM = GetFloat(parser);
        break;
    case CEmitDef::TOKEN_MAX_LIVING:
        def.MAX_LIVING = GetInt(parser);
        break;
    case CEmitDef::TOKEN_POINTS_ON_SHAPE:
        def.POINTS_ON_SHAPE = GetInt(parser);
        break;
    case CEmitDef::TOKEN_EMIT_OUTSIDE_VIEW:
        flag(CEmitDef::FLAG_EMIT_OUTSIDE_VIEW);
        break;
    default:
        Report(parser);
        break;
    }
    return 1;
}

// Handles entries at the effect's own level. A component entry takes in its deeper-indented
// entries through LoadEffectComponent before the walk goes on. A component that fails is left out,
// and the effect still loads with its others.
int CParticleSaveLoad::ProcessEffectToken(CEffect& effect, CTextFileParser& parser, float& version)
{
    switch (TokenOf(parser, EffectTokens, EFFECT_TOKEN_COUNT))
    {
    case CEffectItem::TOKEN_EFFECT: // the header; silent
        break;
    case CEffectItem::TOKEN_VERSION:
        version = GetFloat(parser);
        break;
    case CEffectItem::TOKEN_UPDATE_RADIUS:
        effect.UPDATE_RADIUS = GetFloat(parser);
        break;
    case CEffectItem::TOKEN_COMPONENT:
    {
        CEffectItem item;
        // A component without its particle definition has nothing to spawn.
        if (LoadEffectComponent(item, parser, version) && item.m_pPartDef)
            effect.AddEffectItem(item);
        break;
    }
    default:
        Report(parser);
        break;
    }
    return 1;
}

// Reads the entries indented deeper than the component's own line. With the component at
// indentation 1, entries at 2 or more belong to it and the next one at 1 or less ends it. Returns
// 0 as soon as an entry fails, leaving the reader on that entry and the matrix unbuilt.
int CParticleSaveLoad::LoadEffectComponent(CEffectItem& item, CTextFileParser& parser, float version)
{
    item.Clear();
    const int base = parser.Indentation();
    for (;;)
    {
        // Saved before each step, because whether the next entry still belongs to the component is
        // known only after reading it. Restoring then puts the reader back on the last entry that
        // was handled, and the outer walk's own step reaches the one that ended the component.
        parser.SavePosition();
        if (!parser.GetNext() || parser.IsDone())
            break;
        if (parser.Indentation() <= base)
            break;
        if (!ProcessEffectComponentToken(item, parser, version))
            return 0;
    }
    // The entry that ended the component is read again at the effect level.
    parser.RestorePosition();
    // Waits until the entries are read, since the offset parts can come in any order.
    item.BuildMatrix();
    return 1;
}

// Returns 0 only when a particle or emitter definition can't be obtained, which makes
// LoadEffectComponent give up the component. Unknown entries are reported and don't count as
// failures.
int CParticleSaveLoad::ProcessEffectComponentToken(CEffectItem& item, CTextFileParser& parser, float)
{
    switch (TokenOf(parser, EffectTokens, EFFECT_TOKEN_COUNT))
    {
    case CEffectItem::TOKEN_COMPONENT:
        break;
    case CEffectItem::TOKEN_PARTDEF:
        // Without both a loader and an effect system there is nothing to resolve the name with;
        // the pointer is then null and the component fails, just as when PartDefFor returns null.
        item.m_pPartDef =
            m_pLoader && m_pEffectSys ? m_pLoader->PartDefFor(*m_pEffectSys, ValueText(parser).c_str()) : nullptr;
        return item.m_pPartDef != nullptr;
    case CEffectItem::TOKEN_EMITDEF:
        item.m_pEmitDef =
            m_pLoader && m_pEffectSys ? m_pLoader->EmitDefFor(*m_pEffectSys, ValueText(parser).c_str()) : nullptr;
        // An emitter that is named but not found fails the component, whereas a component that
        // names no emitter can still be added.
        return item.m_pEmitDef != nullptr;
    case CEffectItem::TOKEN_OFFSET_SCALE:
        item.OFFSET_SCALE = GetV3(parser);
        // Any one of the three offset entries is enough to turn the matrix on; the parts not given
        // keep what Clear left in them.
        item.m_UseMatrix  = 1;
        break;
    case CEffectItem::TOKEN_OFFSET_ROTATE:
        item.OFFSET_ROTATE = ToRadian3(GetV3(parser));
        item.m_UseMatrix   = 1;
        break;
    case CEffectItem::TOKEN_OFFSET_TRANSLATE:
        item.OFFSET_TRANSLATE = GetV3(parser);
        item.m_UseMatrix      = 1;
        break;
    default:
        Report(parser);
        break;
    }
    return 1;
}
