// Reading the same large property file in plain and compiled form.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "lib/PropCompiler.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
// Times two property parsers over one generated text of 2,000 actor blocks. The text is built on
// the first call and kept in a static, so later calls return the same string. The plain benchmark
// loads that text in each iteration, while the compiled one turns it into bytes once, before the
// timed loop, and opens those bytes in each iteration. Both walk their properties through ReadAll
// and report the size of the plain text, so their byte rates can be compared directly.
const std::string& LargeText()
{
    static std::string text;
    if (text.empty())
    {
        for (int i = 0; i < 2000; ++i)
        {
            text += "*Actor = \"Thug" + std::to_string(i) + "\"\n{\n";
            text += "\t*Health = " + std::to_string(100 + i) + "\n";
            text += "\t*Speed = 2.5\n\t*Name = \"crew member\"\n";
            text += "\t*Pos[3] = { 1.0, 2.0, " + std::to_string(i) + ".5 }\n";
            text += "\t*Rot[4] = { 0.0, 0.0, 0.0, 1.0 }\n}\n";
        }
    }
    return text;
}

void ReadAll(CTextFileParser& p, benchmark::State& state)
{
    int     n = 0;
    float   f;
    int     i;
    vector3 v;
    while (p.GetNext())
    {
        n += p.Get(&i) + p.Get(&f) + p.GetNext(&v);
    }
    // Using the sum keeps the compiler from dropping the reads.
    benchmark::DoNotOptimize(n);
    (void)state;
}

void BM_ReadPlain(benchmark::State& state)
{
    const std::string& text = LargeText();
    for (auto _ : state)
    {
        CPlainTextFileParser p;
        p.Load(text.data(), (int)text.size());
        ReadAll(p, state);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ReadPlain);

void BM_ReadCompiled(benchmark::State& state)
{
    std::vector<unsigned char> bytes;
    std::string                error;
    PROP_Compile(LargeText(), "atr", bytes, error);
    for (auto _ : state)
    {
        CCompiledTextFileParser p;
        // The stream starts after the first 4 bytes of the compiled output, so the length shrinks
        // by the same 4.
        p.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, "bench");
        ReadAll(p, state);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)LargeText().size());
}
BENCHMARK(BM_ReadCompiled);
} // namespace
