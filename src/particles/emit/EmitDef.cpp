/*
 * Gives an emitter description its starting values and turns loaded text into the ids, hashes and
 * distances that spawning works with. Default sets the fields a file may leave out, StreamlineData
 * then fills in a missing far distance, and SetEmitName prepares two hashes of the emitted name.
 * ResolveEmitEffect chooses between those hashes by FLAG_EMIT_PARTICLE, so the name and the flag
 * must both be set before it runs.
 */
#include "particles/emit/EmitDef.h"

#include "base/x_strfuncs.h"
#include "particles/EffectSys.h"
#include "particles/ParticleGameServices.h"
#include "particles/defs/ParticleSaveLoad.h"

#include <cstring>
#include <string>

void particle_SetupSRT(matrix4& m, const vector3& scale, const radian3& rotation, const vector3& translation)
{
    // This assignment replaces the whole matrix, so the scale and the translation have to come
    // after it.
    m                = matrix4(rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Only the 3x3 part is scaled, so the translation keeps its length. A scale of (2, 1, 1)
    // doubles row 0 and leaves the other axes alone.
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            m.m[row][c] *= s[row];
    m.SetTranslation(translation);
}

const CEmitDef::CKeyword CEmitDef::EmitDefTokens[TOKEN_COUNT] = {
    {"CHANCE_TO_EMIT", TOKEN_CHANCE_TO_EMIT},
    {"CHANCE_TO_KILL", TOKEN_CHANCE_TO_KILL},
    {"DELAY_FIRST", TOKEN_DELAY_FIRST},
    {"EMITDEF", TOKEN_EMITDEF},
    {"EMIT_EFFECT", TOKEN_EMIT_EFFECT},
    {"EMIT_OFFSET_ROTATE", TOKEN_EMIT_OFFSET_ROTATE},
    {"EMIT_OFFSET_SCALE", TOKEN_EMIT_OFFSET_SCALE},
    {"EMIT_OFFSET_TRANSLATE", TOKEN_EMIT_OFFSET_TRANSLATE},
    {"EMIT_OFFSET_USE", TOKEN_EMIT_OFFSET_USE},
    {"EMIT_OUTSIDE_VIEW", TOKEN_EMIT_OUTSIDE_VIEW},
    {"EMIT_PARTICLE", TOKEN_EMIT_PARTICLE},
    {"MAX_DIST_TO_CAM", TOKEN_MAX_DIST_TO_CAM},
    {"MAX_LIVING", TOKEN_MAX_LIVING},
    {"MAX_PARTICLES", TOKEN_MAX_PARTICLES},
    {"MIN_DIST_TO_CAM", TOKEN_MIN_DIST_TO_CAM},
    {"POINTS_ON_SHAPE", TOKEN_POINTS_ON_SHAPE},
    {"RANDOM_ANGLE", TOKEN_RANDOM_ANGLE},
    {"RANDOM_SPREAD", TOKEN_RANDOM_SPREAD},
    {"SHAPE", TOKEN_SHAPE},
    {"SHAPE_ALIGN", TOKEN_SHAPE_ALIGN},
    {"SHAPE_SIZE", TOKEN_SHAPE_SIZE},
    {"TIME_EACH", TOKEN_TIME_EACH},
    {"TIME_EACH_RANDOM", TOKEN_TIME_EACH_RANDOM},
    {"TIME_RANDOM_EACH", TOKEN_TIME_RANDOM_EACH},
    {"VERSION", TOKEN_VERSION},
};

const CEmitDef::CShapeName CEmitDef::shapeList[SHAPE_COUNT] = {
    {"POINT", POINT},
    {"LINE", LINE},
    {"RECT", RECT},
    {"RECT_EDGE", RECT_EDGE},
    {"TRI", TRI},
    {"TRI_EDGE", TRI_EDGE},
    {"TRI_CENTER", TRI_CENTER},
    {"CIRCLE", CIRCLE},
    {"SPHERE", SPHERE},
    {"SPHERE_EDGE", SPHERE_EDGE},
    {"BOX", BOX},
    {"BOX_EDGE", BOX_EDGE},
    {"CYLINDER", CYLINDER},
    {"CYLINDER_EDGE", CYLINDER_EDGE},
    {"CONE", CONE},
    {"CONE_EDGE", CONE_EDGE},
    {"CONIC", CONIC},
    {"CONIC_EDGE", CONIC_EDGE},
    {"ENAGON", ENAGON},
    {"ENAGON_EDGE", ENAGON_EDGE},
    {"PYRAMID", PYRAMID},
    {"PYRAMID_EDGE", PYRAMID_EDGE},
};

CEmitDef::CEmitDef()
{
    m_OffsetMatrix.Identity();
    Clear();
}

// Not a full reset: TIME_EACH_RANDOM, SHAPE_SIZE, the offset vectors with their matrix and the
// emitted name's hashes keep their values. CHANCE_TO_EMIT and POINTS_ON_SHAPE become 1 here but 0
// in Default.
void CEmitDef::Clear()
{
    m_Flags         = FLAG_SHAPE_ALIGN | FLAG_RANDOM_SPREAD;
    m_NameHash      = "";
    MAX_PARTICLES   = 0;
    MAX_LIVING      = 0;
    MIN_DIST_TO_CAM = 0.0f;
    MAX_DIST_TO_CAM = -1.0f;
    SHAPE           = POINT;
    POINTS_ON_SHAPE = 1;
    DELAY_FIRST     = 0.0f;
    TIME_EACH       = 0.0f;
    m_pEmitEffect   = nullptr;
    CHANCE_TO_KILL  = 0.0f;
    CHANCE_TO_EMIT  = 1.0f;
    RANDOM_ANGLE    = 0.0f;
}

void CEmitDef::Default()
{
    MAX_PARTICLES         = 0;
    SHAPE                 = POINT;
    TIME_EACH             = 0.0f;
    DELAY_FIRST           = 0.0f;
    TIME_EACH_RANDOM      = 0.0f;
    SHAPE_SIZE            = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    RANDOM_ANGLE          = 0.0f;
    EMIT_OFFSET_SCALE     = vector3(1.0f, 1.0f, 1.0f);
    EMIT_OFFSET_ROTATE    = radian3(0.0f, 0.0f, 0.0f);
    EMIT_OFFSET_TRANSLATE = vector3(0.0f, 0.0f, 0.0f);
    CHANCE_TO_KILL        = 0.0f;
    CHANCE_TO_EMIT        = 0.0f;
    MIN_DIST_TO_CAM       = 0.0f;
    MAX_DIST_TO_CAM       = -1.0f;
    MAX_LIVING            = 0;
    POINTS_ON_SHAPE       = 0;
    // The two masks together settle all six flags, so nothing is left over from an earlier use of
    // the object. A new flag must be added to one of them.
    m_Flags &= ~(FLAG_SHAPE_ALIGN | FLAG_TIME_RANDOM_EACH | FLAG_EMIT_OFFSET_USE | FLAG_EMIT_OUTSIDE_VIEW);
    m_Flags |= FLAG_RANDOM_SPREAD | FLAG_EMIT_PARTICLE;
}

void CEmitDef::StreamlineData()
{
    // Zero counts as missing, just like the -1 that Clear and Default set; a positive value is
    // kept as it is.
    if (MAX_DIST_TO_CAM > 0.0f)
        return;
    const float d   = ParticleGameServices::DefaultMaximumDrawDistance();
    // The margin is applied before squaring: a draw distance of 100 gives 110 * 110 = 12100.
    MAX_DIST_TO_CAM = (1.1f * d) * (1.1f * d);
}

int CEmitDef::GetShapeType(const char* name)
{
    if (name)
        for (const CShapeName& row : shapeList)
            if (std::strcmp(row.name, name) == 0)
                return row.id;
    // Null and unknown names end up here, so POINT has to stay the first row of shapeList.
    return shapeList[0].id;
}

int CEmitDef::FindToken(const char* name) { return TranslateToken(name, ::EmitDefTokens, EMITDEF_TOKEN_COUNT); }

// "$/spark.x" is hashed as "spark" and as "spark_simpleadd". Null is treated as an empty name.
void CEmitDef::SetEmitName(const char* fileName)
{
    std::string name(fileName ? fileName : "");
    const auto  dot = name.rfind('.');
    // Only the last dot counts: "a.b.c" becomes "a.b".
    if (dot != std::string::npos)
        name.erase(dot);
    // The size test covers a name that is just "$", which has no separator to remove.
    if (!name.empty() && name[0] == '$')
        name.erase(0, name.size() >= 2 ? 2 : 1);
    // This hash has to be taken before the suffix is appended to the same string.
    m_EmitNameHash = name.c_str();
    name += "_simpleadd";
    m_SimpleEffectNameHash = name.c_str();
}

void CEmitDef::ResolveEmitEffect(CEffectSys& effects)
{
    m_pEmitEffect = effects.FindEffect(Flag(FLAG_EMIT_PARTICLE) ? m_SimpleEffectNameHash : m_EmitNameHash);
}
