#include "particles/ParticleFormulaHandler.h"

#include "base/math/CCalculator.h"

float CParticleFormulaHandler::Evaluate(const char* text, int* ok)
{
    CCalculator::CCompiledCalculation program;
    const bool                        compiled = CCalculator::CompileCalculation(program, text ? text : "", nullptr);
    if (ok)
        *ok = compiled ? 1 : 0;
    CCalculator calculator;
    return calculator.Calculate(program, 0.0f);
}
