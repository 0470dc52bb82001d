// A particle definition: how one particle looks, moves and lives. The
// registry owns the definitions and keys them by the hash of their short
// name.
#pragma once

#include "base/x_bitmap.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/ResourceManager.h"
#include "data/text/StringHash.h"

#include <array>

class CGeometry;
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
        FLAG_INVISIBLE             = 0x20,
        FLAG_IS_3D                 = 0x200,
        FLAG_TEXTURES_MISSING      = 0x1000000,
    };

    // Texture playback (m_PlayList), placement (m_TexAlignList) and blend
    // (m_TexBlendList) ids, in the files' keyword order.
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
    // One atlas cell in texture coordinates: left, top and edge length.
    struct SUVCoords
    {
        f32 u, v, size;
    };
    static const char* const m_PlayList[11];
    static const char* const m_TexAlignList[9];
    static const char* const m_TexBlendList[6];
    // The atlas tables of 1, 2, 4, 8 and 16 cells per side, row by row from
    // the top left.
    static const std::array<SUVCoords, 1>   UVCoords1;
    static const std::array<SUVCoords, 4>   UVCoords4;
    static const std::array<SUVCoords, 16>  UVCoords16;
    static const std::array<SUVCoords, 64>  UVCoords64;
    static const std::array<SUVCoords, 256> UVCoords256;

    CPartDef() {}
    explicit CPartDef(const char* name) : m_Name(name), m_NameHash(name) {}
    ~CPartDef() {}
    CPartDef(const CPartDef&)            = delete;
    CPartDef& operator=(const CPartDef&) = delete;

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
    // 1, 4, 16, 64 or 256 cells: the atlas table; any other count leaves it.
    void SetFramesPerTexture(int framesPerTexture);
    // The id of a keyword in a list, exact case; the first row's 0 for none.
    static int FindListId(const char* const* list, int count, const char* name);
    // The atlas texture, or null when it has none or it is not loaded.
    x_bitmap* Texture() const { return m_Texture.LookUp(); }

    x_std::string             m_Name;
    CStringHash               m_NameHash;
    u32                       m_Flags  = 0;
    s32                       PRIORITY = 0;
    f32                       LIFESPAN = 1.0f;
    vector3                   VELOCITY{0.0f, 0.0f, 0.0f};
    vector3                   RAND_VELOCITY{0.0f, 0.0f, 0.0f};
    f32                       GRAVITY_RATIO = 0.0f;
    f32                       MASS          = 1.0f;
    vector3                   INIT_ROTATION{0.0f, 0.0f, 0.0f};
    vector3                   RAND_INIT_ROTATION{0.0f, 0.0f, 0.0f};
    vector3                   ROTATIONAL_VEL{0.0f, 0.0f, 0.0f};
    vector3                   RAND_ROTATIONAL_VEL{0.0f, 0.0f, 0.0f};
    vector3                   TEXTURE_SCALE{1.0f, 1.0f, 1.0f};
    vector3                   SCALE_TO{-1.0f, -1.0f, -1.0f}; // -1: not given
    vector3                   TEXTURE_RAND_SCALE{0.0f, 0.0f, 0.0f};
    f32                       TEXTURE_FRAMERATE = 1.0f;
    s32                       FIRST_FRAME       = 0;
    s32                       ANIM_FRAME_COUNT  = 1;
    s32                       TEXTURE_PLAYBACK  = LOOP;
    s32                       TEXTURE_PLACEMENT = CENTER;
    s32                       BLEND_MODE        = ADD;
    f32                       SCALE_NEAR        = 1.0f;
    f32                       SCALE_FAR         = 1.0f;
    f32                       SCALE_NEAR_DIST   = 0.0f;
    f32                       SCALE_FAR_DIST    = 0.0f;
    x_std::string             FORMULA_A;
    x_std::string             TEXTURE_NAME; // the atlas texture's data file name
    f32                       FADEOUT_TIME = 0.0f;
    f32                       FADEIN_TIME  = 0.0f;
    vector4                   COLOR1{1.0f, 1.0f, 1.0f, 1.0f};
    f32                       COLLISION_RADIUS = 0.0f;
    f32                       VISIBLE_NEAR     = 0.0f;  // squared
    f32                       VISIBLE_FAR      = -1.0f; // squared; -1 for no limit
    const SUVCoords*          m_UVCoords       = UVCoords1.data();
    s32                       m_FramesPerRow   = 1; // the atlas grid's cells per side
    TResourceHandle<x_bitmap> m_Texture;
    s32                       m_LiveCount      = 0;
    s32                       m_DebugLiveCount = 0;
    f32                       m_DebugOldestAge = 0.0f;
    // The loader's: the texture set (a 3D particle's mesh file), the swoosh
    // it draws, its first texture in the loader's list and its mesh.
    x_std::string m_TextureSet = "data\\textures\\particle\\num.tga";
    x_std::string m_SwooshName;
    s32           m_FirstTextureIndex = 0;
    CGeometry*    m_Mesh              = nullptr;
};
