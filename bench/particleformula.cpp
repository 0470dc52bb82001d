// One formula channel: the same text through its precompiled table function
// and through the interpreter.
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleFormulaHandler.h"

#include <benchmark/benchmark.h>

namespace
{
// Evaluates one formula text over and over for a particle that keeps ageing, through a function
// looked up once or through Evaluate on the text each time.
const char* const kFormula = "2*cos(45*t)-2";

struct FormulaRig
{
    FormulaRig()
    {
        def.m_Lifespan                       = 4.0f;
        particle.m_pPartDef                  = &def;
        // The handler finds its particle through this static pointer, so a rig must exist before
        // any evaluation.
        CParticleFormulaHandler::m_pParticle = &particle;
    }
    ~FormulaRig() { CParticleFormulaHandler::m_pParticle = nullptr; }
    CPartDef  def;
    CParticle particle;
};

void BM_FormulaTableFunction(benchmark::State& state)
{
    FormulaRig                    rig;
    const ParticleFormulaFunction f = CParticleFormulaHandler::GetFunctionAddress(kFormula);
    for (auto _ : state)
    {
        // Gives each call a new age. Nothing stops at the lifespan of 4, which is passed after
        // about 250 iterations.
        rig.particle.m_Age += 0.016f;
        benchmark::DoNotOptimize(f());
    }
}
BENCHMARK(BM_FormulaTableFunction);

void BM_FormulaInterpreter(benchmark::State& state)
{
    FormulaRig rig;
    for (auto _ : state)
    {
        rig.particle.m_Age += 0.016f;
        benchmark::DoNotOptimize(CParticleFormulaHandler::Evaluate(kFormula, nullptr));
    }
}
BENCHMARK(BM_FormulaInterpreter);
} // namespace
