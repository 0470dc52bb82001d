/*
 * Compiles formula texts into programs and runs them on a calculator, checking results, refusals
 * and the compiled layout. Compilation is static and needs no calculator; running takes a
 * calculator, a program and the input x. Memory registers live in the calculator, so formulas run
 * on the same object can hand values to each other, while a new object starts from zeros. An
 * optional resolver supplies the names that the built-ins do not take.
 */
#include "base/math/CCalculator.h"
#include "base/x_printf.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
using Program = CCalculator::CCompiledCalculation;

// Compiles and runs in one step. A failed compile is recorded but does not stop the test, and the
// program then runs as zero. State left in calc by earlier calls stays visible.
float Eval(CCalculator& calc, const char* text, float x, CCalculator::Resolver resolver = nullptr)
{
    Program p;
    EXPECT_TRUE(CCalculator::CompileCalculation(p, text, resolver)) << text;
    return calc.Calculate(p, x);
}

// The capture hook is a plain function, so the text it collects has to live outside it. A test
// must clear this string before it starts capturing.
std::string s_Printed;
void        Capture(const char* text) { s_Printed += text; }

float Seven() { return 7.0f; }
float Twice(float v) { return 2.0f * v; }
float ContextPlusOne(u32 context) { return (float)context + 1.0f; }
float ContextTimes(u32 context, float v) { return (float)context * v; }

// Answers for one name with a kind and two words whose meaning depends on that kind: the bits of a
// float for a constant, the function's code for a plain function, or the context followed by the
// code for a context function.
CCalculator::CUserFunctionInfo Resolve(const char* name, int length)
{
    // The length decides where the name ends, so the pointer may lead into the middle of a
    // formula.
    const std::string n(name, length);
    if (n == "gravity")
        return {CCalculator::USER_CONSTANT, 0x41200000u, 0}; // 10.0f
    if (n == "seven")
        return {CCalculator::USER_FUNCTION, CCalculator::FunctionCode(&Seven), 0};
    if (n == "twice")
        return {CCalculator::USER_FUNCTION_OF_TOP, CCalculator::FunctionCode(&Twice), 0};
    // The context 40 is passed to ContextPlusOne, which makes the result 41.
    if (n == "forty")
        return {CCalculator::USER_CONTEXT_FUNCTION, 40, CCalculator::FunctionCode(&ContextPlusOne)};
    if (n == "triple")
        return {CCalculator::USER_CONTEXT_OF_TOP, 3, CCalculator::FunctionCode(&ContextTimes)};
    if (n == "m0" || n == "abs")                             // abs only when the built-in's count is wrong
        return {CCalculator::USER_CONSTANT, 0x3F800000u, 0}; // 1.0f
    // This kind tells the compiler that the name is unknown, and the formula is refused.
    return {CCalculator::USER_NONE, 0, 0};
}
} // namespace

TEST(Calculator, EvaluatesWithPrecedenceFunctionsAndInput)
{
    struct Case
    {
        const char* text;
        float       x, result;
    };
    // Angles are in degrees. Input outside a function's domain is clamped: asin(2) acts as asin(1)
    // and gives 90, and sqrt(-4) gives 0. The remainder works on truncated operands, so 7.9 % 3.2
    // is 7 % 3 = 1, and it keeps the sign of the left side.
    const Case cases[] = {
        {"2 + 3 * 4", 0, 14},      {"(2 + 3) * 4", 0, 20},    {"-x * 2", 3, -6},
        {"10 - 4 - 3", 0, 3},      {"12 / 3 / 2", 0, 2},      {"7 % 3", 0, 1},
        {"7.9 % 3.2", 0, 1},       {"-7 % 3", 0, -1},         {".5 + 5.", 0, 5.5f},
        {"\t1.25*X ", 4, 5},       {"sin(90)", 0, 1},         {"cos(180)", 0, -1},
        {"tan(45)", 0, 1},         {"asin(2)", 0, 90},        {"acos(-3)", 0, 180},
        {"atan(1)", 0, 45},        {"sqrt(-4)", 0, 0},        {"sqrt(16)", 0, 4},
        {"abs(-2.5)", 0, 2.5f},    {"fit(5, 0, 3)", 0, 3},    {"fit(-1, 0, 3)", 0, 0},
        {"fit(2, 0, 3)", 0, 2},    {"max(1, 7, 3)", 0, 7},    {"MIN(4, -2, 9)", 0, -2},
        {"min(4)", 0, 4},          {"pi", 0, 3.1415927f},     {"PI()", 0, 3.1415927f},
        {"x > 1 and x < 3", 2, 1}, {"x > 1 AND x < 3", 3, 0}, {"x < 1 or x > 3 or x == 2", 2, 1},
        {"1 + 1 == 2", 0, 1},      {"3 >= 3", 0, 1},          {"3 != 3", 0, 0},
        {"2 <= 1", 0, 0},          {"1 < 2 < 3", 0, 1}, // (1 < 2) < 3
        {"1, 2, x", 9, 9},                              // every value stays; the last is the result
        {"1 / 0 > 1000", 0, 1},
    };
    CCalculator calc;
    for (const Case& c : cases)
        EXPECT_NEAR(Eval(calc, c.text, c.x), c.result, 2e-4f) << c.text; // the library's sine is good to 1e-4
}

