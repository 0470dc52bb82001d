#include "particles/PartDef.h"

#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"

const char* const CPartDef::m_PlayList[11]    = {"LOOP",  "LOOP_RAND",  "ONCE",     "ONCE_RAND",
                                                 "TOEND", "TOEND_RAND", "PINGPONG", "PINGPONG_RAND",
                                                 "RAND",  "LIFE",       "LIFE_RAND"};
const char* const CPartDef::m_TexAlignList[9] = {"TOPLEFT",  "TOPMID",     "TOPRIGHT",  "MIDLEFT",    "CENTER",
                                                 "MIDRIGHT", "BOTTOMLEFT", "BOTTOMMID", "BOTTOMRIGHT"};
const char* const CPartDef::m_TexBlendList[6] = {"NORMAL", "ADD", "SUBTRACT", "DISTORT", "MULTIPLY", "SATURATEX2"};

namespace
{
template <int N> constexpr std::array<CPartDef::SUVCoords, N * N> MakeAtlas()
{
    std::array<CPartDef::SUVCoords, N * N> cells{};
    for (int i = 0; i < N * N; ++i)
        cells[(size_t)i] = {(float)(i % N) / (float)N, (float)(i / N) / (float)N, 1.0f / (float)N};
    return cells;
}
} // namespace

const std::array<CPartDef::SUVCoords, 1>   CPartDef::UVCoords1   = MakeAtlas<1>();
const std::array<CPartDef::SUVCoords, 4>   CPartDef::UVCoords4   = MakeAtlas<2>();
const std::array<CPartDef::SUVCoords, 16>  CPartDef::UVCoords16  = MakeAtlas<4>();
const std::array<CPartDef::SUVCoords, 64>  CPartDef::UVCoords64  = MakeAtlas<8>();
const std::array<CPartDef::SUVCoords, 256> CPartDef::UVCoords256 = MakeAtlas<16>();

void CPartDef::SetFramesPerTexture(int frames)
{
    switch (frames)
    {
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

int CPartDef::FindListId(const char* const* list, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (x_strcmp(list[i], name) == 0)
            return i;
    return 0;
}

namespace
{
// A list keyword: its text in plain files, its id in compiled ones.
bool GetListId(CTextFileParser& parser, const char* const* list, int count, s32* out)
{
    x_std::string text;
    if (parser.Get(&text) && !text.empty() && !(text[0] >= '0' && text[0] <= '9') && text[0] != '-')
    {
        *out = CPartDef::FindListId(list, count, text.c_str());
        return true;
    }
    return parser.Get(out) || parser.GetNext(out);
}

// A size keyword: one number for all three components, or three.
bool GetSize(CTextFileParser& parser, vector3* out)
{
    float v = 0.0f;
    if (parser.Get(&v))
    {
        *out = vector3(v, v, v);
        return true;
    }
    return parser.GetNext(out);
}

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
        {"MASS", &MASS},
        {"TEXTURE_FRAMERATE", &TEXTURE_FRAMERATE},
        {"SCALE_NEAR", &SCALE_NEAR},
        {"SCALE_FAR", &SCALE_FAR},
        {"SCALE_NEAR_DIST", &SCALE_NEAR_DIST},
        {"SCALE_FAR_DIST", &SCALE_FAR_DIST},
        {"FADEOUT_TIME", &FADEOUT_TIME},
        {"FADEIN_TIME", &FADEIN_TIME},
        {"COLLISION_RADIUS", &COLLISION_RADIUS},
        {"VISIBLE_NEAR", &VISIBLE_NEAR},
        {"VISIBLE_FAR", &VISIBLE_FAR},
    };
    for (const CFloatKeyword& k : floats)
        if (x_stricmp(name, k.name) == 0)
            return parser.Get(k.field) || parser.GetNext(k.field);
    struct CIntKeyword
    {
        const char* name;
        s32*        field;
    };
    const CIntKeyword ints[] = {
        {"PRIORITY", &PRIORITY},
        {"FIRST_FRAME", &FIRST_FRAME},
        {"ANIM_FRAME_COUNT", &ANIM_FRAME_COUNT},
    };
    for (const CIntKeyword& k : ints)
        if (x_stricmp(name, k.name) == 0)
            return parser.Get(k.field) || parser.GetNext(k.field);
    struct CVectorKeyword
    {
        const char* name;
        vector3*    field;
    };
    const CVectorKeyword vectors[] = {
        {"INIT_ROTATION", &INIT_ROTATION},           {"RAND_INIT_ROTATION", &RAND_INIT_ROTATION},
        {"ROTATIONAL_VEL", &ROTATIONAL_VEL},         {"RAND_ROTATIONAL_VEL", &RAND_ROTATIONAL_VEL},
        {"TEXTURE_SCALE", &TEXTURE_SCALE},           {"SCALE_TO", &SCALE_TO},
        {"TEXTURE_RAND_SCALE", &TEXTURE_RAND_SCALE},
    };
    for (const CVectorKeyword& k : vectors)
        if (x_stricmp(name, k.name) == 0)
            return GetSize(parser, k.field);
    if (x_stricmp(name, "TEXTURE_PLAYBACK") == 0)
        return GetListId(parser, m_PlayList, 11, &TEXTURE_PLAYBACK);
    if (x_stricmp(name, "TEXTURE_PLACEMENT") == 0)
        return GetListId(parser, m_TexAlignList, 9, &TEXTURE_PLACEMENT);
    if (x_stricmp(name, "BLEND_MODE") == 0)
        return GetListId(parser, m_TexBlendList, 6, &BLEND_MODE);
    if (x_stricmp(name, "FORMULA_A") == 0)
        return parser.Get(&FORMULA_A);
    if (x_stricmp(name, "TEXTURE_NAME") == 0)
        return parser.Get(&TEXTURE_NAME);
    if (x_stricmp(name, "ANIM_FRAMES_PER_TEXTURE") == 0)
    {
        int frames = 0;
        if (!parser.Get(&frames) && !parser.GetNext(&frames))
            return false;
        SetFramesPerTexture(frames);
        return true;
    }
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
