#include "lib/ParticleCompiler.h"

#include "lib/PropCompiler.h"
#include "particles/PartDef.h"
#include "particles/defs/ParticleSaveLoad.h"
#include "particles/emit/EmitDef.h"

#include <cctype>
#include <string>

bool PARTICLE_KindOf(const std::string& file, ParticleFileKind& kind)
{
    const size_t dot = file.rfind('.');
    std::string  ext = dot == std::string::npos ? "" : file.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    if (ext == "parx")
        kind = ParticleFileKind::PARTICLE;
    else if (ext == "emi")
        kind = ParticleFileKind::EMITTER;
    else if (ext == "eff")
        kind = ParticleFileKind::EFFECT;
    else
        return false;
    return true;
}

namespace
{
// The number of an enumerated keyword's value text, through the engine's
// lookups; -1 for a keyword that is not enumerated.
int EnumeratedValue(ParticleFileKind kind, int id, const std::string& value)
{
    const char* v = value.c_str();
    if (kind == ParticleFileKind::EMITTER)
        return id == CEmitDef::TOKEN_SHAPE ? CEmitDef::GetShapeType(v) : -1;
    if (kind != ParticleFileKind::PARTICLE)
        return -1;
    switch (id)
    {
    case 20:
        return CPartDef::GetAlignType(v);
    case 22:
        return CPartDef::GetPlayType(v);
    case 27:
        return CPartDef::GetTexAlignType(v);
    case 28:
        return CPartDef::GetTexBlendType(v);
    case 63:
        return CPartDef::GetColorPickType(v);
    case 64:
        return CPartDef::GetColorRampType(v);
    case 65:
        return CPartDef::GetPulsePlayType(v);
    case 71:
        return CPartDef::GetDrawOrderType(v);
    default:
        return -1;
    }
}
} // namespace

bool PARTICLE_Compile(const std::string& text, ParticleFileKind kind, std::vector<unsigned char>& out,
                      std::string& error)
{
    s_TOKEN_DEF* table = PartDefTokens;
    int          count = PARTDEF_TOKEN_COUNT;
    if (kind == ParticleFileKind::EMITTER)
    {
        table = EmitDefTokens;
        count = EMITDEF_TOKEN_COUNT;
    }
    else if (kind == ParticleFileKind::EFFECT)
    {
        table = EffectTokens;
        count = EFFECT_TOKEN_COUNT;
    }
    auto rename = [&](PROP_Entry& e)
    {
        const int id = TranslateToken(e.name.c_str(), table, count);
        // Link blocks and unknown keywords keep their names and their insides.
        if (id < 0)
            return false;
        e.name           = std::to_string(id);
        const int number = EnumeratedValue(kind, id, e.text);
        if (number >= 0)
        {
            e.makeInt  = true;
            e.intValue = number;
        }
        return true;
    };
    return PROP_Compile(text, "par", out, error, rename);
}
