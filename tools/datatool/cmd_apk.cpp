// datatool apk pack OUT.apk --root DIR [--data-path P] FILES...: an animation
//   PAK of the animation files under DIR, each keyed by the name the game
//   asks for, "$/" + its path under DIR.
// datatool apk dump APK [NAMES...]: loads the PAK through the animation
//   manager and lists what it registered.

#include "animation/AnimationResourceManager.h"
#include "data/resources/ResourceCacheManager.h"
#include "datatool/Command.h"
#include "lib/PakWriter.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstdio>
#include <map>

namespace
{
int ApkPack(const std::vector<std::string>& args)
{
    TOOLS_PackSources sources;
    // Zero and negative results are treated alike, so anything but a positive return ends in the
    // usage message.
    if (TOOLS_ParsePackArgs(args, sources) <= 0)
        return DatatoolUsage("apk pack OUT.apk --root DIR [--data-path P] FILES...");
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<TOOLS_TreeEntry>                     entries;
    std::vector<u8>                                  image;
    std::string                                      error;
    // Three steps feed one another: the sources give name pairs, the pairs give entries with their
    // data, and the entries give the image. The first that fails ends the chain and leaves its
    // reason in error.
    if (!TOOLS_CollectPackFiles(sources, found, error) || !TOOLS_ReadPackEntries(found, entries, error) ||
        !TOOLS_BuildAnimationPak(entries, image, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(sources.out, image.data(), image.size()))
        return DatatoolError("cannot write %s", sources.out.c_str());
    std::printf("%s: %u animations, %u bytes\n", sources.out.c_str(), (unsigned)entries.size(), (unsigned)image.size());
    return 0;
}

int ApkDump(const std::vector<std::string>& args)
{
    if (args.empty())
        return DatatoolUsage("apk dump APK [NAMES...]");
    std::vector<u8> file;
    if (!TOOLS_ReadFile(args[0], file) || file.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", args[0].c_str());
    std::map<u32, std::string> names;
    // Registered entries are matched by key and not by text, so the names on the command line are
    // hashed the same way to label them. They filter nothing: an entry whose key was not given is
    // still listed, without a name. Two names with one key keep the later.
    for (size_t i = 1; i < args.size(); ++i)
        names[ResourceSystem_NameKey(args[i].c_str())] = args[i];
    CGameEngineResources::Install();
    InstallResourceManagers();
    int           result = 0;
    // The loader works on the bytes in file, which stay in place until after the unload below.
    CPAKFileData* pak =
        gAnimResourceManager->LoadResourcePakFile((char*)args[0].c_str(), 0, file.data(), (int)file.size());
    if (!pak)
        result = DatatoolError("%s: cannot be loaded", args[0].c_str());
    else
    {
        // Reads the count at offset 4 as a little-endian 32-bit number: bytes 03 01 00 00 give
        // 259. The top byte is widened to u32 first, since shifting it by 24 as an int could reach
        // the sign bit. A file shorter than 8 bytes counts as 0.
        const u32 declared = file.size() >= 8 ? (u32)(file[4] | file[5] << 8 | file[6] << 16 | (u32)file[7] << 24) : 0;
        int       count    = 0;
        // The comparison adds 1 for each entry that belongs to this PAK. Printed beside the
        // declared count, it shows whether some animations were not registered.
        for (unsigned int k = 0; k < gAnimResourceManager->GetNumKeys(); ++k)
            count += gAnimResourceManager->GetResourceEntry(k)->m_pPAK == pak;
        std::printf("%u animations, %d registered\n", declared, count);
        for (unsigned int k = 0; k < gAnimResourceManager->GetNumKeys(); ++k)
        {
            // The manager's key list is not limited to this PAK, so entries of any other owner are
            // skipped.
            const CReferenceCountedResource* e = gAnimResourceManager->GetResourceEntry(k);
            if (e->m_pPAK != pak)
                continue;
            const Anim::CSkeletonStream* s = gAnimResourceManager->LookUp(k);
            auto                         n = names.find(e->m_Key);
            std::printf("%08x bones %d frames %d rate %d key bytes %u%s%s\n", e->m_Key, s->m_numBones, s->m_numFrames,
                        s->m_frameRate, s->GetKeyBytes(), n == names.end() ? "" : " ",
                        n == names.end() ? "" : n->second.c_str());
        }
        // The PAK is unloaded while its manager still exists; the managers go next, then the
        // engine resources. A failed load skips this but still runs the two Remove calls.
        gAnimResourceManager->UnLoadResourcePakFile(HOST_Addr(pak));
    }
    RemoveResourceManagers();
    CGameEngineResources::Remove();
    return result;
}

int Apk(const std::vector<std::string>& args)
{
    // The conditional keeps begin() + 1 from passing the end of an empty list, which then falls
    // through to the usage message.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (!args.empty() && args[0] == "pack")
        return ApkPack(rest);
    if (!args.empty() && args[0] == "dump")
        return ApkDump(rest);
    return DatatoolUsage("apk pack|dump ...");
}

DatatoolCommand
    s_Apk("apk", "pack OUT.apk --root DIR [--data-path P] FILES... | dump APK [NAMES...]    animation PAKs", Apk,
          "apk pack OUT.apk --root DIR FILES...   pack animation files (FILES relative to DIR) into an animation PAK\n"
          "  --data-path P                 the data path the keys are made under\n"
          "apk dump APK [NAMES...]         load a PAK through the animation manager and list it\n");
} // namespace
