// datatool tpk pack OUT.tpk --root DIR [--data-path P] [--format NAME]
//   [--mips N] [--swizzle-clut] FILES...: a texture PAK of the pictures (PNG
//   or TGA, converted to stored images) and stored files under DIR, each keyed
//   by the name the game asks for, "$/" + its path under DIR.
// datatool tpk dump TPK [NAMES...]: loads the PAK through the texture
//   manager and lists what it registered.

#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"
#include "datatool/Command.h"
#include "engine/gfx/PS2_VRAM.h"
#include "lib/ImageWriter.h"
#include "lib/PakWriter.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// The texture PAK's own options (see TOOLS_PackOption).
int TextureOption(ImageOptions& options, const std::vector<std::string>& args, size_t& i)
{
    // Returns 1 when the option was taken, 0 when it is not one of these, and -1 when its value
    // was bad and has been reported. After a valued option, i rests on the value, not past it.
    if (args[i] == "--format" && i + 1 < args.size())
    {
        options.format = IMG_FormatByName(args[++i]);
        if (options.format >= 0)
            return 1;
        DatatoolError("unknown format %s", args[i].c_str());
        return -1;
    }
    if (args[i] == "--mips" && i + 1 < args.size())
    {
        // Accepts 0 to 15 inclusive; anything else ends the parse with -1.
        if (TOOLS_ParseInt(args[++i], 0, 15, options.mips))
            return 1;
        DatatoolError("bad --mips %s", args[i].c_str());
        return -1;
    }
    if (args[i] != "--swizzle-clut")
        return 0;
    options.swizzleClut = true;
    return 1;
}

