/*
 * Turns plain particle, emitter and effect text into compiled bytes and packs a set of such files
 * into one tree archive. PARTICLE_BuildPack drives the work: an entry that lacks the compiled
 * prefix gets its kind from its extension, goes through PARTICLE_Compile and has its data
 * replaced, and the whole set then goes to TOOLS_BuildTree. PARTICLE_Compile picks the keyword
 * table for the kind and leaves the parsing to PROP_Compile, which calls back for entries so that
 * names and enumerated values can be swapped for numbers.
 */
#include "lib/ParticleCompiler.h"

#include "base/x_strfuncs.h"
#include "lib/PropCompiler.h"
#include "particles/PartDef.h"
#include "particles/defs/ParticleSaveLoad.h"
#include "particles/emit/EmitDef.h"

#include <cctype>
#include <string>

bool PARTICLE_KindOf(const std::string& file, ParticleFileKind& kind)
{
    // Only the text after the last dot counts, so "a.b.EMI" is an emitter. A name without a dot
    // gets an empty extension and is refused, with kind left unset.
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
    // These ids are what TranslateToken returns for PartDefTokens, so the cases must be kept in
    // step with that table.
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
    s_TOKEN_DEF* table      = PartDefTokens;
    int          count      = PARTDEF_TOKEN_COUNT;
    const char*  headers[2] = {"PARTDEF", "pd"};
    if (kind == ParticleFileKind::EMITTER)
    {
        table      = EmitDefTokens;
        count      = EMITDEF_TOKEN_COUNT;
        headers[0] = "EMITDEF";
        headers[1] = "ed";
    }
    else if (kind == ParticleFileKind::EFFECT)
    {
        table      = EffectTokens;
        count      = EFFECT_TOKEN_COUNT;
        headers[0] = "EFFECT";
        headers[1] = "fx";
    }
    // Captured by reference, so the header exemption covers just the first entry of a call; the
    // same name further on is looked up like any other.
    bool first  = true;
    auto rename = [&](PROP_Entry& e)
    {
        // The header keeps its name: the loader checks it by name in both
        // forms.
        const bool header =
            first && (x_stricmp(e.name.c_str(), headers[0]) == 0 || x_stricmp(e.name.c_str(), headers[1]) == 0);
        first = false;
        if (header)
            return true;
        const int id = TranslateToken(e.name.c_str(), table, count);
        // Link blocks and unknown keywords keep their names and their insides.
        if (id < 0)
            return false;
        e.name           = std::to_string(id);
        const int number = EnumeratedValue(kind, id, e.text);
        // An id of 20 gives the name "20" and the number from GetAlignType. A negative result
        // leaves the value as text.
        if (number >= 0)
        {
            e.makeInt  = true;
            e.intValue = number;
        }
        return true;
    };
    return PROP_Compile(text, "par", out, error, rename);
}

bool PARTICLE_IsCompiled(const std::vector<u8>& bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0x01 && bytes[1] == 'p' && bytes[2] == 'a' && bytes[3] == 'r';
}

bool PARTICLE_BuildPack(std::vector<TOOLS_TreeEntry> entries, std::vector<u8>& out, std::string& error)
{
    for (TOOLS_TreeEntry& e : entries)
    {
        if (PARTICLE_IsCompiled(e.data))
            continue;
        ParticleFileKind kind;
        if (!PARTICLE_KindOf(e.name, kind))
        {
            error = e.name + ": not an emitter, effect or particle file";
            return false;
        }
        std::vector<unsigned char> compiled;
        if (!PARTICLE_Compile(std::string(e.data.begin(), e.data.end()), kind, compiled, error))
        {
            error = e.name + ": " + error;
            return false;
        }
        // entries is a by-value copy, so the caller's list keeps its plain text.
        e.data.assign(compiled.begin(), compiled.end());
    }
    return TOOLS_BuildTree(entries, out, error);
}
