/*
 * Compiles a formula text into a byte program and runs it on a small float stack. Compiler is a
 * recursive-descent parser that emits postfix code as it reads: operands first, then their
 * operator. StackFits checks the finished program, which lets Calculate run without stack checks
 * of its own. CompileCalculation packs opcodes and constants into one buffer that Calculate walks
 * from start to OP_END. The registers m1 to m10 belong to the CCalculator, so their values carry
 * over from one calculation to the next.
 */
#include "base/math/CCalculator.h"

#include "base/x_math.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "host/fatal.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
// The order matters: Calculate's default case takes OP_ADD to OP_OR as the range of two-operand
// operators. An opcode that carries a register, constant index or argument count has it in the
// byte after it, and both StackFits and Calculate must step over that byte.
enum Op : u8
{
    OP_END,
    OP_STORE,
    OP_MEMORY,
    OP_INPUT,
    OP_CONSTANT,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD,
    OP_NEG,
    OP_EQ,
    OP_NE,
    OP_GT,
    OP_GE,
    OP_LT,
    OP_LE,
    OP_AND,
    OP_OR,
    OP_MAX,
    OP_MIN,
    OP_FIT,
    OP_ABS,
    OP_SIN,
    OP_COS,
    OP_TAN,
    OP_ASIN,
    OP_ACOS,
    OP_ATAN,
    OP_SQRT,
    OP_RANDOM,
    OP_RANDOM_X,
    OP_RANDOM_XY,
    OP_USER,
    OP_USER_TOP,
    OP_USER_CONTEXT,
    OP_USER_CONTEXT_TOP,
    OP_COUNT
};

