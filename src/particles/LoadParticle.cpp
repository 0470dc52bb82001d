/*
 * Turns a definition's name into a registered particle, emitter or effect definition. A request
 * goes by path to FromFile, which gets the bytes from the open archive or from disk, picks the
 * compiled or plain parser and hands it to the loader for that kind. Reading one definition can
 * re-enter the loader for the child it names, so every route checks the registry before reading,
 * and a nesting count bounds the depth. Particle definitions then get their textures or mesh,
 * cached by name hash and owned by the loader, which must therefore outlive the use of the slots
 * and pointers it hands out. The last part rewrites displacement images into grids of offsets.
 */
#include "particles/LoadParticle.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "data/TreeFile.h"
#include "data/resources/TextureResourceManager.h"
#include "particles/PartDef.h"
#include "particles/Swoosh.h"
#include "render/BaseMaterial.h"
#include "render/BaseTexture.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Loading a definition can load what it names; files naming each other in a
// loop stop here.
const int kMaxNesting = 8;
// One count for all loader objects, since a nested load may pass through several functions before
// it reaches the next check.
int       s_Nesting   = 0;

// Counts one level for as long as it lives, so each early return in the loaders gives its level
// back. Copying is deleted because a copy would lower the count without having raised it.
struct CNesting
{
    CNesting() { ++s_Nesting; }
    ~CNesting() { --s_Nesting; }
    CNesting(const CNesting&)            = delete;
    CNesting& operator=(const CNesting&) = delete;
};

} // namespace

// A null prefix becomes an empty one. The swoosh manager and the level are borrowed: the
// destructor leaves both alone.
CLoadParticle::CLoadParticle(const char* pathPrefix, CSwooshManager* swooshes, CLevel* level)
    : m_PathPrefix(pathPrefix ? pathPrefix : ""), m_pSwooshManager(swooshes), m_pLevel(level)
{
}

// Cuts at the last dot, so "a.b.parx" keeps "a.b". Whatever character follows a leading "$" goes
// with it, a lone "$" gives an empty name, and null is treated as empty.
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

// The archive is asked first, and the disk is tried when there is no archive or it lacks the file.
// Returns 0 if the bytes cannot be had, before any quick spawn is added.
int CLoadParticle::FromFile(CEffectSys& system, Kind kind, const x_std::string& file, const x_std::string& name)
{
    std::vector<unsigned char> bytes;
    const int                  entry = m_pTreeFile ? m_pTreeFile->FindFileByName(file.c_str()) : -1;
    if (entry >= 0)
    {
        // Copied into the same buffer the disk path fills, so the signature test and the parsers
        // below need not know the source.
        const unsigned char* data = (const unsigned char*)m_pTreeFile->GetFileData(entry);
        bytes.assign(data, data + m_pTreeFile->GetEntry(entry).m_Length);
    }
    else
    {
        unsigned int* h = _STDIO_Open(file.c_str(), "rb");
        if (!h)
        {
            GameServices::LogWarning("Unable to open compiled file: %s", file.c_str());
            return 0;
        }
        const int length = _STDIO_FileLength(h);
        bytes.resize(length > 0 ? (size_t)length : 0);
        const bool read = length > 0 && _STDIO_Read(h, bytes.data(), length) == length;
        _STDIO_Close(h);
        if (!read)
            return 0;
    }
    // A compiled file starts with the byte 1 and the letters "par", whichever kind it holds. The
    // size test comes first so that a shorter file is not read past its end.
    const bool compiled = bytes.size() >= 4 && bytes[0] == 0x01 && std::memcmp(bytes.data() + 1, "par", 3) == 0;
    // The particle pack holds compiled files only: its plain text is never read.
    if (entry >= 0 && !compiled)
        return 0;
    // The loaders take the name by non-const reference, so they get a copy.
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
    if (compiled)
    {
        // The parser starts after the four signature bytes and is given the length less those
        // four.
        CCompiledTextFileParser parser;
        if (parser.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, file.c_str()))
            result = load(parser);
        else
            GameServices::LogWarning("Unable to open compiled file: %s", file.c_str());
    }
    else
    {
        CPlainTextFileParser parser(file.c_str());
        if (parser.Load((const char*)bytes.data(), (int)bytes.size()))
            result = load(parser);
    }
    if (kind == EFFECT)
    {
        // Callers ask for effects as "$\" and the path after its drive; a
        // file found but not parsed leaves its key without an effect.
        const char* path  = file.c_str();
        // With a drive, "C:\fx\boom.eff" gives "fx\boom.eff" and the key "$\fx\boom.eff". The test
        // of colon[1] keeps the pointer inside the string when nothing follows the colon; without
        // a colon the whole path is used.
        const char* colon = std::strchr(path, ':');
        if (colon)
            path = colon[1] ? colon + 2 : colon + 1;
        x_std::string quick("$\\");
        quick += path;
        system.AddQuickSpawn(quick.c_str(), result ? system.FindEffect(CStringHash(name.c_str())) : nullptr, nullptr);
    }
    return result;
}

