// The debug text the profiling pages add every frame: dozens of anonymous
// lines that live for one frame, placed and then dropped by the next update;
// and a warning checked against a full warnings store.
#include "base/Iff.h"
#include "data/text/Font.h"
#include "debug/DebugMessages.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "lib/FontWriter.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
// The debug font as the sample disc builds it, read without its texture:
// lines are measured in it as they are placed.
bool LoadDebugFont(CFont& font)
{
    std::vector<unsigned char> file, texture;
    std::string                textureName, error;
    Iff                        iff;
    return TOOLS_BuildFontFromDescription("sheet builtin 1\ntexture $/Data/Fonts/d.bmp\n", file, texture, textureName,
                                          error) &&
           iff.open("debug font", file.data(), (int)file.size()) && font.Load(iff, false);
}

void DebugMessagesFrame(benchmark::State& state)
{
    const int lines = (int)state.range(0);
    CFont     font;
    if (!LoadDebugFont(font))
    {
        state.SkipWithError("the debug font did not build");
        return;
    }
    CDebugMessages messages;
    int            placed = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < lines; ++i)
            messages.Addf(nullptr, CDebugMessages::PLACE_BOTTOM_RIGHT, 0.0f, "%-12s %6.2f ms %5d", "Update", 1.25f * i,
                          i);
        messages.Place(
            font, 640.0f, 448.0f, [](f32, f32, const char*, color, void* n) { ++*(int*)n; }, &placed);
        messages.Update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(placed);
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(DebugMessagesFrame)->Arg(10)->Arg(60);

void WarningAgainstAFullStore(benchmark::State& state)
{
    CRunTimeWarningsDebugMenu::Clear();
    for (int i = 0; i < 50; ++i)
        CRunTimeWarningsDebugMenu::Printf("Can't find actor type '$/Data/Actors/Type%02d.atr'", i);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRunTimeWarningsDebugMenu::Printf("can't find actor type '$/data/actors/type49.atr'"));
    CRunTimeWarningsDebugMenu::Clear();
}
BENCHMARK(WarningAgainstAFullStore);
} // namespace
