// Feeds arbitrary bytes to the performance group reader: as a compiled group
// file, and (for text without NUL bytes, such as the seeds) as a saved group
// that datatool compiles first. Every stream read is decoded to its end.
#include "data/CompiledTextFileParser.h"
#include "data/TextFile.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"
#include "lib/PerfWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Read(const uint8_t* data, size_t size)
{
    CCompiledTextFileParser parser;
    if (!parser.OpenStream(data, int(size), "fuzz"))
        return;
    CPerformanceGroup group("fuzz");
    group.Parse(parser);
    for (int i = 0; i < group.Count(); ++i)
    {
        CPerformance&        p = *group.Performance(i);
        CPerformanceSnapShot snap;
        while (p.m_Stream.GetSnapShot(snap, p.m_Meters, p.m_Degrees))
        {
        }
        // An unopened text file writes nothing.
        CTextFile file;
        p.Save(file);
    }
    group.ByteSize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Read(data, size);
    std::vector<unsigned char> bytes(data, data + size);
    std::string                text, error;
    PERF_Dump(bytes, text, error);
    if (size && !std::memchr(data, 0, size))
    {
        std::vector<unsigned char> compiled;
        if (PERF_Compile(std::string(reinterpret_cast<const char*>(data), size), compiled, error) && !compiled.empty())
            Read(compiled.data(), compiled.size());
    }
    return 0;
}