// Deeper nesting of brackets, arguments or assignments is refused, so that a
// hostile formula cannot exhaust the compiler's own stack.
constexpr int kMaxNesting = 64;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char c) { return IsLetter(c) || IsDecimalDigit(c) || c == '_'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The built-in's spelling must be lower case, since only the formula's side is folded. A shorter
// built-in stops the loop at its terminating zero, and the last test rejects a longer one, so "si"
// does not match "sin".
bool SameName(const char* name, int length, const char* builtin)
{
    for (int i = 0; i < length; ++i)
        if (Lower(name[i]) != builtin[i])
            return false;
    return builtin[length] == 0;
}

// A name may appear more than once with different argument counts; Function takes the first row
// where both agree, which is how the three forms of random are told apart.
struct BuiltIn
{
    const char* name;
    int         arguments; // -1: any number
    u8          op;
};
const BuiltIn kBuiltIns[] = {
    {"abs", 1, OP_ABS},       {"sin", 1, OP_SIN},         {"cos", 1, OP_COS},          {"tan", 1, OP_TAN},
    {"asin", 1, OP_ASIN},     {"acos", 1, OP_ACOS},       {"atan", 1, OP_ATAN},        {"sqrt", 1, OP_SQRT},
    {"fit", 3, OP_FIT},       {"min", -1, OP_MIN},        {"max", -1, OP_MAX},         {"pi", 0, OP_CONSTANT},
    {"random", 0, OP_RANDOM}, {"random", 1, OP_RANDOM_X}, {"random", 2, OP_RANDOM_XY},
};

// Each parsing method either succeeds with its code emitted or returns false. A plain false lets
// the caller rewind and try another reading; Fail also sets m_Fatal, which ends the whole
// compilation.
class Compiler
{
public:
    Compiler(const char* text, CCalculator::Resolver resolver) : m_Text(text), m_Resolver(resolver) {}

    // Parsing stops quietly at the first text it cannot use, so the check for the terminating zero
    // is what refuses a formula such as "x + 1 )". OP_END must be emitted before StackFits, which
    // looks for it.
    bool Compile()
    {
        if (!Expression())
            return false;
        Blanks();
        return !m_Fatal && m_Text[m_Pos] == 0 && Emit(OP_END) && StackFits();
    }

    u8                     m_Ops[CCalculator::MAX_OPCODE_BYTES];
    int                    m_OpCount = 0;
    CCalculator::CConstant m_Constants[CCalculator::MAX_CONSTANTS];
    int                    m_ConstantCount = 0;

private:
    // A point to rewind to. Text position, opcodes and constants go back together, so an abandoned
    // reading leaves no code or constants behind.
    struct Mark
    {
        int pos, ops, constants;
    };
    Mark Save() const { return {m_Pos, m_OpCount, m_ConstantCount}; }
    // Returns false so that a caller can rewind and report failure in one expression, as in
    // "Primary() || Restore(m)". m_Fatal is left as it is.
    bool Restore(const Mark& m)
    {
        m_Pos           = m.pos;
        m_OpCount       = m.ops;
        m_ConstantCount = m.constants;
        return false;
    }

    void Blanks()
    {
        while (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t')
            ++m_Pos;
    }
    // Blanks, then the exact characters.
    bool Match(const char* s)
    {
        Blanks();
        const int n = (int)std::strlen(s);
        if (std::strncmp(m_Text + m_Pos, s, n) != 0)
            return false;
        m_Pos += n;
        return true;
    }
    // A word of the "and"/"or" chain: any case, not followed by a name character.
    bool MatchWord(const char* word)
    {
        Blanks();
        const int n = (int)std::strlen(word);
        for (int i = 0; i < n; ++i)
            if (Lower(m_Text[m_Pos + i]) != word[i])
                return false;
        // Without this test the start of a longer name, such as "order", would be read as the
        // operator "or".
        if (IsNameChar(m_Text[m_Pos + n]))
            return false;
        m_Pos += n;
        return true;
    }

    // A full program is fatal, not a cause to rewind: another reading of the same text must not
    // hide that the formula is too long.
    bool Emit(u8 op)
    {
        if (m_OpCount >= CCalculator::MAX_OPCODE_BYTES)
            return Fail();
        m_Ops[m_OpCount++] = op;
        return true;
    }
    bool Emit(u8 op, int index) { return Emit(op) && Emit((u8)index); }
    // Index of the first of COUNT new constant words, or -1.
    int AddConstants(const u32* words, int count)
    {
        // Checked for the whole group before anything is stored, so a multi-word entry is added
        // entirely or not at all.
        if (m_ConstantCount + count > CCalculator::MAX_CONSTANTS)
        {
            Fail();
            return -1;
        }
        const int first = m_ConstantCount;
        for (int i = 0; i < count; ++i)
            m_Constants[m_ConstantCount++].w = words[i];
        return first;
    }
    bool EmitConstant(float value)
    {
        u32 w;
        // The pool holds raw 32-bit words, so the float's bits are copied unchanged. Each literal
        // gets its own entry, even when its value is already there.
        std::memcpy(&w, &value, 4);
        const int i = AddConstants(&w, 1);
        return i >= 0 && Emit(OP_CONSTANT, i);
    }
    bool Fail()
    {
        m_Fatal = true;
        return false;
    }

    // A name token at the current position (after blanks): its length, or 0.
    int NameAt()
    {
        Blanks();
        if (!IsLetter(m_Text[m_Pos]))
            return 0;
        int n = 1;
        while (IsNameChar(m_Text[m_Pos + n]))
            ++n;
        return n;
    }
    // m1 to m10 in either case; 0 for any other name.
    static int MemoryIndex(const char* name, int length)
    {
        if (Lower(name[0]) != 'm')
            return 0;
        if (length == 2 && name[1] >= '1' && name[1] <= '9')
            return name[1] - '0';
        if (length == 3 && name[1] == '1' && name[2] == '0')
            return 10;
        return 0;
    }

    // Assignments separated by commas. Each leaves its value on the stack and the last one is the
    // result: "m1 = 2, m1 * 3" ends with 2 and 6 on the stack and gives 6.
    bool Expression()
    {
        if (!Assignment())
            return false;
        for (;;)
        {
            const Mark m = Save();
            if (!Match(",") || !Assignment())
            {
                // The comma is given back when no assignment follows it, so Compile or the
                // enclosing bracket finds it unread and refuses the formula.
                Restore(m);
                return !m_Fatal;
            }
        }
    }

    // Brackets and function arguments lead back here as well, so this one counter bounds all of
    // the parser's recursion. A failure on depth leaves the count raised, which does no harm
    // because it is fatal.
    bool Assignment()
    {
        if (++m_Nesting > kMaxNesting)
            return Fail();
        const bool ok = AssignmentBody();
        --m_Nesting;
        return ok;
    }

    // Tries "register = value" first and falls back to an ordinary expression. The value is itself
    // an Assignment, so "m1 = m2 = 3" stores to m2 and then to m1.
    bool AssignmentBody()
    {
        const Mark m   = Save();
        const int  len = NameAt();
        const int  reg = len ? MemoryIndex(m_Text + m_Pos, len) : 0;
        if (reg)
        {
            m_Pos += len;
            // The look at the next character keeps "m1 == 2" a comparison: its first "=" matches,
            // the second one rejects the assignment, and the rewind lets Conditional read m1 as an
            // operand.
            if (Match("=") && m_Text[m_Pos] != '=' && Assignment() && Emit(OP_STORE, reg))
                return true;
            if (m_Fatal)
                return false;
            Restore(m);
        }
        return Conditional();
    }

    // Both sides of "and" and "or" are compiled as plain operands, so both are evaluated whatever
    // the first one gives; an assignment or random call on the right still happens.
    bool Conditional()
    {
        if (!Relational())
            return false;
        int chain = 0; // OP_AND or OP_OR once the chain has started
        for (;;)
        {
            const Mark m  = Save();
            int        op = MatchWord("and") ? OP_AND : MatchWord("or") ? OP_OR : 0;
            if (!op)
                return true;
            // "x and m1 or m2" is refused, while "(x and m1) or m2" passes because the brackets
            // start a chain of their own.
            if (chain && chain != op)
                return Fail(); // one chain may not mix "and" and "or"
            chain = op;
            // An operator without a right operand is not an error here: the text rewinds to just
            // before it and the part already parsed stands. The unread operator then makes a
            // caller refuse the formula.
            if (!Relational() || !Emit((u8)op))
                return m_Fatal ? false : (Restore(m), true);
        }
    }

    struct OpText
    {
        const char* text;
        u8          op;
    };
    // OPERAND, then any number of the operators and OPERAND, left to right.
    template <int N> bool Chain(bool (Compiler::*operand)(), const OpText (&ops)[N])
    {
        if (!(this->*operand)())
            return false;
        for (;;)
        {
            // Saved before each operator, so a failed step drops only that step. For "x * 2 +" the
            // code for "x * 2" stays and "+" is left unread.
            const Mark m  = Save();
            u8         op = 0;
            for (const OpText& o : ops)
                if (Match(o.text))
                {
                    op = o.op;
                    break;
                }
            if (!op || !(this->*operand)() || !Emit(op))
                return m_Fatal ? false : (Restore(m), true);
        }
    }

    // Comparisons give 1 or 0 and chain from the left, so "1 < x < 3" compares the result of "1 <
    // x" with 3 and is 1 for x = 5 too.
    bool Relational()
    {
        // The first match wins, so ">=" and "<=" must stand ahead of ">" and "<"; otherwise "x >=
        // 1" would match ">" and leave "= 1" behind.
        static const OpText kOps[] = {{">=", OP_GE}, {">", OP_GT},  {"<=", OP_LE},
                                      {"<", OP_LT},  {"!=", OP_NE}, {"==", OP_EQ}};
        return Chain(&Compiler::Additive, kOps);
    }

    bool Additive()
    {
        static const OpText kOps[] = {{"+", OP_ADD}, {"-", OP_SUB}};
        return Chain(&Compiler::Multiplicative, kOps);
    }

    bool Multiplicative()
    {
        static const OpText kOps[] = {{"*", OP_MUL}, {"/", OP_DIV}, {"%", OP_MOD}};
        return Chain(&Compiler::Unary, kOps);
    }

    // One sign at most, applied to a single Primary before any multiplication: "-x * 2" negates x
    // first. "--x" is refused, but "-(-x)" is accepted.
    bool Unary()
    {
        const Mark m = Save();
        if (Match("+"))
            return Primary() || Restore(m);
        if (Match("-"))
            return (Primary() && Emit(OP_NEG)) || Restore(m);
        return Primary() || Restore(m);
    }

    bool Primary()
    {
        const Mark m = Save();
        Blanks();
        const char c = m_Text[m_Pos];
        if (c == '(')
        {
            ++m_Pos;
            if (Expression() && Match(")"))
                return true;
            return Restore(m);
        }
        // The digit after a leading point is required, so ".5" is a number and a lone "." is not.
        if (IsDecimalDigit(c) || (c == '.' && IsDecimalDigit(m_Text[m_Pos + 1])))
            return Number() || Restore(m);
        const int len = NameAt();
        if (!len)
            return false;
        const char* name = m_Text + m_Pos;
        m_Pos += len;
        // "x", in either case, and the register names are taken before any function lookup, so a
        // built-in or resolver name spelled like them is never reached.
        if (len == 1 && Lower(name[0]) == 'x')
            return Emit(OP_INPUT) || Restore(m);
        if (const int reg = len <= 3 ? MemoryIndex(name, len) : 0)
            return Emit(OP_MEMORY, reg) || Restore(m);
        return Function(name, len) || Restore(m);
    }

    // Built in single precision, digit by digit.
    bool Number()
    {
        float value = 0.0f;
        while (IsDecimalDigit(m_Text[m_Pos]))
            value = value * 10.0f + (float)(m_Text[m_Pos++] - '0');
        if (m_Text[m_Pos] == '.')
        {
            ++m_Pos;
            // Each digit weighs a tenth of the one before: "1.25" is 1 + 2 * 0.1 + 5 * 0.01.
            // Digits after the point are optional, so "1." is 1; there is no exponent form.
            float weight = 0.1f;
            while (IsDecimalDigit(m_Text[m_Pos]))
            {
                value += (float)(m_Text[m_Pos++] - '0') * weight;
                weight *= 0.1f;
            }
        }
        return EmitConstant(value);
    }

    // The argument count is known only once the arguments have been compiled, so the built-in is
    // chosen afterwards. On failure the caller rewinds, which also drops the argument code.
    bool Function(const char* name, int len)
    {
        // Arguments, each an Assignment, are emitted before the call.
        int        count = 0;
        // Brackets are optional for a call without arguments: "pi" and "pi()" both arrive below
        // with a count of 0.
        const Mark open  = Save();
        if (Match("("))
        {
            if (!Match(")"))
            {
                for (;;)
                {
                    if (!Assignment())
                        return false;
                    ++count;
                    if (Match(")"))
                        break;
                    if (!Match(","))
                        return false;
                }
            }
        }
        else
            Restore(open);

        for (const BuiltIn& b : kBuiltIns)
        {
            if (!SameName(name, len, b.name) || (b.arguments >= 0 && b.arguments != count))
                continue;
            // The count follows the opcode in a single byte, hence the limit of 255.
            if (b.arguments < 0)
                return count <= 255 ? Emit(b.op, count) : Fail();
            // In the table OP_CONSTANT only marks pi; its value goes into the pool here like a
            // literal.
            if (b.op == OP_CONSTANT)
                return EmitConstant(X_PI);
            return Emit(b.op);
        }
        // Built-ins come first, so the resolver is asked only for names, or argument counts, that
        // the table does not have.
        if (!m_Resolver)
            return false;
        const CCalculator::CUserFunctionInfo info     = m_Resolver(name, len);
        const u32                            words[3] = {info.m_Word1, info.m_Word2, 0};
        int                                  i;
        // Any arguments are already on the stack at this point. The emitted index names the first
        // word added: for the context kinds Calculate passes that word to the function and finds
        // the function's code in the next one.
        switch (info.m_Type)
        {
        case CCalculator::USER_CONSTANT:
            return (i = AddConstants(words, 1)) >= 0 && Emit(OP_CONSTANT, i);
        case CCalculator::USER_FUNCTION:
            return (i = AddConstants(words, 1)) >= 0 && Emit(OP_USER, i);
        case CCalculator::USER_FUNCTION_OF_TOP:
            return (i = AddConstants(words, 1)) >= 0 && Emit(OP_USER_TOP, i);
        case CCalculator::USER_CONTEXT_FUNCTION:
            return (i = AddConstants(words, 2)) >= 0 && Emit(OP_USER_CONTEXT, i);
        case CCalculator::USER_CONTEXT_OF_TOP:
            return (i = AddConstants(words, 3)) >= 0 && Emit(OP_USER_CONTEXT_TOP, i);
        default:
            return false;
        }
    }

    // The program runs straight through, so its stack use is known: every
    // operator must find its operands, the stack must stay within its size
    // and the end must find a result.
    bool StackFits() const
    {
        // Follows the number of entries in use. "1 + 2" goes 1, 2, then back to 1 at the addition,
        // and OP_END finds its result.
        int depth = 0;
        for (int i = 0; i < m_OpCount; ++i)
        {
            // need is how many entries the opcode reads, change its net effect on the depth. Cases
            // with an operand byte advance i past it; left in place, a constant index of 0 would
            // be taken for OP_END.
            int need = 0, change = 0;
            switch (m_Ops[i])
            {
            case OP_END:
                return depth >= 1;
            case OP_STORE:
                // A store leaves its value on the stack, so an assignment can be used as an
                // operand.
                need = 1, ++i;
                break;
            case OP_MEMORY:
            case OP_CONSTANT:
            case OP_USER:
            case OP_USER_CONTEXT:
                change = 1, ++i;
                break;
            case OP_INPUT:
            case OP_RANDOM:
                change = 1;
                break;
            case OP_MAX:
            case OP_MIN:
            {
                // n values become one: max of three needs 3 and lowers the depth by 2.
                const int n = m_Ops[++i];
                need        = n < 1 ? 1 : n;
                change      = n < 1 ? 0 : 1 - n;
                break;
            }
            case OP_FIT:
                need = 3, change = -2;
                break;
            case OP_USER_TOP:
            case OP_USER_CONTEXT_TOP:
                need = 1, ++i;
                break;
            case OP_NEG:
            case OP_ABS:
            case OP_SIN:
            case OP_COS:
            case OP_TAN:
            case OP_ASIN:
            case OP_ACOS:
            case OP_ATAN:
            case OP_SQRT:
            case OP_RANDOM_X:
                need = 1;
                break;
            default: // the two-operand operators and random(x, y)
                need = 2, change = -1;
                break;
            }
            if (depth < need)
                return false;
            depth += change;
            // A depth equal to STACK_SIZE is still allowed, since the last entry then sits at
            // index STACK_SIZE - 1.
            if (depth > CCalculator::STACK_SIZE)
                return false;
        }
        return false;
    }

    const char*           m_Text;
    CCalculator::Resolver m_Resolver;
    int                   m_Pos     = 0;
    // Assignments currently open, compared with kMaxNesting.
    int                   m_Nesting = 0;
    // Once set it stays set: Restore does not clear it, so no outer level can turn the failure
    // into a success.
    bool                  m_Fatal   = false;
};

float Clamp1(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int Truncate(float v)
{
    // NaN is the one value unequal to itself. It must be caught here, as it would pass both range
    // checks below and reach the cast.
    if (!(v == v))
        return 0;
    if (v <= -2147483648.0f)
        return INT_MIN;
    // The bound is 2 to the power 31, which a float holds exactly; INT_MAX would round up to it.
    // Floats below it fit an int.
    if (v >= 2147483648.0f)
        return INT_MAX;
    return (int)v;
}

float Remainder(float a, float b)
{
    const int ib = Truncate(b);
    // A right operand that truncates to 0 (or -1, whose remainder is always 0
    // and which would overflow for the smallest integer) gives 0.
    if (ib == 0 || ib == -1)
        return 0.0f;
    // Both sides lose their fraction first and the sign follows the left operand: 7.9 % 2.5 is 7 %
    // 2 = 1, and -7.9 % 3 is -1.
    return (float)(Truncate(a) % ib);
}
} // namespace

CCalculator::CCompiledCalculation::CCompiledCalculation(const CCompiledCalculation& other) : m_Buffer(other.m_Buffer)
{
    // m_pConstants points into the object's own buffer, so it is rebuilt from its offset there.
    // Copying the pointer itself would tie this program to the other one's memory.
    if (other.m_pConstants)
        m_pConstants = (const CConstant*)(m_Buffer.data() + ((const char*)other.m_pConstants - other.m_Buffer.data()));
}

CCalculator::CCompiledCalculation& CCalculator::CCompiledCalculation::operator=(const CCompiledCalculation& other)
{
    if (this != &other)
    {
        m_Buffer = other.m_Buffer;
        m_pConstants =
            other.m_pConstants
                ? (const CConstant*)(m_Buffer.data() + ((const char*)other.m_pConstants - other.m_Buffer.data()))
                : nullptr;
    }
    return *this;
}

// Lays out the opcodes, padding up to a multiple of four, then the constants: 5 opcode bytes put
// the constants at offset 8. The padding is never executed, because OP_END comes before it.
void CCalculator::CCompiledCalculation::AddOpcodesAndConstants(const void* opcodes, int opcodeBytes,
                                                               const CConstant* constants, int constantCount)
{
    const int padded = (opcodeBytes + 3) & ~3;
    m_Buffer.clear();
    m_Buffer.reserve(padded + 4 * constantCount);
    m_Buffer.append((const char*)opcodes, opcodeBytes);
    m_Buffer.append(padded - opcodeBytes, ' ');
    m_Buffer.append((const char*)constants, 4 * constantCount);
    // Taken after the last append, because a buffer that grows may move.
    m_pConstants = (const CConstant*)(m_Buffer.data() + padded);
}

CCalculator::CCalculator()
{
    // Registers start at 0, so a formula may read one before anything is stored in it.
    for (float& m : m_Memory)
        m = 0.0f;
}

// out receives a runnable program either way: on failure it is one that pushes the constant 0, and
// the return value alone tells the two apart.
bool CCalculator::CompileCalculation(CCompiledCalculation& out, const char* text, Resolver resolver)
{
    Compiler c(text ? text : "", resolver);
    if (c.Compile())
    {
        out.AddOpcodesAndConstants(c.m_Ops, c.m_OpCount, c.m_Constants, c.m_ConstantCount);
        return true;
    }
    static const u8 kZero[] = {OP_CONSTANT, 0, OP_END};
    CConstant       zero;
    zero.f = 0.0f;
    out.AddOpcodesAndConstants(kZero, sizeof kZero, &zero, 1);
    return false;
}

// Relies on the program having passed StackFits, so no case checks the stack before using it.
// Registers are read and written in this object: "m1 = m1 + x" run twice with x = 2 on a new
// calculator gives 2, then 4.
float CCalculator::Calculate(const CCompiledCalculation& program, float x)
{
    float       stack[STACK_SIZE];
    int         sp = 0; // entries in use
    const u8*   pc = (const u8*)program.m_Buffer.data();
    const auto* k  = program.m_pConstants;
    for (;;)
    {
        const u8 op = *pc++;
        switch (op)
        {
        case OP_END:
            return sp ? stack[sp - 1] : 0.0f;
        case OP_STORE:
            // Register numbers 1 to 10 index m_Memory directly, without subtracting 1.
            m_Memory[*pc++] = stack[sp - 1];
            break;
        case OP_MEMORY:
            stack[sp++] = m_Memory[*pc++];
            break;
        case OP_INPUT:
            stack[sp++] = x;
            break;
        case OP_CONSTANT:
            stack[sp++] = k[*pc++].f;
            break;
        case OP_NEG:
            stack[sp - 1] = -stack[sp - 1];
            break;
        case OP_MAX:
        case OP_MIN:
        {
            // Folds from the top down into the lowest of the n entries: max(1, 5, 3) compares 3
            // with 5, then 5 with 1, and leaves 5. A count of 1 leaves its value alone.
            const int n = *pc++;
            for (int i = 1; i < n; ++i)
            {
                const float v = stack[--sp];
                float&      t = stack[sp - 1];
                if (op == OP_MAX ? v > t : v < t)
                    t = v;
            }
            break;
        }
        case OP_FIT:
        {
            // The two limits now lie just above the top but are still intact to read. fit(5, 0, 3)
            // gives 3.
            sp -= 2;
            const float v = stack[sp - 1], lo = stack[sp], hi = stack[sp + 1];
            stack[sp - 1] = v <= lo ? lo : (v < hi ? v : hi);
            break;
        }
        case OP_ABS:
            stack[sp - 1] = stack[sp - 1] < 0.0f ? -stack[sp - 1] : stack[sp - 1];
            break;
        case OP_SIN:
            // Formulas work in degrees: sin, cos and tan convert on the way in, the inverse
            // functions on the way out.
            stack[sp - 1] = x_sin(stack[sp - 1] * X_DEG_TO_RAD);
            break;
        case OP_COS:
            stack[sp - 1] = x_cos(stack[sp - 1] * X_DEG_TO_RAD);
            break;
        case OP_TAN:
            stack[sp - 1] = x_tan(stack[sp - 1] * X_DEG_TO_RAD);
            break;
        case OP_ASIN:
            // The clamp keeps the argument inside the domain of the inverse functions, so asin(2)
            // gives the same as asin(1).
            stack[sp - 1] = x_asin(Clamp1(stack[sp - 1])) * X_RAD_TO_DEG;
            break;
        case OP_ACOS:
            stack[sp - 1] = x_acos(Clamp1(stack[sp - 1])) * X_RAD_TO_DEG;
            break;
        case OP_ATAN:
            stack[sp - 1] = x_atan(stack[sp - 1]) * X_RAD_TO_DEG;
            break;
        case OP_SQRT:
            // Zero, negative values and NaN all give 0.
            stack[sp - 1] = stack[sp - 1] > 0.0f ? x_sqrt(stack[sp - 1]) : 0.0f;
            break;
        case OP_RANDOM:
            stack[sp++] = x_frand(0.0f, 1.0f);
            break;
        case OP_RANDOM_X:
        {
            const float v = stack[sp - 1];
            // An invalid range is only reported; the draw below still takes place with the values
            // as given.
            if (v < 0.0f)
                x_RunTimeWarning("random(x) with invalid x=%f", v);
            stack[sp - 1] = x_frand(0.0f, v);
            break;
        }
        case OP_RANDOM_XY:
        {
            const float lo = stack[sp - 2], hi = stack[sp - 1];
            if (lo > hi)
                x_RunTimeWarning("random(x,y) with invalid range x=%f y=%f", lo, hi);
            // Two entries become one: the decrement drops hi and the result replaces lo.
            stack[--sp - 1] = x_frand(lo, hi);
            break;
        }
        case OP_USER:
            stack[sp++] = FunctionOf<UserFunction>(k[*pc++].w)();
            break;
        case OP_USER_TOP:
            stack[sp - 1] = FunctionOf<UserFunctionOfTop>(k[*pc++].w)(stack[sp - 1]);
            break;
        case OP_USER_CONTEXT:
        {
            const CConstant* c = &k[*pc++];
            stack[sp++]        = FunctionOf<UserContextFunction>(c[1].w)(c[0].w);
            break;
        }
        case OP_USER_CONTEXT_TOP:
        {
            const CConstant* c = &k[*pc++];
            stack[sp - 1]      = FunctionOf<UserContextFunctionOfTop>(c[1].w)(c[0].w, stack[sp - 1]);
            break;
        }
        default:
        {
            // Two operands: the left one below the top.
            if (op < OP_ADD || op > OP_OR)
                return 0.0f; // not an opcode
            // The right operand was pushed last, so it comes off first; the result overwrites the
            // left one in place, which matters for subtraction, division and remainder.
            const float b = stack[--sp];
            float&      a = stack[sp - 1];
            switch (op)
            {
            case OP_ADD:
                a = a + b;
                break;
            case OP_SUB:
                a = a - b;
                break;
            case OP_MUL:
                a = a * b;
                break;
            case OP_DIV:
                a = a / b;
                break;
            case OP_MOD:
                a = Remainder(a, b);
                break;
            case OP_EQ:
                a = a == b ? 1.0f : 0.0f;
                break;
            case OP_NE:
                a = a != b ? 1.0f : 0.0f;
                break;
            case OP_GT:
                a = a > b ? 1.0f : 0.0f;
                break;
            case OP_GE:
                a = a >= b ? 1.0f : 0.0f;
                break;
            case OP_LT:
                a = a < b ? 1.0f : 0.0f;
                break;
            case OP_LE:
                a = a <= b ? 1.0f : 0.0f;
                break;
            case OP_AND:
                // Any nonzero operand counts as true, and the result is exactly 1 or 0.
                a = a != 0.0f && b != 0.0f ? 1.0f : 0.0f;
                break;
            case OP_OR:
                a = a != 0.0f || b != 0.0f ? 1.0f : 0.0f;
                break;
            default:
                break;
            }
        }
        }
    }
}

namespace
{
// User functions by code (code - 1 is the index). Programs are compiled at
// run time only, so a code always names a registered function.
constexpr u32 kMaxUserFunctions = 64;
void (*s_UserFunctions[kMaxUserFunctions])();
u32 s_UserFunctionCount = 0;
} // namespace

// Returns the code by which compiled programs refer to f. Codes start at 1, so 0 never names a
// function, and a 32-bit code fits a constant word where a pointer might not.
u32 CCalculator::RegisterFunction(void (*f)())
{
    // A function that is already registered keeps its code, so registering it again takes no
    // further place.
    for (u32 i = 0; i < s_UserFunctionCount; i++)
        if (s_UserFunctions[i] == f)
            return i + 1;
    if (s_UserFunctionCount == kMaxUserFunctions)
        HOST_Fatal("calculator: more than %u user functions", kMaxUserFunctions);
    s_UserFunctions[s_UserFunctionCount++] = f;
    return s_UserFunctionCount;
}

// The reverse lookup: code 1 is entry 0. Codes that were never given out, 0 among them, are a
// fatal error.
void (*CCalculator::RegisteredFunction(u32 code))()
{
    if (code == 0 || code > s_UserFunctionCount)
        HOST_Fatal("calculator: no user function %u", code);
    return s_UserFunctions[code - 1];
}
