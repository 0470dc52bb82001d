#include "particles/PartDef.h"

#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"

namespace
{
struct CFlagKeyword
{
    const char* name;
    u32         flag;
};
const CFlagKeyword s_FlagKeywords[] = {
    {"POSITION_RELATIVE", CPartDef::FLAG_POSITION_RELATIVE},
    {"DIE_WITH_PARENT", CPartDef::FLAG_DIE_WITH_PARENT},
    {"USE_LEVEL_GRAVITY", CPartDef::FLAG_USE_LEVEL_GRAVITY},
    {"TEXTURE_SYNCH", CPartDef::FLAG_TEXTURE_SYNCH},
    {"FADE_WITH_PARENT", CPartDef::FLAG_FADE_WITH_PARENT},
    {"SIMPLE_PARTICLE", CPartDef::FLAG_SIMPLE_PARTICLE},
    {"FACE_AWAY_FROM_PARENT", CPartDef::FLAG_FACE_AWAY_FROM_PARENT},
};
} // namespace

bool CPartDef::ParseKeyword(CTextFileParser& parser)
{
    const char* name = parser.Name();
    for (const CFlagKeyword& k : s_FlagKeywords)
        if (x_stricmp(name, k.name) == 0)
        {
            int on = 0;
            if (!parser.Get(&on) && !parser.GetNext(&on))
                return false;
            m_Flags = on ? (m_Flags | k.flag) : (m_Flags & ~k.flag);
            return true;
        }
    struct CFloatKeyword
    {
        const char* name;
        f32*        field;
    };
    const CFloatKeyword floats[] = {
        {"LIFESPAN", &LIFESPAN},
        {"GRAVITY_RATIO", &GRAVITY_RATIO},
        {"TEXTURE_SCALE", &TEXTURE_SCALE},
        {"SCALE_TO", &SCALE_TO},
        {"FADEOUT_TIME", &FADEOUT_TIME},
        {"FADEIN_TIME", &FADEIN_TIME},
        {"COLLISION_RADIUS", &COLLISION_RADIUS},
        {"VISIBLE_NEAR", &VISIBLE_NEAR},
        {"VISIBLE_FAR", &VISIBLE_FAR},
    };
    for (const CFloatKeyword& k : floats)
        if (x_stricmp(name, k.name) == 0)
            return parser.Get(k.field) || parser.GetNext(k.field);
    if (x_stricmp(name, "PRIORITY") == 0)
        return parser.Get(&PRIORITY) || parser.GetNext(&PRIORITY);
    if (x_stricmp(name, "VELOCITY") == 0)
        return parser.GetNext(&VELOCITY);
    if (x_stricmp(name, "RAND_VELOCITY") == 0)
        return parser.GetNext(&RAND_VELOCITY);
    if (x_stricmp(name, "COLOR1") == 0)
        return parser.GetNext(&COLOR1);
    return false;
}

void CPartDef::ConsiderPossibleOldestParticle(CParticle*, float age)
{
    if (age > m_DebugOldestAge)
        m_DebugOldestAge = age;
}
