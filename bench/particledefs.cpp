// Reading 500 particle definitions through the loader, from plain text and
// from the compiled form of the same text.
#include "base/x_memory.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "lib/ParticleCompiler.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
// Times CLoadParticle::LoadPartDef filling a CEffectSys with definitions that share one text but
// not one name. Load prepares the names and, for the compiled case, the bytes before timing
// starts. Each iteration then builds an effect system, gives every name a new parser of the chosen
// kind, and empties the system again, so both benchmarks differ only in the parser.
const int kDefinitions = 500;

// A definition of the size the game's run to: some forty keyword entries.
const char* const kDefinition = "*PARTDEF = \"spark\"\n"
                                "*VERSION = 2.0\n*PRIORITY = 2\n*LIFESPAN = 1.5\n*RAND_LIFESPAN = 0.25\n"
                                "*SPEED = 1.0\n*RAND_SPEED = 0.1\n*VELOCITY[3] = { 0.0, 3.0, 0.0 }\n"
                                "*RAND_VELOCITY[3] = { 1.0, 0.5, 1.0 }\n*ACCELERATION[3] = { 0.0, -1.0, 0.0 }\n"
                                "*MAX_VELOCITY = 20.0\n*INIT_ROTATION[3] = { 0.0, 0.0, 0.5 }\n"
                                "*ROTATIONAL_VEL[3] = { 0.0, 0.0, 1.0 }\n*MASS = 1.0\n*DRAG = 0.1\n"
                                "*GRAVITY_RATIO = 0.5\n*ALIGNMENT = \"SCREEN\"\n*TEXTURE_SET = \"$\\spark.tga\"\n"
                                "*ANIM_FRAME_COUNT = 8\n*ANIM_FRAMES_PER_TEXTURE = 4\n*TEXTURE_FRAMERATE = 12.0\n"
                                "*TEXTURE_PLAYBACK = \"PINGPONG\"\n*TEXTURE_PLACEMENT = \"CENTER\"\n"
                                "*TEXTURE_SCALE[3] = { 0.2, 0.2, 0.2 }\n*SCALE_TO[3] = { 0.5, 0.5, 0.5 }\n"
                                "*TEXTURE_RAND_SCALE[3] = { 0.05, 0.05, 0.05 }\n*BLEND_MODE = \"ADD\"\n"
                                "*NUM_COLORS = \"TWO\"\n*COLOR1[4] = { 255, 200, 60, 255 }\n"
                                "*COLOR2[4] = { 255, 80, 0, 128 }\n*COLOR_PULSE_TYPE = \"PINGPONG\"\n"
                                "*COLOR_PULSE_PER_SEC = 2.0\n*COLOR_2_RATIO = 0.5\n*DRAW_ORDER = \"DRAWORDER_SORTED\"\n"
                                "*FADEIN_TIME = 0.1\n*FADEOUT_TIME = 0.4\n*SCALE_NEAR = 1.0\n*SCALE_FAR = 0.5\n"
                                "*SCALE_NEAR_DIST = 2.0\n*SCALE_FAR_DIST = 40.0\n*VISIBLE_FAR = 80.0\n"
                                "*FORMULA_A = \"1-tr\"\n*PHYSICS = 1\n*ADD_PARENT_VEL = 0\n";

void Load(benchmark::State& state, bool compiled)
{
    x_MemoryInit();
    std::vector<unsigned char> bytes;
    std::string                error;
    // The text is compiled once, outside the timed loop, so the compiled figures cover reading
    // only. A failed compile reports its error instead of timing nothing.
    if (compiled && !PARTICLE_Compile(kDefinition, ParticleFileKind::PARTICLE, bytes, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string          text(kDefinition);
    std::vector<x_std::string> names;
    // Gives spark0 to spark499, so every load in a pass brings a name of its own.
    for (int i = 0; i < kDefinitions; ++i)
        names.push_back(x_std::string(("spark" + std::to_string(i)).c_str()));
    for (auto _ : state)
    {
        // Built anew in each iteration, so no pass meets the definitions of the one before.
        CEffectSys    effects;
        CLoadParticle loader;
        for (x_std::string& name : names)
        {
            if (compiled)
            {
                CCompiledTextFileParser parser;
                // The parser is started four bytes into the compiled output, and the length is cut
                // by the same four: 1000 bytes would be passed as 996. Changing one without the
                // other would make it read past the end or stop early.
                parser.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, "spark");
                loader.LoadPartDef(effects, parser, name);
            }
            else
            {
                CPlainTextFileParser parser("spark");
                parser.Load(text.c_str(), (int)text.size());
                loader.LoadPartDef(effects, parser, name);
            }
        }
        benchmark::DoNotOptimize(effects.GetFirstPartDef());
        // Runs inside the loop, so releasing the definitions is part of the measured time.
        effects.EmptyAllLists();
    }
    state.SetItemsProcessed(state.iterations() * kDefinitions);
    x_MemoryKill();
}

void BM_FiveHundredDefinitionsPlain(benchmark::State& state) { Load(state, false); }
BENCHMARK(BM_FiveHundredDefinitionsPlain)->Unit(benchmark::kMillisecond);

void BM_FiveHundredDefinitionsCompiled(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_FiveHundredDefinitionsCompiled)->Unit(benchmark::kMillisecond);
} // namespace
