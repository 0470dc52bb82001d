// Particle, emitter and effect definition files: their keyword tables, the
// value readers and the walk over one definition's entries. A file is a
// header entry followed by keyword entries; plain files name the keywords,
// compiled ones give their ids in decimal.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"

class CEffect;
class CEffectItem;
class CEffectSys;
class CEmitDef;
class CLoadParticle;
class CPartDef;
class CTextFileParser;

#define PARTDEF_EXT ".parx"
#define EMITDEF_EXT ".emi"
#define EFFECT_EXT ".eff"

// One keyword row; the tables are sorted by keyword in byte order.
struct s_TOKEN_DEF
{
    int         id;
    const char* keyword;
};

enum
{
    PARTDEF_TOKEN_COUNT = 98,
    EMITDEF_TOKEN_COUNT = 25,
    EFFECT_TOKEN_COUNT  = 9,
};
extern s_TOKEN_DEF PartDefTokens[PARTDEF_TOKEN_COUNT];
extern s_TOKEN_DEF EmitDefTokens[EMITDEF_TOKEN_COUNT];
extern s_TOKEN_DEF EffectTokens[EFFECT_TOKEN_COUNT];

// The id of a keyword (exact case), or -1.
int TranslateToken(const char* name, s_TOKEN_DEF* table, int count);

// What a value reader stores for a value the entry does not give.
constexpr int   PARTICLE_NOT_GIVEN  = -999999;
constexpr float PARTICLE_NOT_GIVENF = -999999.0f;

// Readers of the current entry's value.
int   GetInt(CTextFileParser& parser);
float GetFloat(CTextFileParser& parser);
// Below min becomes min; above max becomes max unless max equals min.
float   GetFloatRange(CTextFileParser& parser, float min, float max);
vector3 GetV3(CTextFileParser& parser);
vector4 GetV4(CTextFileParser& parser);
// Red, green, blue and alpha, each its low 8 bits.
color GetColor(CTextFileParser& parser);

class CParticleSaveLoad
{
public:
    CParticleSaveLoad() {}

    // Each reads every remaining entry of the file into the record.
    int LoadPartDef(CPartDef& def, CTextFileParser& parser);
    int LoadEmitDef(CEmitDef& def, CTextFileParser& parser);
    int LoadEffect(CEffect& effect, CTextFileParser& parser);
    // One component: 0 when it names a definition that cannot be had.
    int LoadEffectComponent(CEffectItem& item, CTextFileParser& parser, float version);

    int ProcessPartDefToken(CPartDef& def, CTextFileParser& parser, float& version);
    int ProcessEmitDefToken(CEmitDef& def, CTextFileParser& parser, float& version);
    int ProcessEffectToken(CEffect& effect, CTextFileParser& parser, float& version);
    int ProcessEffectComponentToken(CEffectItem& item, CTextFileParser& parser, float version);

    CLoadParticle* m_pLoader = nullptr;
    // The child the last emitter definition named, and its value as written.
    x_std::string m_EmitName;
    x_std::string m_EmitFile;
    CEffectSys*   m_pEffectSys = nullptr;

private:
    // The keyword's id of the current entry in the table, or -1.
    static int  TokenOf(CTextFileParser& parser, s_TOKEN_DEF* table, int count);
    static void Report(CTextFileParser& parser);
    void        LoadLinkData(CPartDef& def, int count, CTextFileParser& parser);
    // Set when a handler has already moved on to the entry after its own.
    bool m_NextRead = false;
};
