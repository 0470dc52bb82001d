// Compiles arbitrary text as a formula, with a resolver that knows a name of
// every kind, and runs the result; whatever compiles must run within the
// evaluation stack, and whatever does not must run as 0.
#include "base/math/CCalculator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
float One() { return 1.0f; }
float Half(float v) { return v * 0.5f; }
float Context(u32 c) { return (float)c; }
float ContextTop(u32 c, float v) { return (float)c + v; }

CCalculator::CUserFunctionInfo Resolve(const char* name, int length)
{
    // The first letter picks the kind, so the fuzzer reaches each of them.
    const u32 word1 = (u32)length;
    switch (name[0])
    {
    case 'c':
        return {CCalculator::USER_CONSTANT, 0x40490FDBu, 0};
    case 'f':
        return {CCalculator::USER_FUNCTION, CCalculator::FunctionCode(&One), 0};
    case 'g':
        return {CCalculator::USER_FUNCTION_OF_TOP, CCalculator::FunctionCode(&Half), 0};
    case 'h':
        return {CCalculator::USER_CONTEXT_FUNCTION, word1, CCalculator::FunctionCode(&Context)};
    case 'k':
        return {CCalculator::USER_CONTEXT_OF_TOP, word1, CCalculator::FunctionCode(&ContextTop)};
    case 'z':
        return {7, 0, 0}; // not a kind
    default:
        return {CCalculator::USER_NONE, 0, 0};
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string                 text(reinterpret_cast<const char*>(data), size);
    CCalculator::CCompiledCalculation program;
    const bool                        ok = CCalculator::CompileCalculation(program, text.c_str(), Resolve);
    CCalculator                       calc;
    for (float x : {0.0f, -3.5f, 1e30f})
    {
        const float r = calc.Calculate(program, x);
        if (!ok && r != 0.0f)
            std::abort();
    }
    return 0;
}