// The registry is checked by name before the path is touched. The added letter goes into the
// caller's own string.
int CLoadParticle::LoadPartDef(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    if (s.FindPartDef(n))
        return 1;
    // ".par" (or no extension) becomes ".parx".
    if (!std::strstr(f.c_str(), ".parx"))
        f += "x";
    return FromFile(s, PARTICLE, f, n);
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
// Whether the file's first entry is the header of its kind, by either name.
bool IsHeader(CTextFileParser& parser, const char* keyword, const char* shortName)
{
    if (!parser.GetNext())
        return false;
    // The readers compare names in any case.
    return parser == keyword || parser == shortName;
}
} // namespace

// Registers the definition first and fills it afterwards, so a lookup of this name made while its
// entries are being read already finds it.
int CLoadParticle::LoadPartDefData(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    if (!IsHeader(parser, "PARTDEF", "pd"))
    {
        GameServices::LogWarning("load partdef token invalid");
        return 0;
    }
    // A refused definition is still owned here and must be deleted. The lookup that follows takes
    // whichever definition the registry holds under the name, and that one is reset and filled.
    CPartDef* def = new CPartDef(name.c_str());
    if (!system.AddPartDef(def))
        delete def;
    def = system.FindPartDef(name);
    if (!def)
    {
        GameServices::LogWarning("cant load add partdef [%s]", name.c_str());
        return 0;
    }
    def->m_Name = name;
    def->Default();
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    m_SaveLoad.LoadPartDef(*def, parser);
    return 1;
}

// FromFile's parser ends up here, after the overload taking a path has made the same registry
// check; the check is repeated for callers that bring their own parser. Textures are loaded once
// the entries are read, because the entries name them.
int CLoadParticle::LoadPartDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    if (system.FindPartDef(name))
        return 1;
    if (!LoadPartDefData(system, parser, name))
        return 0;
    CPartDef* def = system.FindPartDef(name);
    // The definition stays registered when its textures cannot be had.
    const int textures = LoadParticleTextures(def);
    def->StreamlineData();
    return textures;
}

x_std::string CLoadParticle::ChildPath(const x_std::string& child, const char* extension) const
{
    x_std::string path(m_PathPrefix);
    path += child;
    path += extension;
    return x_std::string(GameServices::DataFileName(path.c_str()));
}

