// datatool morph WEIGHTS.msf OUT.msf [--compress] [--frames-per-block N]
//   [--scale S]: writes a morph stream ("STRM", float keys or compressed
//   blocks) from a weight list (see lib/MorphWriter.h).
// datatool morph dump FILE: loads the stream through the engine's reader
//   and prints its header, its sub-streams' targets and every weight, the
//   compressed ones decoded through the animation cache.

#include "animation/MorphStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "datatool/Command.h"
#include "lib/MorphWriter.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Converts a text weight list into a morph stream, and prints an existing stream as the engine's
// own reader decodes it. MorphCommand picks the path: "dump" with one file goes to MorphDump, and
// other arguments are read as input, output and options. Writing runs in memory from text to keys
// to stream image, and the output file is touched last. Dumping needs the engine's global managers
// and the animation cache, so MorphDump installs them before a stream exists and removes them once
// it is gone. Failures return what DatatoolError or DatatoolUsage gives.
void Print(const Morph::CMorphStream& s)
{
    std::printf("type %d frames %d rate %d duration %g sub-streams %d\n", s.m_compressionType, s.m_numFrames,
                s.m_frameRate, s.m_duration, s.m_numSubstreams);
    if (s.m_isCompressed)
    {
        std::printf("frames per block %d scale %g bytes %d\n", s.m_framesPerBlock, s.m_scale, s.m_compressedSize);
        // The loop includes NumBlocks() itself, so the offset table must hold one entry more than
        // there are blocks: with 3 blocks it prints entries 0 to 3.
        for (int b = 0; b <= s.NumBlocks(); ++b)
            std::printf("block %d at %d\n", b, s.m_blockByteIndex.Get()[b]);
    }
    for (int i = 0; i < s.m_numSubstreams; ++i)
    {
        const Morph::CMorphSubstream& sub = s.m_substreams[(size_t)i];
        std::printf("target %d w", sub.m_targetIndex);
        for (int f = 0; f < s.m_numFrames; ++f)
        {
            // The two forms are indexed the other way round. A decoded row holds one frame's
            // weights for all sub-streams and is indexed by i, while an uncompressed sub-stream
            // holds its own keys and is indexed by f. A null row prints as 0, so in a compressed
            // stream a 0 can also mean that the frame was not decoded.
            const float* row = s.m_isCompressed ? s.GetUncompressedFrame(f) : nullptr;
            std::printf(" %g", s.m_isCompressed ? (row ? row[i] : 0.0f) : sub.m_keys[f]);
        }
        std::printf("\n");
    }
}

int MorphDump(const std::string& path)
{
    std::vector<u8> bytes;
    // The reader takes its length as an int, so a file above 0x7FFFFFFF bytes is refused before
    // the cast below could turn negative.
    if (!TOOLS_ReadFile(path, bytes) || bytes.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", path.c_str());
    Iff iff;
    if (!iff.open(path.c_str(), bytes.data(), (int)bytes.size()))
        return DatatoolError("%s: not a chunked file", path.c_str());
    // The three installs are undone in reverse order at the end. The checks that return early
    // stand above this point, so none of them leaves a manager installed.
    CGameEngineResources::Install();
    InstallResourceManagers();
    UncompressedAnimation::Install(32, 0x20000);
    int result = 0;
    {
        // This inner scope destroys the stream while the managers and the cache still exist. A
        // refused load is kept in result instead of being returned here, so that the removal below
        // still runs.
        Morph::CMorphStream s;
        if (!s.Load(iff))
            result = DatatoolError("%s: refused by the morph stream loader", path.c_str());
        else
            Print(s);
    }
    UncompressedAnimation::Remove();
    RemoveResourceManagers();
    CGameEngineResources::Remove();
    return result;
}

int MorphCommand(const std::vector<std::string>& args)
{
    // Tested before the write form, so "dump X" is read as a dump and not as a weight list named
    // dump. A lone "dump" falls through to the usage message.
    if (args.size() == 2 && args[0] == "dump")
        return MorphDump(args[1]);
    const char* usage = "morph WEIGHTS.msf OUT.msf [--compress] [--frames-per-block N] [--scale S] | morph "
                        "dump FILE";
    if (args.size() < 2)
        return DatatoolUsage("%s", usage);
    TOOLS_MorphOptions options;
    for (size_t i = 2; i < args.size(); ++i)
    {
        const std::string& a    = args[i];
        // A value option in last place has nothing to consume and ends in the usage message.
        // Otherwise ++i takes the value, so the loop does not see it as an option of its own.
        const bool         more = i + 1 < args.size();
        if (a == "--compress")
            options.compress = true;
        else if (a == "--frames-per-block" && more)
            options.framesPerBlock = std::atoi(args[++i].c_str());
        else if (a == "--scale" && more)
            options.scale = std::strtof(args[++i].c_str(), nullptr);
        else
            return DatatoolUsage("%s", usage);
    }
    std::vector<u8> text;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_MorphKeys keys;
    std::vector<u8> out;
    std::string     error;
    // The writer runs only if parsing succeeded, and both report through the same error string.
    // Nothing has been written to disk yet, so a bad weight list leaves an existing output file as
    // it was.
    if (!TOOLS_ParseMorphKeys(std::string(text.begin(), text.end()), keys, error) ||
        !TOOLS_WriteMorph(keys, out, error, options))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    std::printf("%s: %d sub-streams, %d frames, type %d, %u bytes\n", args[1].c_str(), (int)keys.targets.size(),
                keys.frames, options.compress ? 1 : 0, (unsigned)out.size());
    return 0;
}

DatatoolCommand s_Morph("morph",
                        "WEIGHTS.msf OUT.msf [--compress ...] | dump FILE    morph streams (weights over time)",
                        MorphCommand,
                        "morph WEIGHTS.msf OUT.mrp       write a morph stream from a weight list\n"
                        "  --compress                    coded blocks (type 1) instead of float keys\n"
                        "  --frames-per-block N          frames in each block (1 to 64, default 16)\n"
                        "  --scale S                     the weights' quantum (default 1/4096)\n"
                        "morph dump FILE                 print a morph stream as the engine decodes it\n");
} // namespace
