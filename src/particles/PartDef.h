// A particle definition: how one particle looks, moves and lives. The
// registry owns the definitions and keys them by the hash of their short
// name.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"

class CParticle;
class CTextFileParser;

class CPartDef
{
public:
    enum : u32
    {
        FLAG_POSITION_RELATIVE     = 1u << 0,
        FLAG_DIE_WITH_PARENT       = 1u << 2,
        FLAG_USE_LEVEL_GRAVITY     = 1u << 3,
        FLAG_TEXTURE_SYNCH         = 1u << 7,
        FLAG_FADE_WITH_PARENT      = 1u << 12,
        FLAG_SIMPLE_PARTICLE       = 1u << 14,
        FLAG_FACE_AWAY_FROM_PARENT = 1u << 23,
    };

    CPartDef() {}
    explicit CPartDef(const char* name) : m_Name(name), m_NameHash(name) {}
    ~CPartDef() {}

    // Reads one keyword of a particle-definition file at the parser's
    // current record; false for a keyword it does not know.
    bool ParseKeyword(CTextFileParser& parser);
    // Statistics: the oldest live particle of this definition.
    void ConsiderPossibleOldestParticle(CParticle* particle, float age);
    void ClearDebugProfileVariables()
    {
        m_DebugLiveCount = 0;
        m_DebugOldestAge = 0.0f;
    }
    bool Flag(u32 flag) const { return (m_Flags & flag) != 0; }

    x_std::string m_Name;
    CStringHash   m_NameHash;
    u32           m_Flags  = 0;
    s32           PRIORITY = 0;
    f32           LIFESPAN = 1.0f;
    vector3       VELOCITY{0.0f, 0.0f, 0.0f};
    vector3       RAND_VELOCITY{0.0f, 0.0f, 0.0f};
    f32           GRAVITY_RATIO = 0.0f;
    f32           TEXTURE_SCALE = 1.0f;
    f32           SCALE_TO      = 1.0f;
    f32           FADEOUT_TIME  = 0.0f;
    f32           FADEIN_TIME   = 0.0f;
    vector4       COLOR1{1.0f, 1.0f, 1.0f, 1.0f};
    f32           COLLISION_RADIUS = 0.0f;
    f32           VISIBLE_NEAR     = 0.0f;  // squared
    f32           VISIBLE_FAR      = -1.0f; // squared; -1 for no limit
    s32           m_LiveCount      = 0;
    s32           m_DebugLiveCount = 0;
    f32           m_DebugOldestAge = 0.0f;
};