// Packs the files in one pass: arguments, file list, converted entries, PAK image, then disk.
// Nothing is written until the whole image has been built in memory.
int TpkPack(const std::vector<std::string>& args)
{
    TOOLS_PackSources sources;
    ImageOptions      options;
    // Captures options by reference, so the settings parsed here are the ones the convert callback
    // below works with.
    auto option = [&options](const std::vector<std::string>& a, size_t& i) { return TextureOption(options, a, i); };
    const int parsed = TOOLS_ParsePackArgs(args, sources, option);
    // A negative result means the message has already been printed, so just the exit code is
    // returned; zero asks for the usage text.
    if (parsed < 0)
        return 1;
    if (!parsed)
        return DatatoolUsage("tpk pack OUT.tpk --root DIR [--data-path P] [--format NAME] [--mips N] "
                             "[--swizzle-clut] FILES...");
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<TOOLS_TreeEntry>                     entries;
    std::vector<u8>                                  image;
    std::string                                      error;
    auto convert = [&options](const std::string& path, std::vector<u8>& data, std::string& why)
    { return TOOLS_TexturePakEntry(path, options, data, why); };
    // Each step uses the output of the one before, and the short-circuit stops at the first
    // failure, so error holds that step's message.
    if (!TOOLS_CollectPackFiles(sources, found, error) || !TOOLS_ReadPackEntries(found, entries, error, convert) ||
        !TOOLS_BuildTexturePak(entries, image, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(sources.out, image.data(), image.size()))
        return DatatoolError("cannot write %s", sources.out.c_str());
    std::printf("%s: %u textures, %u bytes\n", sources.out.c_str(), (unsigned)entries.size(), (unsigned)image.size());
    return 0;
}

// Registers the PAK with the real texture manager and lists the resulting entries. The optional
// names serve only to label keys in the listing and do not filter it.
int TpkDump(const std::vector<std::string>& args)
{
    if (args.empty())
        return DatatoolUsage("tpk dump TPK [NAMES...]");
    std::vector<u8> file;
    // The loader takes the size as an int, so a file above 0x7FFFFFFF bytes is refused before the
    // cast.
    if (!TOOLS_ReadFile(args[0], file) || file.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", args[0].c_str());
    std::map<u32, std::string> names;
    // Entries carry a numeric key and not a name, so the given names are hashed the same way and
    // looked up by key when printing.
    for (size_t i = 1; i < args.size(); ++i)
        names[ResourceSystem_NameKey(args[i].c_str())] = args[i];
    // The managers are installed after texture memory and the engine resources, and are removed in
    // the reverse order at the end.
    VRAM_Init();
    CGameEngineResources::Install();
    InstallResourceManagers();
    // Failure is kept in a variable instead of being returned at once, so the teardown below runs
    // either way.
    int           result = 0;
    CPAKFileData* pak =
        gTextureResourceManager->LoadResourcePakFile((char*)args[0].c_str(), 0, file.data(), (int)file.size());
    if (!pak)
        result = DatatoolError("%s: nothing to register (not a texture PAK, or empty)", args[0].c_str());
    else
    {
        int count = 0;
        // Keys are matched on their owning PAK, and the comparison adds 0 or 1. The total needs
        // its own pass because it is printed ahead of the entries.
        for (unsigned int k = 0; k < gTextureResourceManager->GetNumKeys(); ++k)
            count += gTextureResourceManager->GetResourceEntry(k)->m_pPAK == pak;
        std::printf("%d entries\n", count);
        for (unsigned int k = 0; k < gTextureResourceManager->GetNumKeys(); ++k)
        {
            const CReferenceCountedResource* e = gTextureResourceManager->GetResourceEntry(k);
            if (e->m_pPAK != pak)
                continue;
            const u8* p = (const u8*)gTextureResourceManager->LookUp(k);
            auto      n = names.find(e->m_Key);
            u32       first;
            // The first word tells the two kinds of record apart. Copying it out avoids reading
            // the bytes through a pointer of another type.
            std::memcpy(&first, p, 4);
            // The offset is measured from the start of the PAK's data, so a record 64 bytes in
            // prints as 64.
            if (first == TextureAnimID)
                std::printf("%08x texture-animation record at %u", e->m_Key, (unsigned)(p - pak->m_pData));
            else
            {
                const x_bitmap* b = (const x_bitmap*)p;
                // A VRAM id of 0xFFFF marks a bitmap that has no place in texture memory.
                std::printf("%08x %-16s %4d x %-4d mips %d%s", e->m_Key, IMG_FormatName(b->m_Format), b->m_Width,
                            b->m_Height, b->m_NMips, b->m_VRAMID != 0xFFFF ? "" : " (not in texture memory)");
            }
            std::printf("%s%s\n", n == names.end() ? "" : " ", n == names.end() ? "" : n->second.c_str());
        }
        // The PAK has to be unloaded while the texture manager still exists, so this comes before
        // the managers are removed.
        gTextureResourceManager->UnLoadResourcePakFile(HOST_Addr(pak));
    }
    RemoveResourceManagers();
    CGameEngineResources::Remove();
    return result;
}

int Tpk(const std::vector<std::string>& args)
{
    // Drops the subcommand word. With no arguments the offset is 0, since stepping past the end of
    // an empty vector would be undefined.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (!args.empty() && args[0] == "pack")
        return TpkPack(rest);
    if (!args.empty() && args[0] == "dump")
        return TpkDump(rest);
    return DatatoolUsage("tpk pack|dump ...");
}

DatatoolCommand s_Tpk("tpk",
                      "pack OUT.tpk --root DIR [--data-path P] [--format NAME] [--mips N] [--swizzle-clut] FILES... | "
                      "dump TPK [NAMES...]    texture PAKs",
                      Tpk,
                      "tpk pack OUT.tpk --root DIR FILES...   pack pictures and stored images into a texture PAK\n"
                      "  --data-path P                 the data path the keys are made under\n"
                      "  --format NAME                 the pixel format pictures are stored in (default 32-bit)\n"
                      "  --mips N                      smaller levels for each picture\n"
                      "  --swizzle-clut                store 8-bit palettes in the GS's block order\n"
                      "tpk dump TPK [NAMES...]         load a PAK through the texture manager and list it\n");
} // namespace
