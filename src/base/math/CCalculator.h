// A small arithmetic language compiled into a flat byte program (opcodes,
// fill to a multiple of four, then an inline constant pool) and evaluated on
// floats against ten memory registers m1 to m10. Callers add named functions
// through a resolver.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

class CCalculator
{
public:
    // One 4-byte word of the constant pool: a float or a word (a function's
    // code or its context).
    union CConstant
    {
        float f;
        u32   w;
    };

    // What the resolver says a name is.
    enum
    {
        USER_NONE             = 0, // unknown: compilation fails
        USER_CONSTANT         = 1, // first word, as a float
        USER_FUNCTION         = 2, // float f(): first word
        USER_FUNCTION_OF_TOP  = 3, // float f(top): first word
        USER_CONTEXT_FUNCTION = 4, // float f(context): context first, f second
        USER_CONTEXT_OF_TOP   = 5, // float f(context, top): context first, f second
    };
    typedef float (*UserFunction)();
    typedef float (*UserFunctionOfTop)(float top);
    typedef float (*UserContextFunction)(u32 context);
    typedef float (*UserContextFunctionOfTop)(u32 context, float top);

    struct CUserFunctionInfo
    {
        int m_Type;
        u32 m_Word1;
        u32 m_Word2;
    };
    typedef CUserFunctionInfo (*Resolver)(const char* name, int length);

    // The word that stands for a user function in the constant pool: a
    // function gets a small number on first use, since a 32-bit word cannot
    // hold its address.
    template <typename F> static u32 FunctionCode(F f) { return RegisterFunction(reinterpret_cast<void (*)()>(f)); }
    template <typename F> static F   FunctionOf(u32 code) { return reinterpret_cast<F>(RegisteredFunction(code)); }

    class CCompiledCalculation
    {
    public:
        CCompiledCalculation() = default;
        CCompiledCalculation(const CCompiledCalculation& other);
        CCompiledCalculation& operator=(const CCompiledCalculation& other);

        void AddOpcodesAndConstants(const void* opcodes, int opcodeBytes, const CConstant* constants,
                                    int constantCount);

        x_std::string    m_Buffer;
        const CConstant* m_pConstants = nullptr;
    };

    enum
    {
        MEMORY_REGISTERS = 11, // m0 cannot be named
        STACK_SIZE       = 30,
        MAX_OPCODE_BYTES = 1000,
        MAX_CONSTANTS    = 100,
    };

    CCalculator();

    // False when the text is not a formula (syntax, leftover text, too long,
    // or needing more than the evaluation stack holds): "0" is compiled in its
    // place, so OUT always runs.
    static bool CompileCalculation(CCompiledCalculation& out, const char* text, Resolver resolver);
    float       Calculate(const CCompiledCalculation& program, float x);
    static void TestAll() {}

    float m_Memory[MEMORY_REGISTERS];

private:
    static u32 RegisterFunction(void (*f)());
    static void (*RegisteredFunction(u32 code))();
};