// Reads the emitter into a local, registers it, then makes sure that its child exists. A child
// that cannot be loaded gives 0, but the emitter stays registered, since AddEmitDef has already
// run.
int CLoadParticle::LoadEmitDefData(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    CEmitDef def;
    if (!IsHeader(parser, "EMITDEF", "ed"))
    {
        GameServices::LogWarning("load emitdef token invalid");
        return 0;
    }
    def.m_Name = name;
    def.Default();
    // Set after Default() so that the reset cannot overwrite it.
    def.m_NameHash          = CStringHash(name.c_str());
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    if (!m_SaveLoad.LoadEmitDef(def, parser))
        return 0;
    system.AddEmitDef(def);
    // An emitter that names no child emits the default particle.
    x_std::string child = m_SaveLoad.m_EmitName;
    // The child's name was copied out of m_SaveLoad because loading the child goes through that
    // same object. This level is counted before the test, so the eighth level may still load its
    // child and a ninth may not.
    CNesting      nesting;
    const bool    deeper = s_Nesting <= kMaxNesting;
    if (!def.Flag(CEmitDef::FLAG_EMIT_PARTICLE))
    {
        // Past the nesting limit a child that is already registered is still accepted; just the
        // loading is refused.
        x_std::string path = ChildPath(child, EFFECT_EXT);
        if (!system.FindEffect(CStringHash(child.c_str())) && (!deeper || !LoadEffect(system, path, child)))
        {
            GameServices::LogWarning("could not load emitdef [%s] effect [%s]", name.c_str(), child.c_str());
            return 0;
        }
    }
    else if (!system.FindEffect(CStringHash(child.c_str())))
    {
        // Reached when no effect has the child's name. The particle is taken from the registry or
        // loaded from its file, then wrapped in an effect of its own.
        x_std::string path     = ChildPath(child, PARTDEF_EXT);
        CPartDef*     particle = system.FindPartDef(child);
        if (!particle && deeper && LoadPartDef(system, path, child))
            particle = system.FindPartDef(child);
        if (!particle)
        {
            GameServices::LogWarning("could not load emitdef [%s] particle [%s]", name.c_str(), child.c_str());
            return 0;
        }
        // The emitter reaches its particle through this simple effect.
        x_std::string simple = child;
        // A child "spark" gets the effect name "spark_simpleadd", which keeps it apart from an
        // effect named "spark".
        simple += "_simpleadd";
        system.AddSimpleEffect(simple, particle, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    return 1;
}

int CLoadParticle::LoadEmitDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    const CStringHash hash(name.c_str());
    if (system.FindEmitDef(hash))
        return 1;
    const int loaded = LoadEmitDefData(system, parser, name);
    // Looked up again because LoadEmitDefData filled a local that is gone by now. It runs even
    // when the load returned 0, as an emitter whose child failed is registered too.
    if (CEmitDef* registered = system.FindEmitDef(hash))
        registered->StreamlineData();
    return loaded;
}

int CLoadParticle::LoadEffectData(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    CEffect effect;
    if (!IsHeader(parser, "EFFECT", "fx"))
    {
        GameServices::LogWarning("load effect token invalid");
        return 0;
    }
    effect.Default();
    effect.m_NameHash       = CStringHash(name.c_str());
    m_SaveLoad.m_pLoader    = this;
    m_SaveLoad.m_pEffectSys = &system;
    m_SaveLoad.LoadEffect(effect, parser);
    // Added once its entries are read, so FindEffect does not see the effect while they are being
    // read.
    system.AddEffect(effect);
    return 1;
}

int CLoadParticle::LoadEffect(CEffectSys& system, CTextFileParser& parser, x_std::string& name)
{
    return system.FindEffect(CStringHash(name.c_str())) ? 1 : LoadEffectData(system, parser, name);
}

// With the prefix "$\", the name "fx\spark" is resolved as the data file "$\fx\spark.parx" and
// registered as "fx\spark", the same short name that PartDefFor derives from a written path.
int CLoadParticle::LoadPartDefFromName(CEffectSys& system, const char* name)
{
    if (!name)
        return 0;
    x_std::string file = FilePath((m_PathPrefix + name + ".parx").c_str()), registered(name);
    return LoadPartDef(system, file, registered);
}

int CLoadParticle::LoadEmitDefFromName(CEffectSys& system, const char* name)
{
    if (!name)
        return 0;
    x_std::string file = FilePath((m_PathPrefix + name + ".emi").c_str()), registered(name);
    return LoadEmitDef(system, file, registered);
}

// A plain lookup that loads nothing, unlike PartDefFor.
CPartDef* CLoadParticle::GetPartDef(CEffectSys& system, const char* name)
{
    return name ? system.FindPartDef(CStringHash(name)) : nullptr;
}

CEmitDef* CLoadParticle::GetEmitDef(CEffectSys& system, const char* name)
{
    return name ? system.FindEmitDef(CStringHash(name)) : nullptr;
}

// The registry is asked before the nesting limit is tested, so a definition already loaded is
// found at any depth. The short name serves as the key, while the value as written gives the file
// path.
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

namespace
{
// Stops the build if either format tested in MakePS2DisplacementMap moves from its number.
static_assert(x_bitmap::FMT_16_RG_88 == 53 && x_bitmap::FMT_32_UURG_8888 == 54, "displacement formats");

const u64 kParticleShaderSuid = 0xDEADF00D;
// The material profiler's group of particle materials.
const CMaterialProfiler::MaterialGroupType kParticleGroup = CMaterialProfiler::MaterialGroupType(4);

// A set name's stem and extension, split at its last ".".
void SplitSetName(const x_std::string& set, std::string& stem, std::string& extension)
{
    // "smoke.tga" gives "smoke" and ".tga", so that a number can go between them. A name without a
    // dot has an empty extension.
    const std::string name(set.c_str());
    const size_t      dot = name.rfind('.');
    stem                  = dot == std::string::npos ? name : name.substr(0, dot);
    extension             = dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string Numbered(const std::string& stem, unsigned int n, const std::string& extension)
{
    // Pads to three digits: 7 gives "007". The buffer has room for the ten digits of the largest
    // 32-bit value.
    char digits[16];
    x_sprintf(digits, "%03u", n);
    return stem + digits + extension;
}

// The maps keep the hash and not the text, so a lookup must spell a name just as the store did:
// the set's own stem, not the resolved data path.
u32 NameKey(const std::string& name) { return CStringHash(name.c_str()).Value(); }

// Frames one texture holds; a grid of 0 counts as one frame.
int FramesPerTexture(const CPartDef& def)
{
    return def.m_FramesPerRow > 0 ? def.m_FramesPerRow * def.m_FramesPerRow : 1;
}

// Textures the definition's frames reach.
int TexturesNeeded(const CPartDef& def)
{
    // Finds the texture holding the last frame. With first frame 2, 20 frames and 4 per row, the
    // last frame is 21 and a texture holds 16, so 21 / 16 + 1 = 2 textures.
    return (def.m_FirstFrame + def.m_AnimFrameCount - 1) / FramesPerTexture(def) + 1;
}

// _STDIO_FileExists is a function pointer; while it is unset, every file counts as absent.
bool FileExists(const std::string& name) { return _STDIO_FileExists && _STDIO_FileExists(name.c_str()) != 0; }
} // namespace

// Definitions still hold the mesh pointers and material slots released here. Slots of -1 stand for
// textures that failed to load and are skipped.
CLoadParticle::~CLoadParticle()
{
    for (auto& mesh : m_Meshes)
        delete mesh.second;
    m_Meshes.clear();
    if (g_pMaterialManager)
        for (int material : m_Textures)
            if (material >= 0)
                g_pMaterialManager->DeleteMaterial(material);
}

int CLoadParticle::FindTexSet(const x_std::string& set) const
{
    // Sets are stored with a count above 0, so 0 can mean "not loaded".
    const auto found = m_TextureSets.find(NameKey(set.c_str()));
    return found == m_TextureSets.end() ? 0 : found->second;
}

int CLoadParticle::FindTexSetNumList(const x_std::string& textureName) const
{
    // Index 0 is a real texture here, hence -1 for "none".
    const auto found = m_TextureNames.find(NameKey(textureName.c_str()));
    return found == m_TextureNames.end() ? -1 : found->second;
}

// The output is -1 on every failure. The profiler group is set just around the image load and
// reset at once, so that later materials are not counted as particle ones.
int CLoadParticle::GetTexOffDisk(const x_std::string& path, int& material)
{
    material = -1;
    if (!g_pMaterialManager)
        return 0;
    const int shader = g_pMaterialManager->LoadShader(kParticleShaderSuid, MESH_TYPE_STATIC);
    CMaterialProfiler::SetMaterialGroupType(kParticleGroup);
    material = g_pMaterialManager->LoadImageFile(path.c_str(), shader, nullptr, nullptr, -1);
    CMaterialProfiler::ResetMaterialGroupType();
    return material != -1 ? 1 : 0;
}

// The loader keeps ownership of the mesh; callers get a shared pointer they must not delete.
int CLoadParticle::LoadMesh(const x_std::string& file, CGeometry*& mesh)
{
    const u32  key   = NameKey(file.c_str());
    const auto found = m_Meshes.find(key);
    if (found != m_Meshes.end())
    {
        mesh = found->second;
        return 1;
    }
    mesh          = new CGeometry(file.c_str(), 0, 0, 1, nullptr);
    m_Meshes[key] = mesh;
    return 1;
}

// A set loaded before is answered from the maps. Otherwise the files are scanned from 001 up to
// the first gap: with 001, 002 and 004 present, two are loaded. The textures land next to each
// other in m_Textures, so the first index and the count describe the whole set.
int CLoadParticle::LoadPartDefTextures(const x_std::string& set, int& count, CPartDef* def)
{
    std::string stem, extension;
    SplitSetName(set, stem, extension);
    const int loaded = FindTexSet(set);
    if (loaded > 0)
    {
        count           = loaded;
        const int first = FindTexSetNumList(Numbered(stem, 1, extension).c_str());
        if (first >= 0)
        {
            def->m_FirstTextureIndex = first;
            return 1;
        }
        x_printf("ERROR - Missing texture set for particle [%8x].", def->m_NameHash.Value());
        count                    = 0;
        def->m_FirstTextureIndex = 0;
        return 0;
    }
    const std::string path(GameServices::DataFileName(stem.c_str()));
    // Three digits number the textures: the scan ends at 999.
    unsigned int n = 1;
    for (; n <= 999; ++n)
    {
        // The file looked for carries an extra "x", such as "smoke001.tgax", while the load below
        // is given "smoke001.tga".
        if (!FileExists(Numbered(path, n, extension) + "x"))
            break;
        int material = -1;
        GetTexOffDisk(Numbered(path, n, extension).c_str(), material);
        ++count;
        const int index = (int)m_Textures.size();
        // Pushed even when the load failed and the slot is -1, so that a texture's number keeps
        // its distance from the first index.
        m_Textures.push_back(material);
        m_TextureNames[NameKey(Numbered(stem, n, extension))] = index;
        // The conversion overwrites the pixels, so it must run once per texture. A definition that
        // reuses the set returns above and does not come here.
        if (def->m_BlendMode == CPartDef::DISTORT)
            MakePS2DisplacementMap(material, 10, 9);
        if (n == 1)
            def->m_FirstTextureIndex = index;
    }
    if ((int)n < TexturesNeeded(*def))
    {
        GameServices::LogWarning("Missing texture[%s] for particle [%8x]!",
                                 (Numbered(path, n, extension) + "x").c_str(), def->m_NameHash.Value());
        def->m_Flags |= CPartDef::PDF_TEXTURES_MISSING | CPartDef::PDF_INVISIBLE;
    }
    // Returns before the set is recorded, so a later definition naming it scans the disk again.
    if (count == 0)
    {
        x_printf("particle[%8x] texture set is missing -->%s\n", def->m_NameHash.Value(), path.c_str());
        def->m_FirstTextureIndex = 0;
        return 0;
    }
    m_TextureSets[NameKey(set.c_str())] = count;
    return 1;
}

// Works like LoadPartDefTextures but allows gaps in the numbers, and passes the first index to the
// swoosh for this loader's level.
int CLoadParticle::LoadSwooshTextures(const x_std::string& set, int& count, CSwooshDefinition* swoosh)
{
    std::string stem, extension;
    SplitSetName(set, stem, extension);
    const int loaded = FindTexSet(set);
    if (loaded > 0)
    {
        count           = loaded;
        const int first = FindTexSetNumList(Numbered(stem, 1, extension).c_str());
        if (first >= 0)
        {
            swoosh->SetTextureFirstHandleIndexMap(m_pLevel, first);
            return 1;
        }
        count = 0;
        swoosh->SetTextureFirstHandleIndexMap(m_pLevel, 0);
        return 0;
    }
    const std::string path(GameServices::DataFileName(stem.c_str()));
    const bool        masked = swoosh->m_TextureBitset[0] != 0 || swoosh->m_TextureBitset[1] != 0;
    for (unsigned int n = 1; n <= (unsigned int)MAX_TEXTURES; ++n)
    {
        // Number 1 is bit 0 of the first word; number 40 is bit 39, which is bit 7 of the second
        // word. With a mask the bit alone decides, and the disk is not asked.
        const unsigned int bit = n - 1;
        if (masked ? (swoosh->m_TextureBitset[bit / 32] & (1u << (bit % 32))) == 0
                   : !FileExists(Numbered(path, n, extension) + "x"))
            continue;
        int material = -1;
        // A failed load is logged and still takes a slot, holding -1, so the count matches the
        // numbers selected.
        if (!GetTexOffDisk(Numbered(path, n, extension).c_str(), material))
            x_printf("a particle texture is missing -->%s\n", Numbered(path, n, extension).c_str());
        // With files 002 and 005 the keys become 001 and 002. The reuse path above looks up number
        // 1, which would not be found under the file's own number.
        ++count;
        const int index = (int)m_Textures.size();
        m_Textures.push_back(material);
        // Keyed by the running count, not the file's number.
        m_TextureNames[NameKey(Numbered(stem, (unsigned int)count, extension))] = index;
        if (count == 1)
            swoosh->SetTextureFirstHandleIndexMap(m_pLevel, index);
    }
    if (count == 0)
    {
        x_printf("particle texture set is completely missing -->%s\n", path.c_str());
        swoosh->SetTextureFirstHandleIndexMap(m_pLevel, 0);
        return 0;
    }
    m_TextureSets[NameKey(set.c_str())] = count;
    return 1;
}

// An invisible definition skips its own texture or mesh but still gets its swoosh's textures, as
// the two are handled separately.
int CLoadParticle::LoadParticleTextures(CPartDef* def)
{
    int count = 0;
    if (!def->Flag(CPartDef::PDF_INVISIBLE))
    {
        if (def->Flag(CPartDef::PDF_IS_3D))
        {
            CGeometry* mesh = nullptr;
            if (!LoadMesh(def->m_TextureSet, mesh))
                return 0;
            def->m_Mesh = mesh;
        }
        else
        {
            if (!LoadPartDefTextures(def->m_TextureSet, count, def))
            {
                GameServices::LogWarning("cant load texset [%s] for partdef [%d]", def->m_TextureSet.c_str(),
                                         (int)def->m_NameHash.Value());
                return 0;
            }
            // A frame count of 0 means all frames from the first one on: 3 textures of 16 frames
            // with first frame 2 give 3 * 16 - 2 = 46. It must be settled before TexturesNeeded is
            // used below.
            if (def->m_AnimFrameCount == 0)
                def->m_AnimFrameCount = count * FramesPerTexture(*def) - def->m_FirstFrame;
            if (count < TexturesNeeded(*def))
                x_printf("PARTICLE/TEXTURE ERROR : Particle %d did not get the required number of textures. %d were "
                         "loaded and it needs %d to be loaded.\n",
                         (int)def->m_NameHash.Value(), count, TexturesNeeded(*def));
        }
        // The index is checked against the list because a 3D definition arrives here without
        // having loaded a set, and the list may be empty.
        if (def->m_FirstTextureIndex >= 0 && def->m_FirstTextureIndex < (int)m_Textures.size())
            def->m_FirstTextureMaterial = m_Textures[(size_t)def->m_FirstTextureIndex];
    }
    if (!def->m_SwooshName.empty())
    {
        CSwooshDefinition* swoosh =
            m_pSwooshManager ? m_pSwooshManager->GetSwooshDefinition(def->m_SwooshName.c_str()) : nullptr;
        // Also taken when the loader was built without a swoosh manager.
        if (!swoosh)
            return 0;
        // This type uses no texture set, so it is given a count of 0 and is not a failure.
        if (swoosh->m_TexType == 2)
        {
            swoosh->m_TextureCount = 0;
            swoosh->SetTextureFirstHandleIndexMap(m_pLevel, 0);
        }
        else
        {
            int swooshCount = 0;
            if (!LoadSwooshTextures(x_std::string(swoosh->m_TextureName), swooshCount, swoosh))
            {
                swoosh->m_TextureCount = 0;
                swoosh->SetTextureFirstHandleIndexMap(m_pLevel, 0);
                return 0;
            }
            swoosh->m_TextureCount = swooshCount;
        }
    }
    return 1;
}

// Follows the material to its first texture and that texture's first bitmap, and does nothing if a
// link is null. The work is done in the image's own memory.
void CLoadParticle::MakePS2DisplacementMap(int material, int columns, int rows)
{
    if (!g_pMaterialManager)
        return;
    CMaterialProfiler::SetMaterialGroupType(kParticleGroup);
    CBaseMaterial* m       = g_pMaterialManager->GetMaterial(material);
    CBaseTexture*  texture = m ? g_pMaterialManager->GetTexture(m->GetTextureIndex(0)) : nullptr;
    x_bitmap*      image   = texture ? texture->Bitmap(0) : nullptr;
    if (image && (void*)image->m_pData)
    {
        // Too small for the grid's sample blocks, or for the grid itself.
        const bool small = image->m_Width < 2 * (columns - 1) || image->m_Height < 2 * (rows - 1) ||
                           image->m_DataSize < columns * rows * 8 ||
                           image->m_DataSize < (int)image->m_Width * image->m_Height * 2;
        // For a 10 by 9 grid, small means a width under 18, a height under 16, fewer than 720
        // bytes for the 90 pairs of floats, or fewer than two bytes per pixel. Such an image is
        // left unchanged.
        if (image->m_Format == x_bitmap::FMT_16_RG_88 && small)
            GameServices::LogWarning("displacement texture %dx%d too small for a %dx%d grid", image->m_Width,
                                     image->m_Height, columns, rows);
        else if (image->m_Format == x_bitmap::FMT_16_RG_88)
            V8U8TextureOffsetToVertexOffset((unsigned char*)(void*)image->m_pData, image->m_Width, image->m_Height,
                                            columns, rows);
        else if (image->m_Format == x_bitmap::FMT_32_UURG_8888)
            V16U16TextureOffsetToVertexOffset((unsigned char*)(void*)image->m_pData, image->m_Width, image->m_Height,
                                              columns, rows);
    }
    CMaterialProfiler::ResetMaterialGroupType();
}

void CLoadParticle::GetResourceUse(unsigned int* meshBytes, unsigned int* textureBytes, unsigned int* animationBytes)
{
    *meshBytes = *textureBytes = *animationBytes = 0;
    // Without a material manager the texture total stays 0; the mesh totals do not depend on it.
    if (g_pMaterialManager)
        for (int material : m_Textures)
            *textureBytes += g_pMaterialManager->GetTextureSize(material);
    for (const auto& mesh : m_Meshes)
    {
        *meshBytes += mesh.second->GetMeshSize();
        *animationBytes += mesh.second->GetAnimationSize();
    }
}

// Averages a block of pixels around each grid point and writes the results over the start of the
// image. The caller must make sure that the buffer holds both width * height * 2 bytes and columns
// * rows * 8 bytes.
void V8U8TextureOffsetToVertexOffset(unsigned char* pixels, int width, int height, int columns, int rows)
{
    if (!pixels || columns < 2 || rows < 2 || width < 1 || height < 1)
        return;
    // Half the spacing between grid points: 128 pixels and 10 columns give 128 / 18 = 7.
    const int          hw = width / (2 * (columns - 1));
    const int          hh = height / (2 * (rows - 1));
    std::vector<float> grid((size_t)columns * rows * 2);
    for (int r = 0; r < rows; r++)
        for (int k = 0; k < columns; k++)
        {
            // Spreads the points so that the first falls on pixel 0 and the last on width - 1.
            // With width 128 and 10 columns, point 1 is at 127 / 9 = 14.
            const int x  = k * (width - 1) / (columns - 1);
            const int y  = r * (height - 1) / (rows - 1);
            // Border points take a single sample across their edge, so the outline is not blended
            // with pixels further in.
            const int bw = (k == 0 || k == columns - 1) ? 1 : hw;
            const int bh = (r == 0 || r == rows - 1) ? 1 : hh;
            // The block ends at its last pixel and reaches left and up.
            const int lastX = x + bw / 2, lastY = y + bh / 2;
            // For the point at 14 with a block of 7, lastX is 17 and the columns summed are 11 to
            // 17.
            int       sumU = 0, sumV = 0;
            for (int py = lastY - bh + 1; py <= lastY; py++)
                for (int px = lastX - bw + 1; px <= lastX; px++)
                {
                    // Coordinates outside the image are held at its nearest edge, so the reads
                    // stay inside the pixels.
                    const int cx = px < 0 ? 0 : px >= width ? width - 1 : px;
                    const int cy = py < 0 ? 0 : py >= height ? height - 1 : py;
                    // Each pixel is two signed bytes, U then V; read as unsigned, negative offsets
                    // would turn into large positive ones.
                    sumU += (signed char)pixels[((size_t)cy * width + cx) * 2];
                    sumV += (signed char)pixels[((size_t)cy * width + cx) * 2 + 1];
                }
            // A block can be empty when the image is smaller than the grid's spacing; dividing by
            // 1 then gives 0.
            const float area                        = (float)(bw * bh > 0 ? bw * bh : 1);
            // A mean U of 64 becomes 64 / 639 / 16, about 0.0063; the same mean in V gives 64 /
            // 447 / 16, about 0.0089.
            grid[((size_t)r * columns + k) * 2]     = (float)sumU / area * (1.0f / 639.0f) * (1.0f / 16.0f);
            grid[((size_t)r * columns + k) * 2 + 1] = (float)sumV / area * (1.0f / 447.0f) * (1.0f / 16.0f);
        }
    // Written after all the points are done, since the floats overlay pixels that later points
    // still had to read. From here on the start of the image holds floats and no longer pixels.
    std::memcpy(pixels, grid.data(), grid.size() * sizeof(float));
}

void V16U16TextureOffsetToVertexOffset(unsigned char*, int, int, int, int) {}
