// Text: name hashing, message lookup by text identifier, and font measuring
// and queueing, on the sizes the game uses.
#include "data/text/Font.h"
#include "data/text/StringGroup.h"
#include "data/text/StringHash.h"
#include "data/text/TextGroups.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
const char* const kNames[] = {"$/Data/Levels/Menus/Begin/Begin.atr", "PlayerRunLoop", "Thug_Guard_03", "x"};

void HashNames(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* n : kNames)
            benchmark::DoNotOptimize(simple_string_hash(n));
}
BENCHMARK(HashNames);

void MessageLookup(benchmark::State& state)
{
    CTextGroups groups;
    CTextGroup* g = groups.AddGroup("$/bench.txm");
    for (int i = 0; i < 500; i++)
        g->m_Messages.Add(("message number " + std::to_string(i)).c_str(), 0);
    u32 id = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(groups.Text(0x10000 | (1 + id % 500)));
        ++id;
    }
}
BENCHMARK(MessageLookup);

// A standard font of 128 glyphs, 8 x 12 each, without a texture.
struct BenchFont : CFont
{
    BenchFont()
    {
        m_GlyphCount = 128;
        m_pSizes     = new CSize[128];
        m_pRects     = new CRect[128];
        for (int i = 0; i < 128; i++)
        {
            m_pSizes[i] = CSize{8, 12};
            m_pRects[i] = CRect{0, 0, 0, 0};
        }
    }
};

void FontMeasureLine(benchmark::State& state)
{
    BenchFont f;
    f32       w, h;
    for (auto _ : state)
    {
        f.GetSize("Press START to continue\nor SELECT to go back", w, h);
        benchmark::DoNotOptimize(w + h);
    }
}
BENCHMARK(FontMeasureLine);

// Queueing prints of 40 characters (a line of a menu); the queue is emptied
// untimed when the buffer is full.
void FontQueueLine(benchmark::State& state)
{
    // Queued prints hold the font's 32-bit engine address: it lives in the
    // engine's address space, not on the stack.
    BenchFont* f = new BenchFont;
    CFont::Install();
    const std::string line(40, 'A');
    for (auto _ : state)
    {
        f->PrintString(10, 10, line.c_str(), 1, 1, 0, 0, 0, 0);
        if (CFont::m_stringBufferOffset + 40 > CFont::STRING_BUFFER_SIZE)
        {
            state.PauseTiming();
            CFont::Install();
            state.ResumeTiming();
        }
    }
    CFont::Remove();
    delete f;
}
BENCHMARK(FontQueueLine);
} // namespace