TEST(Calculator, MemoryRegistersPassValuesBetweenFormulas)
{
    CCalculator calc;
    for (float m : calc.m_Memory)
        EXPECT_EQ(m, 0.0f);
    // The comma runs the parts in order: m1 becomes 5 * 2 = 10 first, then the second part reads
    // it and leaves 11 as the result.
    EXPECT_EQ(Eval(calc, "m1 = x * 2, m1 + 1", 5), 11.0f);
    EXPECT_EQ(calc.m_Memory[1], 10.0f);
    EXPECT_EQ(Eval(calc, "m1", 0), 10.0f);
    // Assignment groups from the right and yields the stored value, so 3 goes to m2 and then to
    // m10.
    EXPECT_EQ(Eval(calc, "M10 = m2 = 3", 0), 3.0f);
    EXPECT_EQ(calc.m_Memory[10], 3.0f);
    EXPECT_EQ(calc.m_Memory[2], 3.0f);
    EXPECT_EQ(Eval(calc, "m1 == 10", 0), 1.0f); // a comparison, not a store
    EXPECT_EQ(calc.m_Memory[1], 10.0f);
    // A second calculator does not see the 10 stored in the first one's register.
    CCalculator fresh;
    EXPECT_EQ(Eval(fresh, "m1", 0), 0.0f);
}

TEST(Calculator, MalformedFormulasAreRefusedAndRunAsZero)
{
    std::string manyConstants, deepStack, deepNesting, longProgram;
    // 101 different numbers, 0 to 100, one more constant than a program can hold.
    for (int i = 0; i < 101; ++i)
        manyConstants += (i ? "+" : "") + std::to_string(i);
    for (int i = 0; i < 31; ++i)
        deepStack += (i ? "," : "") + std::string("x");
    // Balanced and with a single constant, so only the nesting depth can cause the refusal.
    for (int i = 0; i < 100; ++i)
        deepNesting += "(";
    deepNesting += "1";
    deepNesting.append(100, ')');
    for (int i = 0; i < 400; ++i)
        longProgram += i ? "+-x" : "x"; // three opcode bytes each

    // Compiled without a resolver, so names outside the built-ins are errors. Registers run from
    // m1 to m10, which makes m0 and m11 unknown, and x cannot be assigned to.
    const char* cases[] = {
        "1e3",
        "3 +",
        "(1",
        "1)",
        "",
        "--3",
        "x = 3",
        ".",
        "x > 1 and x < 3 or x == 0", // one chain may not mix and/or
        "m0",
        "m11",
        "unknown(2)",
        "sin(1, 2)",
        "fit(1, 2)",
        "random(1, 2, 3)",
        "min()", // nothing to reduce
        "2 3",
        "x # comment",
        manyConstants.c_str(),
        deepStack.c_str(), // 31 values on a 30-entry stack
        deepNesting.c_str(),
        longProgram.c_str(),
    };
    CCalculator calc;
    // With a nonzero register here and x = 3 below, a zero result cannot simply come from zero
    // inputs.
    calc.m_Memory[1] = 5;
    for (const char* text : cases)
    {
        Program p;
        EXPECT_FALSE(CCalculator::CompileCalculation(p, text, nullptr)) << text;
        EXPECT_EQ(calc.Calculate(p, 3), 0.0f) << text;
    }
    Program p;
    EXPECT_FALSE(CCalculator::CompileCalculation(p, nullptr, nullptr));

    // At the limits: 100 constants, 30 stack entries.
    EXPECT_EQ(Eval(calc, manyConstants.substr(0, manyConstants.rfind('+')).c_str(), 0), 4950.0f);
    // Skipping the first "x," leaves exactly 30 values.
    EXPECT_EQ(Eval(calc, deepStack.substr(2).c_str(), 3), 3.0f);
    // With no argument of its own, min() still finds the 1 already on the stack, whereas alone it
    // is refused.
    EXPECT_EQ(Eval(calc, "1, min()", 0), 1.0f);
}

