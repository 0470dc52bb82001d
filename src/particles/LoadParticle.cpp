#include "particles/LoadParticle.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "data/TreeFile.h"
#include "data/resources/TextureResourceManager.h"
#include "game/GameServices.h"
#include "particles/PartDef.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Loading a definition can load what it names; files naming each other in a
// loop stop here.
const int kMaxNesting = 8;
int       s_Nesting   = 0;

struct CNesting
{
    CNesting() { ++s_Nesting; }
    ~CNesting() { --s_Nesting; }
    CNesting(const CNesting&)            = delete;
    CNesting& operator=(const CNesting&) = delete;
};

} // namespace

CLoadParticle::CLoadParticle(const char* pathPrefix, CSwooshManager* swooshes, CLevel* level)
    : m_PathPrefix(pathPrefix ? pathPrefix : ""), m_pSwooshManager(swooshes), m_pLevel(level)
{
}

x_std::string CLoadParticle::ShortName(const char* value)
{
    std::string name(value ? value : "");
    const auto  dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (!name.empty() && name[0] == '$')
        name.erase(0, name.size() >= 2 ? 2 : 1);
    return x_std::string(name.c_str());
}

x_std::string CLoadParticle::FilePath(const char* value) { return x_std::string(GameServices::DataFileName(value)); }

int CLoadParticle::TokenId(const CTextFileParser& parser, int (*find)(const char*), int count)
{
    const char* name = parser.Name();
    const int   id   = find(name);
    if (id >= 0 || !parser.IsCompiled() || !name || !*name)
        return id;
    int n = 0;
    for (const char* p = name; *p; ++p)
    {
        if (*p < '0' || *p > '9' || n > count)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return n < count ? n : -1;
}

int CLoadParticle::FromFile(CEffectSys& system, Kind kind, const x_std::string& file, const x_std::string& name)
{
    std::vector<unsigned char> bytes;
    const int                  entry = m_pCurrentTree ? m_pCurrentTree->FindFileByName(file.c_str()) : -1;
    if (entry >= 0)
    {
        const unsigned char* data = (const unsigned char*)m_pCurrentTree->GetFileData(entry);
        bytes.assign(data, data + m_pCurrentTree->GetEntry(entry).m_Length);
    }
    else
    {
        unsigned int* h = _STDIO_Open(file.c_str(), "rb");
        if (!h)
            return 0;
        const int length = _STDIO_FileLength(h);
        bytes.resize(length > 0 ? (size_t)length : 0);
        const bool read = length > 0 && _STDIO_Read(h, bytes.data(), length) == length;
        _STDIO_Close(h);
        if (!read)
            return 0;
    }
    x_std::string n(name);
    auto          load = [&](CTextFileParser& parser)
    {
        switch (kind)
        {
        case PARTICLE:
            return LoadPartDef(system, parser, n);
        case EMITTER:
            return LoadEmitDef(system, parser, n);
        case EFFECT:
            return LoadEffect(system, parser, n);
        }
        return 0;
    };
    int result = 0;
    if (bytes.size() >= 4 && bytes[0] == 0x01 && std::memcmp(bytes.data() + 1, "par", 3) == 0)
    {
        CCompiledTextFileParser parser;
        if (parser.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, file.c_str()))
            result = load(parser);
    }
    else
    {
        CPlainTextFileParser parser(file.c_str());
        if (parser.Load((const char*)bytes.data(), (int)bytes.size()))
            result = load(parser);
    }
    if (result && kind == EFFECT)
    {
        // Callers ask for effects by their file name in the "$\" form.
        const char* path  = file.c_str();
        const char* colon = std::strchr(path, ':');
        if (colon)
            path = colon + 1;
        while (*path == '\\' || *path == '/')
            ++path;
        x_std::string quick(m_PathPrefix);
        quick += path;
        system.AddQuickSpawn(quick.c_str(), system.FindEffect(CStringHash(name.c_str())), nullptr);
    }
    return result;
}

int CLoadParticle::LoadPartDef(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return s.FindPartDef(n) ? 1 : FromFile(s, PARTICLE, f, n);
}
int CLoadParticle::LoadEmitDef(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return s.FindEmitDef(CStringHash(n.c_str())) ? 1 : FromFile(s, EMITTER, f, n);
}
int CLoadParticle::LoadEffect(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return s.FindEffect(CStringHash(n.c_str())) ? 1 : FromFile(s, EFFECT, f, n);
}

