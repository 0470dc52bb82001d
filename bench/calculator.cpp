// Formula evaluations per second: the compiled program run once per value,
// against compiling the text again for every value (what a caller that kept
// only the text would pay).
#include "base/math/CCalculator.h"

#include <benchmark/benchmark.h>

namespace
{
const char* const kFormulas[] = {
    "x * 2 + 1",
    "fit(x * 0.5 - 3, 0, 100) + sin(x * 10)",
    "m1 = max(x, 3, m2), m1 > 4 and x < 100",
};

void BM_CompiledFormula(benchmark::State& state)
{
    CCalculator                       calc;
    CCalculator::CCompiledCalculation program;
    CCalculator::CompileCalculation(program, kFormulas[state.range(0)], nullptr);
    float x = 0.0f, sum = 0.0f;
    for (auto _ : state)
    {
        sum += calc.Calculate(program, x);
        x += 0.25f;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kFormulas[state.range(0)]);
}
BENCHMARK(BM_CompiledFormula)->DenseRange(0, 2);

void BM_ReparsedFormula(benchmark::State& state)
{
    CCalculator                       calc;
    CCalculator::CCompiledCalculation program;
    float                             x = 0.0f, sum = 0.0f;
    for (auto _ : state)
    {
        CCalculator::CompileCalculation(program, kFormulas[state.range(0)], nullptr);
        sum += calc.Calculate(program, x);
        x += 0.25f;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kFormulas[state.range(0)]);
}
BENCHMARK(BM_ReparsedFormula)->DenseRange(0, 2);
} // namespace