TEST(Calculator, ResolverAddsConstantsAndFunctions)
{
    CCalculator calc;
    EXPECT_EQ(Eval(calc, "gravity * 2", 0, Resolve), 20.0f);
    EXPECT_EQ(Eval(calc, "seven + seven()", 0, Resolve), 14.0f);
    EXPECT_EQ(Eval(calc, "twice(x + 1)", 4, Resolve), 10.0f);
    EXPECT_EQ(Eval(calc, "forty", 0, Resolve), 41.0f);
    EXPECT_EQ(Eval(calc, "triple(x)", 5, Resolve), 15.0f);
    // Names the built-ins leave over; the arguments of a user name stay on
    // the stack: 1 + (1, 2, 1) leaves 3 on top.
    EXPECT_EQ(Eval(calc, "m0 + abs(1, 2)", 0, Resolve), 3.0f);
    // With its proper single argument abs is the built-in, giving 3 and not the resolver's 1.
    EXPECT_EQ(Eval(calc, "abs(-3)", 0, Resolve), 3.0f);
    Program p;
    EXPECT_FALSE(CCalculator::CompileCalculation(p, "nothing", Resolve));
    EXPECT_FALSE(CCalculator::CompileCalculation(p, "twice", Resolve)); // f(top) with no value under it
}

TEST(Calculator, RemainderAndRandomRangesHaveDefinedResults)
{
    CCalculator calc;
    EXPECT_EQ(Eval(calc, "5 % 0", 0), 0.0f);
    // The divisor is truncated to 0 before use, so this is the same case as the line above.
    EXPECT_EQ(Eval(calc, "5 % 0.5", 0), 0.0f);
    EXPECT_EQ(Eval(calc, "x % 3", -2147483648.0f), -2.0f);
    // The lowest integer divided by -1 has no int quotient, and in C++ the plain remainder would
    // be undefined; the calculator gives 0.
    EXPECT_EQ(Eval(calc, "x % -1", -2147483648.0f), 0.0f);
    EXPECT_EQ(Eval(calc, "x % 2", 1e20f), 1.0f); // saturates at the largest integer

    s_Printed.clear();
    x_SetPrintCapture(Capture);
    // A reversed range is reported but still yields a value between the two bounds, and a negative
    // single bound gives one from -2 to 0.
    const float r  = Eval(calc, "random(5, 1)", 0);
    const float r1 = Eval(calc, "random(-2)", 0);
    const float r2 = Eval(calc, "random(1, 5) + random(2) + random()", 0);
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(s_Printed, "random(x,y) with invalid range x=5.000000 y=1.000000\n"
                         "random(x) with invalid x=-2.000000\n");
    EXPECT_GE(r, 1.0f);
    EXPECT_LE(r, 5.0f);
    EXPECT_GE(r1, -2.0f);
    EXPECT_LE(r1, 0.0f);
    EXPECT_GE(r2, 1.0f);
    // The upper limits add up to 5 + 2 + 1 = 8. These calls have valid ranges and add nothing to
    // the captured text.
    EXPECT_LE(r2, 8.0f);
}

TEST(Calculator, ProgramIsOpcodesFillAndConstants)
{
    Program p;
    ASSERT_TRUE(CCalculator::CompileCalculation(p, "2 + x", nullptr));
    const u8 ops[] = {4, 0, 3, 5, 0};
    // Five opcode bytes are filled with three spaces to 8, so the constants start at a multiple of
    // four; one 4-byte float then makes 12.
    ASSERT_EQ(p.m_Buffer.size(), 12u);
    EXPECT_EQ(std::memcmp(p.m_Buffer.data(), ops, 5), 0);
    EXPECT_EQ(std::memcmp(p.m_Buffer.data() + 5, "   ", 3), 0);
    EXPECT_EQ((const char*)p.m_pConstants, p.m_Buffer.data() + 8);
    EXPECT_EQ(p.m_pConstants[0].f, 2.0f);

    // A copy points into its own buffer.
    Program copy(p), assigned;
    assigned = p;
    // Emptying the source shows that both duplicates run from their own opcodes and constants.
    // Copying m_pConstants as it stands would leave them pointing into this buffer.
    p.m_Buffer.clear();
    CCalculator calc;
    EXPECT_EQ((const char*)copy.m_pConstants, copy.m_Buffer.data() + 8);
    EXPECT_EQ(calc.Calculate(copy, 1), 3.0f);
    EXPECT_EQ(calc.Calculate(assigned, 2), 4.0f);
    EXPECT_EQ(calc.Calculate(Program(), 2), 0.0f); // never compiled
}