namespace
{
// Whether the current entry is the header of its kind, by either name.
bool IsHeader(const CTextFileParser& parser, const char* keyword, const char* shortName)
{
    const char* n = parser.Name() ? parser.Name() : "";
    return x_strcmp(n, keyword) == 0 || x_strcmp(n, shortName) == 0 || (parser.IsCompiled() && x_strcmp(n, "0") == 0);
}
} // namespace

int CLoadParticle::LoadPartDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    if (system.FindPartDef(name))
        return 1;
    // A definition holds at least one property.
    if (!parser.GetNext())
        return 0;
    CPartDef* def           = new CPartDef(name.c_str());
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    // A file without its header starts with a keyword.
    float version = 0.0f;
    if (!IsHeader(parser, "PARTDEF", "pd"))
        m_SaveLoad.ProcessPartDefToken(*def, parser, version);
    m_SaveLoad.LoadPartDef(*def, parser);
    // Stand-in until the particle loader's texture sets: a definition's atlas is the one image its TEXTURE_SET names,
    // loaded at once.
    if (def->m_TextureSet != CPartDef::default_TextureSet && !def->m_TextureSet.empty() && gTextureResourceManager)
    {
        // Stored images are read under their name followed by "x".
        const std::string file = std::string(GameServices::DataFileName(def->m_TextureSet.c_str())) + "x";
        def->m_Texture         = gTextureResourceManager->LoadResource(file.c_str());
    }
    // Stand-in until the particle loader's texture sets: a definition that gives no frame count shows one frame.
    if (def->m_AnimFrameCount == 0)
        def->m_AnimFrameCount = 1;
    def->StreamlineData();
    if (!system.AddPartDef(def))
        delete def;
    return 1;
}

int CLoadParticle::LoadEmitDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    const CStringHash hash(name.c_str());
    if (system.FindEmitDef(hash))
        return 1;
    if (!parser.GetNext())
        return 0;
    CEmitDef def;
    def.Default();
    def.m_Name              = name;
    def.m_NameHash          = hash;
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    m_SaveLoad.LoadEmitDef(def, parser);
    const x_std::string emitted = m_SaveLoad.m_EmitFile;
    system.AddEmitDef(def);
    CEmitDef* registered = system.FindEmitDef(hash);
    registered->StreamlineData();
    if (!emitted.empty())
    {
        if (registered->Flag(CEmitDef::FLAG_EMIT_PARTICLE))
        {
            if (CPartDef* particle = PartDefFor(system, emitted.c_str()))
            {
                x_std::string simple = ShortName(emitted.c_str());
                simple += "_simpleadd";
                system.AddSimpleEffect(simple, particle, nullptr, nullptr, nullptr, nullptr, nullptr);
            }
        }
        else
            EffectFor(system, emitted.c_str());
    }
    return 1;
}

int CLoadParticle::LoadEffect(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    const CStringHash hash(name.c_str());
    if (system.FindEffect(hash))
        return 1;
    if (!parser.GetNext())
        return 0;
    CEffect effect;
    effect.m_NameHash       = hash;
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    m_SaveLoad.LoadEffect(effect, parser);
    system.AddEffect(effect);
    return 1;
}

CPartDef* CLoadParticle::PartDefFor(CEffectSys& system, const char* value)
{
    x_std::string name = ShortName(value);
    if (CPartDef* found = system.FindPartDef(name))
        return found;
    if (s_Nesting >= kMaxNesting)
        return nullptr;
    CNesting      nesting;
    x_std::string file = FilePath(value);
    return LoadPartDef(system, file, name) ? system.FindPartDef(name) : nullptr;
}

CEmitDef* CLoadParticle::EmitDefFor(CEffectSys& system, const char* value)
{
    x_std::string     name = ShortName(value);
    const CStringHash hash(name.c_str());
    if (CEmitDef* found = system.FindEmitDef(hash))
        return found;
    if (s_Nesting >= kMaxNesting)
        return nullptr;
    CNesting      nesting;
    x_std::string file = FilePath(value);
    return LoadEmitDef(system, file, name) ? system.FindEmitDef(hash) : nullptr;
}

CEffect* CLoadParticle::EffectFor(CEffectSys& system, const char* value)
{
    x_std::string     name = ShortName(value);
    const CStringHash hash(name.c_str());
    if (CEffect* found = system.FindEffect(hash))
        return found;
    if (s_Nesting >= kMaxNesting)
        return nullptr;
    CNesting      nesting;
    x_std::string file = FilePath(value);
    return LoadEffect(system, file, name) ? system.FindEffect(hash) : nullptr;
}
