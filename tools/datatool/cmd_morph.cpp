// datatool morph WEIGHTS.msf OUT.mrp: writes a morph stream ("STRM" with
//   float keys) from a weight list (see lib/MorphWriter.h).
// datatool morph dump FILE: loads the stream through the engine's reader
//   and prints its header, its sub-streams' targets and every weight.

#include "animation/MorphStream.h"
#include "base/Iff.h"
#include "datatool/Command.h"
#include "lib/MorphWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
int Dump(const std::string& path)
{
    std::vector<u8> bytes;
    if (!TOOLS_ReadFile(path, bytes) || bytes.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", path.c_str());
    Iff iff;
    if (!iff.open(path.c_str(), bytes.data(), (int)bytes.size()))
        return DatatoolError("%s: not a chunked file", path.c_str());
    Morph::CMorphStream s;
    if (!s.Load(iff))
        return DatatoolError("%s: refused by the morph stream loader", path.c_str());
    std::printf("frames %d rate %d duration %g sub-streams %d\n", s.m_numFrames, s.m_frameRate, s.m_duration,
                s.m_numSubstreams);
    for (const Morph::CMorphSubstream& sub : s.m_substreams)
    {
        std::printf("target %d w", sub.m_targetIndex);
        for (int f = 0; f < s.m_numFrames; ++f)
            std::printf(" %g", sub.m_keys[f]);
        std::printf("\n");
    }
    return 0;
}

int MorphCommand(const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if (args.size() != 2)
        return DatatoolError("usage: morph WEIGHTS.msf OUT.mrp | morph dump FILE");
    std::vector<u8> text;
    if (!TOOLS_ReadFile(args[0], text))
        return DatatoolError("cannot read %s", args[0].c_str());
    TOOLS_MorphKeys keys;
    std::vector<u8> out;
    std::string     error;
    if (!TOOLS_ParseMorphKeys(std::string(text.begin(), text.end()), keys, error) ||
        !TOOLS_WriteMorph(keys, out, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[1], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[1].c_str());
    std::printf("%s: %d sub-streams, %d frames, %u bytes\n", args[1].c_str(), (int)keys.targets.size(), keys.frames,
                (unsigned)out.size());
    return 0;
}

DatatoolCommand s_Morph("morph", "WEIGHTS.msf OUT.mrp | dump FILE    morph streams (weights over time)", MorphCommand);
} // namespace
