// datatool anim KEYS.txt OUT.anm [--compress] [--frames-per-block N]
//   [--rotation-scale S] [--translation-scale T] [--hdr28]: writes an "ANIM"
//   form from a key list (see lib/AnimWriter.h).
// datatool anim dump FILE: loads the stream through the engine's reader and
//   prints its header, DOF flags, channels, block index and every key, the
//   compressed ones decoded through the animation cache.

#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "datatool/Command.h"
#include "lib/AnimWriter.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Everything that can fail before the engine is set up returns at once. After the Install calls a
// failure is only stored in result, so that control still reaches the matching Remove calls at the
// end.
int AnimDump(const std::string& path)
{
    std::vector<u8> bytes;
    // Iff takes its length as an int, so a file above 0x7FFFFFFF bytes is turned away before the
    // cast could make the length negative.
    if (!TOOLS_ReadFile(path, bytes) || bytes.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", path.c_str());
    Iff iff;
    if (!iff.open(path.c_str(), bytes.data(), (int)bytes.size()))
        return DatatoolError("%s: not a chunked file", path.c_str());
    // The managers and the cache have to stand before a stream is loaded and its keys are read.
    // They are taken down in the opposite order.
    CGameEngineResources::Install();
    InstallResourceManagers();
    UncompressedAnimation::Install(32, 0x20000);
    // The block below exists for the stream's lifetime: its destructor runs at the closing brace,
    // while the cache and the managers are still installed.
    int result = 0;
    {
        Anim::CSkeletonStream s;
        if (!s.Load(iff))
            result = DatatoolError("%s: refused by the stream loader", path.c_str());
        else
        {
            std::printf("type %d flags 0x%x bones %d frames %d rate %d duration %g\n", s.m_compressionType, s.m_flags,
                        s.m_numBones, s.m_numFrames, s.m_frameRate, s.m_duration);
            std::printf("rotated %d translated %d\n", s.m_numRotatedBones, s.m_numTranslatedBones);
            // A borrowed pointer into the stream, indexed by bone and used again in the key loop;
            // it must not outlive s.
            const Anim::CSkeletonStream::SBoneDOFData* d = s.m_boneDOFData.Get();
            // Channel 0xFFFF marks a bone without that channel and is printed as -1, so a bone
            // that only rotates may read "rotation 4 translation -1".
            for (int b = 0; b < s.m_numBones; ++b)
                std::printf("bone %d dof 0x%02x rotation %d translation %d\n", b, s.m_dofFlags[b],
                            d[b].m_rotationChannel == 0xFFFF ? -1 : d[b].m_rotationChannel,
                            d[b].m_translationChannel == 0xFFFF ? -1 : d[b].m_translationChannel);
            // Only type 1 streams have blocks, so the scales and the block index are read for them
            // alone.
            if (s.m_compressionType == 1)
            {
                std::printf("frames per block %d rotation scale %g translation scale %g bytes %u\n", s.m_framesPerBlock,
                            s.m_rotationScale, s.m_translationScale, s.m_compressedSize);
                const int* index = s.m_blockByteIndex.Get();
                // The bound is inclusive because the index holds one entry more than there are
                // blocks. A stream of 3 blocks prints entries 0 to 3.
                for (int b = 0; b <= s.NumBlocks(); ++b)
                    std::printf("block %d at %d\n", b, index[b]);
            }
            // Frames are the outer loop, so the output lists a whole pose at a time and asks for
            // all bones of one frame before moving to the next.
            for (int f = 0; f < s.m_numFrames; ++f)
                for (int b = 0; b < s.m_numBones; ++b)
                {
                    quaternion q;
                    // A rotation is fetched for every bone, with or without a rotation channel; a
                    // translation is fetched only where the bone has a channel for it.
                    s.GetRotateKey(b, f, q);
                    std::printf("frame %d bone %d r %.6f %.6f %.6f %.6f", f, b, q.x, q.y, q.z, q.w);
                    if (d[b].m_translationChannel != 0xFFFF)
                    {
                        Anim::CVector3 t;
                        s.GetTranslateKey(b, f, t);
                        std::printf(" t %.6f %.6f %.6f", t.x, t.y, t.z);
                    }
                    std::printf("\n");
                }
            // Read after the key loop, so the figure includes the misses of this dump, and before
            // Remove() takes the cache down.
            std::printf("cache misses %u\n", UncompressedAnimation::gUncompressedAnimationCache->m_missCount);
        }
    }
    UncompressedAnimation::Remove();
    RemoveResourceManagers();
    CGameEngineResources::Remove();
    return result;
}

int AnimCommand(const std::vector<std::string>& args)
{
    // The dump form needs exactly two arguments. With more, such as "dump OUT.anm --compress", the
    // word is taken as the name of a key list.
    if (args.size() == 2 && args[0] == "dump")
        return AnimDump(args[1]);
    const char* usage = "anim KEYS.txt OUT.anm [--compress] [--frames-per-block N] [--rotation-scale S] "
                        "[--translation-scale T] [--hdr28] | anim dump FILE";
    if (args.size() < 2)
        return DatatoolUsage("%s", usage);
    TOOLS_AnimOptions options;
    // Options start after the two paths. An option with a value moves i on by itself, so the value
    // is not read as an option in the next round.
    for (size_t i = 2; i < args.size(); ++i)
    {
        const std::string& a    = args[i];
        // Guards the ++i reads below: a value option in last place fails its test and falls
        // through to the usage message.
        const bool         more = i + 1 < args.size();
        if (a == "--compress")
            options.compress = true;
        else if (a == "--hdr28")
            options.hdr28 = true;
        else if (a == "--frames-per-block" && more)
            options.framesPerBlock = std::atoi(args[++i].c_str());
        else if (a == "--rotation-scale" && more)
            options.rotationScale = std::strtof(args[++i].c_str(), nullptr);
        else if (a == "--translation-scale" && more)
            options.translationScale = std::strtof(args[++i].c_str(), nullptr);
        else
            return DatatoolUsage("%s", usage);
    }
    std::vector<u8> text;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_AnimKeys  keys;
    std::vector<u8> out;
    std::string     error;
    // The parser must succeed before the writer sees the keys; || stops at the first failure, and
    // both steps report through the same error string.
    if (!TOOLS_ParseAnimKeys(std::string(text.begin(), text.end()), keys, error) ||
        !TOOLS_WriteAnim(keys, options, out, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    // The output is opened only once the whole stream has been built in memory, so a bad key list
    // leaves an existing file as it was.
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    std::printf("%s: %d bones, %d frames, type %d, %u bytes\n", args[1].c_str(), (int)keys.dof.size(), keys.frames,
                options.compress ? 1 : 0, (unsigned)out.size());
    return 0;
}

// A file-scope object: its constructor receives the handler during static initialisation, and
// nothing else in this file calls AnimCommand.
DatatoolCommand
    s_Anim("anim", "KEYS.txt OUT.anm [--compress ...] | dump FILE    skeleton animation streams", AnimCommand,
           "anim KEYS.txt OUT.anm           write a skeleton animation stream from a key list\n"
           "  --compress                    delta-compressed blocks (type 1) instead of packed keys (type 0)\n"
           "  --frames-per-block N          frames in each compressed block\n"
           "  --rotation-scale S            the compressor's rotation quantum\n"
           "  --translation-scale T         the compressor's translation quantum\n"
           "  --hdr28                       write the 28-byte header form\n"
           "anim dump FILE                  print a stream as the engine decodes it\n");
} // namespace
