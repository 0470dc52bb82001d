// The shared description of an emitter: what it emits, how often and how
// many, from which shape and within which camera distances. The loader fills
// one from an emitter file and the effect registry keeps it by value; live
// emitters point at the registry's copy.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"

class CEffect;
class CEffectSys;

// The rotation of the angles with rows 0 to 2 scaled by the scale's x, y
// and z, and the translation in row 3.
void particle_SetupSRT(matrix4& m, const vector3& scale, const radian3& rotation, const vector3& translation);

class CEmitDef
{
public:
    // The emitter file's keywords with the ids compiled files use for them.
    enum Token
    {
        TOKEN_EMITDEF               = 0,
        TOKEN_VERSION               = 1,
        TOKEN_MAX_PARTICLES         = 2,
        TOKEN_SHAPE                 = 3,
        TOKEN_SHAPE_ALIGN           = 4,
        TOKEN_RANDOM_SPREAD         = 5,
        TOKEN_TIME_EACH             = 6,
        TOKEN_DELAY_FIRST           = 7,
        TOKEN_TIME_EACH_RANDOM      = 8,
        TOKEN_TIME_RANDOM_EACH      = 9,
        TOKEN_SHAPE_SIZE            = 10,
        TOKEN_RANDOM_ANGLE          = 11,
        TOKEN_EMIT_OFFSET_USE       = 12,
        TOKEN_EMIT_OFFSET_SCALE     = 13,
        TOKEN_EMIT_OFFSET_ROTATE    = 14,
        TOKEN_EMIT_OFFSET_TRANSLATE = 15,
        TOKEN_CHANCE_TO_KILL        = 16,
        TOKEN_CHANCE_TO_EMIT        = 17,
        TOKEN_EMIT_PARTICLE         = 18,
        TOKEN_EMIT_EFFECT           = 19,
        TOKEN_MIN_DIST_TO_CAM       = 20,
        TOKEN_MAX_DIST_TO_CAM       = 21,
        TOKEN_MAX_LIVING            = 22,
        TOKEN_POINTS_ON_SHAPE       = 23,
        TOKEN_EMIT_OUTSIDE_VIEW     = 24,
        TOKEN_COUNT                 = 25,
    };
    enum Shape
    {
        POINT,
        LINE,
        RECT,
        RECT_EDGE,
        TRI,
        TRI_EDGE,
        TRI_CENTER,
        CIRCLE,
        SPHERE,
        SPHERE_EDGE,
        BOX,
        BOX_EDGE,
        CYLINDER,
        CYLINDER_EDGE,
        CONE,
        CONE_EDGE,
        CONIC,
        CONIC_EDGE,
        ENAGON,
        ENAGON_EDGE,
        PYRAMID,
        PYRAMID_EDGE,
        SHAPE_COUNT,
    };
    enum : u32
    {
        FLAG_TIME_RANDOM_EACH  = 1u << 0,
        FLAG_EMIT_PARTICLE     = 1u << 1,
        FLAG_SHAPE_ALIGN       = 1u << 2,
        FLAG_RANDOM_SPREAD     = 1u << 3,
        FLAG_EMIT_OFFSET_USE   = 1u << 4,
        FLAG_EMIT_OUTSIDE_VIEW = 1u << 5,
    };
    struct CKeyword
    {
        const char* name;
        int         id;
    };
    struct CShapeName
    {
        const char* name;
        int         id;
    };
    // Sorted by text for the binary search.
    static const CKeyword   EmitDefTokens[TOKEN_COUNT];
    static const CShapeName shapeList[SHAPE_COUNT];

    CEmitDef();
    void Clear();
    // What the loader sets before it reads a file.
    void Default();
    // A missing upper camera distance becomes a little past the default
    // maximum draw distance (squared).
    void StreamlineData();
    // The shape id of an exact, case-sensitive name; 0 (POINT) for any other.
    static int GetShapeType(const char* name);
    // The keyword id of a keyword's text, -1 for none.
    static int FindToken(const char* name);
    // Sets the emitted name's hashes from a file name: the extension and a
    // leading "$" with its separator go.
    void SetEmitName(const char* fileName);
    // The emitter offset from the three offset vectors.
    void BuildOffsetMatrix()
    {
        particle_SetupSRT(m_OffsetMatrix, EMIT_OFFSET_SCALE, EMIT_OFFSET_ROTATE, EMIT_OFFSET_TRANSLATE);
    }

    // Looks the emitted effect up (the "_simpleadd" wrapper of an emitted
    // particle definition); null is looked up again next time.
    void ResolveEmitEffect(CEffectSys& effects);

    bool Flag(u32 flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }

    x_std::string m_Name;
    CStringHash   m_NameHash;
    s32           SHAPE               = 0;
    u32           m_Flags             = 0;
    s32           MAX_PARTICLES       = 0;
    s32           MAX_LIVING          = 0;
    f32           MIN_DIST_TO_CAM     = 0.0f;
    f32           MAX_DIST_TO_CAM     = -1.0f;
    f32           DELAY_FIRST         = 0.0f;
    f32           TIME_EACH           = 0.0f;
    f32           TIME_EACH_RANDOM    = 0.0f;
    s32           m_DebugEmitterCount = 0;
    f32           CHANCE_TO_KILL      = 0.0f;
    f32           CHANCE_TO_EMIT      = 1.0f;
    CStringHash   m_EmitNameHash;
    CStringHash   m_SimpleEffectNameHash;
    CEffect*      m_pEmitEffect = nullptr; // not owned; resolved at the first spawn
    vector4       SHAPE_SIZE{0.0f, 0.0f, 0.0f, 0.0f};
    vector3       EMIT_OFFSET_SCALE{1.0f, 1.0f, 1.0f};
    radian3       EMIT_OFFSET_ROTATE{0.0f, 0.0f, 0.0f};
    vector3       EMIT_OFFSET_TRANSLATE{0.0f, 0.0f, 0.0f};
    matrix4       m_OffsetMatrix;
    s32           POINTS_ON_SHAPE = 1;
    f32           RANDOM_ANGLE    = 0.0f;
};
