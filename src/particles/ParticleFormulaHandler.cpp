/*
 * Turns the text of a particle formula into a number in two separate ways. GetFunctionAddress
 * looks the text up in a fixed table and answers a compiled function for it, while Evaluate parses
 * and computes the text on the spot with an operator-precedence stack. Both kinds of formula read
 * the particle in the static m_pParticle, which has to be set, or null, before one runs. Evaluate
 * feeds numbers and named values to add_value and operators to add_operator; these share one set
 * of file-level stacks, so only one evaluation can run at a time.
 */
#include "particles/ParticleFormulaHandler.h"

#include "base/x_math.h"
#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/emit/EmitDef.h"

#include <climits>
#include <cstring>

CParticle* CParticleFormulaHandler::m_pParticle = nullptr;
// Evaluate reads this as "tsec"; the table's functions work from the particle's age instead.
float      CParticleFormulaHandler::ActualTime  = 0.0f;

namespace
{
float FormulaAge()
{
    const CParticle* p = CParticleFormulaHandler::m_pParticle;
    return p ? p->m_Age : 0.0f;
}
// Degrees, wrapped into one turn before the sine.
float FormulaSinDeg(float a) { return x_sin(x_ModAngle(a * (X_PI / 180.0f))); }
float FormulaCosDeg(float a) { return x_cos(x_ModAngle(a * (X_PI / 180.0f))); }

float Formula_0o8() { return 0.8f; }
float Formula_0o75() { return 0.75f; }
float Formula_0o2() { return 0.2f; }
float Formula_0o3() { return 0.3f; }
float Formula_0o5() { return 0.5f; }
float Formula_0o1() { return 0.1f; }
float Formula_0o7() { return 0.7f; }
float Formula_0o4() { return 0.4f; }
float Formula_0o15() { return 0.15f; }
float Formula_0o03() { return 0.03f; }
float Formula_0o05() { return 0.05f; }
float Formula_0o02() { return 0.02f; }
float Formula_0o25() { return 0.25f; }
float Formula_0o35() { return 0.35f; }
float Formula_sinB90TtC() { return FormulaSinDeg(90.0f * FormulaAge()); }
float Formula_1() { return 1.0f; }
float Formula_sinB45TtC() { return FormulaSinDeg(45.0f * FormulaAge()); }
float Formula_sinB30TtC() { return FormulaSinDeg(30.0f * FormulaAge()); }
float Formula_cosB30TtC() { return FormulaCosDeg(30.0f * FormulaAge()); }
float Formula_5() { return 5.0f; }
float Formula_0o13() { return 0.13f; }
float Formula_2TsinB45TtC() { return 2.0f * FormulaSinDeg(45.0f * FormulaAge()); }
// Falls from 0 at age 0 to -4 at age 4, where the angle reaches 180 degrees.
float Formula_2TcosB45TtCS2() { return 2.0f * FormulaCosDeg(45.0f * FormulaAge()) - 2.0f; }
float Formula_45TsinB90TtC() { return 45.0f * FormulaSinDeg(90.0f * FormulaAge()); }
float Formula_90Tt() { return 90.0f * FormulaAge(); }
float Formula_45TcosB60TtC() { return 45.0f * FormulaCosDeg(60.0f * FormulaAge()); }
// Shifts the sine's -1 to 1 into 0 to 1: 0.5 at age 0, and 1 at age 3, where the angle is 90
// degrees.
float Formula_B1o0AsinBtT30CCT0o5() { return (1.0f + FormulaSinDeg(FormulaAge() * 30.0f)) * 0.5f; }
float Formula_0o6() { return 0.6f; }
} // namespace

// Row texts are matched against input whose spaces were removed, so a usable row must contain
// none. The last row's null function ends the search and must stay last.
const ParticleFormulaRow ParticleFormulaTable[29] = {
    {"0.8", Formula_0o8},
    {"0.75", Formula_0o75},
    {"0.2", Formula_0o2},
    {"0.3", Formula_0o3},
    {"0.5", Formula_0o5},
    {"0.1", Formula_0o1},
    {"0.7", Formula_0o7},
    {"0.4", Formula_0o4},
    {"0.15", Formula_0o15},
    {"0.03", Formula_0o03},
    {"0.05", Formula_0o05},
    {"0.02", Formula_0o02},
    {"0.25", Formula_0o25},
    {"0.35", Formula_0o35},
    {"sin(90*t)", Formula_sinB90TtC},
    {"1", Formula_1},
    {"sin(45*t)", Formula_sinB45TtC},
    {"sin(30*t)", Formula_sinB30TtC},
    {"cos(30*t)", Formula_cosB30TtC},
    {"5", Formula_5},
    {"0.13", Formula_0o13},
    {"2*sin(45*t)", Formula_2TsinB45TtC},
    {"2*cos(45*t)-2", Formula_2TcosB45TtCS2},
    {"45*sin(90*t)", Formula_45TsinB90TtC},
    {"90*t", Formula_90Tt},
    {"45*cos(60*t)", Formula_45TcosB60TtC},
    {"(1.0+sin(t*30))*0.5", Formula_B1o0AsinBtT30CCT0o5},
    {"0.6", Formula_0o6},
    {"FormulaTable END", nullptr},
};

// The match is exact and case-sensitive once spaces are dropped: "2 * sin(45*t)" finds its row,
// but "1.0" does not find "1". Null, empty and overlong texts give null silently; a text that was
// searched for and missed is also printed.
ParticleFormulaFunction CParticleFormulaHandler::GetFunctionAddress(const char* text)
{
    if (!text || !*text)
        return nullptr;
    char copy[256];
    int  n = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c == ' ')
            continue;
        // Longer than any row: it cannot be one.
        if (n == 255)
            return nullptr;
        copy[n++] = *c;
    }
    copy[n]                       = 0;
    const ParticleFormulaRow* row = ParticleFormulaTable;
    while (row->function && std::strcmp(row->text, copy) != 0)
        ++row;
    // The search stops at a match or at the end row. The end row's text holds a space, which the
    // copy cannot, so this test fails there and the miss is reported.
    if (std::strcmp(row->text, copy) == 0)
        return row->function;
    x_printf("PARTICLE FORMULA [%s] NOT FOUND IN EXPORTED FILE!!  RE-EXPORT THE FORMULA.\n", copy);
    return nullptr;
}

namespace
{
// Operator codes: arity from bit 16, precedence in bits 8 to 15, a character
// that tells them apart in bits 0 to 7.
enum : unsigned int
{
    OP_NOT      = 0x10821,
    OP_NEGATE   = 0x1087E,
    OP_POWER    = 0x2075E,
    // For example, 0x2062A reads as two operands, precedence 6 and the character '*'. A higher
    // precedence binds tighter.
    OP_MULTIPLY = 0x2062A,
    OP_DIVIDE   = 0x2062F,
    OP_IMOD     = 0x20625,
    OP_FMOD     = 0x2065C,
    OP_ADD      = 0x2052B,
    OP_SUBTRACT = 0x2052D,
    OP_LESS     = 0x2043C,
    OP_LESS_EQ  = 0x2047B,
    OP_GREATER  = 0x2043E,
    OP_GREAT_EQ = 0x2047D,
    OP_EQUAL    = 0x2043D,
    OP_NOT_EQ   = 0x20423,
    // AND and OR share precedence 3, so they group from the left: 1 | 0 & 0 is (1 | 0) & 0, which
    // gives 0.
    OP_AND      = 0x20326,
    OP_OR       = 0x2037C,
    // END ranks below the real operators, so it applies all that are pending, but above "(", so an
    // unclosed "(" stays on the stack and spoils the final check. ")" ranks level with "(" and can
    // therefore reach it.
    OP_END      = 0x220,
    OP_OPEN     = 0x128,
    OP_CLOSE    = 0x129,
    // The functions: unary, precedence 8.
    FN_SQRT  = 0x10801,
    FN_SQR   = 0x10802,
    FN_RAD   = 0x10803,
    FN_SIN   = 0x10804,
    FN_COS   = 0x10805,
    FN_TAN   = 0x10806,
    FN_ASIN  = 0x10807,
    FN_ACOS  = 0x10808,
    FN_ATAN  = 0x10809,
    FN_LOG   = 0x1080A,
    FN_LN    = 0x1080B,
    FN_CEIL  = 0x1080C,
    FN_FLOOR = 0x1080D,
    FN_ROUND = 0x1080E,
    FN_ABS   = 0x1080F,
    FN_MINZ  = 0x10810,
    FN_MAXZ  = 0x10811,
};

const int kStackSize   = 256;
const int kLongestText = 255;

// Entry i pairs a waiting operator with the operand on its left. The operand on its right is built
// in current_val, and current_valid tells whether there is one yet.
float        value_stack[kStackSize];
unsigned int operator_stack[kStackSize];
int          stack_depth    = 0;
float        current_val    = 0.0f;
int          current_valid  = 0;
int          evaluate_error = 0;

int Arity(unsigned int op) { return (int)(op >> 16); }
int Precedence(unsigned int op) { return (int)((op >> 8) & 0xFF); }

// The integer part, held to the int range (a NaN is 0).
int IntegerPart(float v)
{
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31. Converting anything beyond the int range would
    // be undefined, so both ends are clamped before the cast.
    if (v >= 2147483520.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return (int)v;
}

// Rounds towards zero: 1.7 gives 1 and -1.7 gives -1.
float Truncate(float v) { return v >= 0.0f ? x_floor(v) : x_ceil(v); }

// Unary operators and functions use only r. Inputs outside the domain of a division, modulo, root,
// logarithm, arcsine or arccosine mostly give 0 instead of an infinity or NaN.
float Apply(unsigned int op, float l, float r)
{
    switch (op)
    {
    case OP_NOT:
        // Logic works on integer parts, so a fraction such as 0.5 counts as false and !0.5 is 1.
        return IntegerPart(r) == 0 ? 1.0f : 0.0f;
    case OP_NEGATE:
        return -r;
    case OP_AND:
        return IntegerPart(l) != 0 && IntegerPart(r) != 0 ? 1.0f : 0.0f;
    case OP_OR:
        return IntegerPart(l) != 0 || IntegerPart(r) != 0 ? 1.0f : 0.0f;
    case OP_GREAT_EQ:
        return l < r ? 0.0f : 1.0f;
    case OP_LESS_EQ:
        return l <= r ? 1.0f : 0.0f;
    case OP_GREATER:
        return l <= r ? 0.0f : 1.0f;
    case OP_LESS:
        return l < r ? 1.0f : 0.0f;
    case OP_EQUAL:
        return l == r ? 1.0f : 0.0f;
    case OP_NOT_EQ:
        return l == r ? 0.0f : 1.0f;
    case OP_FMOD:
        return r < 1.0f ? 0.0f : x_fmod(l, r);
    case OP_IMOD:
    {
        // A divisor below 1 (or NaN, whose integer part is 0) gives 0, so
        // neither % 0 nor INT_MIN % -1 can arise.
        const int divisor = IntegerPart(r);
        // Both sides lose their fraction first: 7.9 % 2.5 is 7 % 2, which is 1.
        return r < 1.0f || divisor < 1 ? 0.0f : (float)(IntegerPart(l) % divisor);
    }
    case OP_POWER:
        return x_pow(l, r);
    case OP_DIVIDE:
        return r == 0.0f ? 0.0f : l / r;
    case OP_MULTIPLY:
        return l * r;
    case OP_SUBTRACT:
        return l - r;
    case OP_ADD:
        return l + r;
    case FN_SQRT:
        return r < 0.0f ? 0.0f : x_sqrt(r);
    case FN_SQR:
        return r * r;
    case FN_RAD:
        return r;
    case FN_SIN:
        // The angle is in degrees, as in the table's functions, but is not wrapped into one turn
        // first.
        return x_sin((X_PI / 180.0f) * r);
    case FN_COS:
        return x_cos((X_PI / 180.0f) * r);
    case FN_TAN:
        return x_tan(r);
    case FN_ASIN:
        // 57.295776 is 180 / pi, so the inverse functions answer in degrees: asin(1) is 90.
        return r < -1.0f || r > 1.0f ? 0.0f : 57.295776f * x_asin(r);
    case FN_ACOS:
        return r < -1.0f || r > 1.0f ? 0.0f : 57.295776f * x_acos(r);
    case FN_ATAN:
        return 57.295776f * x_atan(r);
    case FN_LOG:
        return r <= 0.0f ? 0.0f : x_log10(r);
    case FN_LN:
        return r <= 0.0f ? 0.0f : x_log(r);
    case FN_CEIL:
        return x_ceil(r);
    case FN_FLOOR:
        return x_floor(r);
    case FN_ROUND:
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        return r >= 0.0f ? Truncate(r + 0.5f) : Truncate(r - 0.5f);
    case FN_ABS:
        return r < 0.0f ? -r : r;
    case FN_MINZ:
        // Keeps r from falling below 0; FN_MAXZ keeps it from rising above 0.
        return r >= 0.0f ? r : 0.0f;
    case FN_MAXZ:
        return r <= 0.0f ? r : 0.0f;
    default:
        return r;
    }
}

// Two operands with no operator between them, as in "2 3", are an error.
void add_value(float v)
{
    if (current_valid)
    {
        evaluate_error = 1;
        return;
    }
    current_val   = v;
    current_valid = 1;
}

// Applies the waiting operators that bind at least as tightly as op, then parks op with its left
// operand. In 2+3*4, "+" parks 2, "*" outranks "+" and parks 3, and END applies "*" for 12, then
// "+" for 14.
void add_operator(unsigned int op)
{
    // A minus with no operand before it is a sign: in 2^-1 the minus follows "^", so the result is
    // 0.5.
    if (op == OP_SUBTRACT && !current_valid)
        op = OP_NEGATE;
    if (Arity(op) == 2 && !current_valid)
    {
        evaluate_error = 1;
        return;
    }
    const int p      = Precedence(op);
    bool      closed = false;
    // "(" must leave waiting operators alone: its precedence of 1 would otherwise apply them all
    // before the bracket's value is known.
    if (op != OP_OPEN)
    {
        while (stack_depth > 0)
        {
            const unsigned int top   = operator_stack[stack_depth - 1];
            const bool         unary = Arity(top) == 1;
            // Equal binary operators apply from the left, so 8-3-2 is 3. A waiting unary one
            // yields only to a lower precedence, so in "sin -30" the sine waits for the negation.
            // Signs outrank "^", so -2^2 is 4.
            if (!(unary ? Precedence(top) > p : Precedence(top) >= p))
                break;
            --stack_depth;
            if (top == OP_OPEN)
            {
                // Only a ")" reaches down to its "(".
                closed = true;
                break;
            }
            current_val   = Apply(top, value_stack[stack_depth], current_val);
            current_valid = 1;
        }
    }
    if (op == OP_CLOSE)
    {
        // With no "(" to meet, the loop empties the stack and the ")" is an error. Otherwise the
        // bracket's value stays current, as the operand for whatever comes next.
        if (!closed)
            evaluate_error = 1;
        return;
    }
    if (stack_depth == kStackSize)
    {
        evaluate_error = 1;
        return;
    }
    value_stack[stack_depth]    = current_val;
    operator_stack[stack_depth] = op;
    ++stack_depth;
    // The next token has to supply a fresh operand, or be a prefix operator or "(".
    current_val   = 0.0f;
    current_valid = 0;
}

// A name's value; false for a name that is neither a value nor a function
// (then *function is untouched).
bool NameValue(const char* name, float& value, unsigned int& function)
{
    // Without a particle the names still resolve, its values reading as 0 and "n" as 1, so a
    // formula can be evaluated with none set.
    const CParticle* p        = CParticleFormulaHandler::m_pParticle;
    const float      age      = p ? p->m_Age : 0.0f;
    const float      lifespan = p && p->m_pPartDef ? p->m_pPartDef->m_Lifespan : 0.0f;
    // Cleared before the lookup, so a nonzero code afterwards means the name is a function and
    // value was not set.
    function                  = 0;
    struct Function
    {
        const char*  name;
        unsigned int code;
    };
    static const Function functions[] = {
        {"sqrt", FN_SQRT}, {"sqr", FN_SQR},   {"rad", FN_RAD},     {"sin", FN_SIN},     {"cos", FN_COS},
        {"tan", FN_TAN},   {"asin", FN_ASIN}, {"acos", FN_ACOS},   {"atan", FN_ATAN},   {"log", FN_LOG},
        {"ln", FN_LN},     {"ceil", FN_CEIL}, {"floor", FN_FLOOR}, {"round", FN_ROUND}, {"abs", FN_ABS},
        {"minz", FN_MINZ}, {"maxz", FN_MAXZ},
    };
    for (const Function& f : functions)
        if (std::strcmp(name, f.name) == 0)
        {
            function = f.code;
            return true;
        }
    if (std::strcmp(name, "t") == 0)
        value = age;
    else if (std::strcmp(name, "tsec") == 0)
        value = CParticleFormulaHandler::ActualTime;
    else if (std::strcmp(name, "eir") == 0)
        value = p ? p->m_EmitFraction : 0.0f;
    else if (std::strcmp(name, "ei") == 0)
        value = p ? float(p->m_EmitIndex) : 0.0f;
    // The random values are drawn on first use, so reading one may store it.
    else if (std::strcmp(name, "r_a") == 0)
        value = p ? const_cast<CParticle*>(p)->GetRandomValue1() : 0.0f;
    else if (std::strcmp(name, "r_b") == 0)
        value = p ? const_cast<CParticle*>(p)->GetRandomValue2() : 0.0f;
    else if (std::strcmp(name, "rspd") == 0)
        value = p ? p->GetRotSpeed() : 0.0f;
    else if (std::strcmp(name, "tr") == 0)
        value = lifespan == 0.0f ? 0.0f : age / lifespan;
    else if (std::strcmp(name, "tmax") == 0)
        value = lifespan;
    else if (std::strcmp(name, "ttd") == 0)
        value = lifespan - age;
    else if (std::strcmp(name, "n") == 0)
    {
        // A count of 0 becomes 1, so dividing by "n" is meaningful.
        const float n = p ? float(p->CountSiblings()) : 0.0f;
        value         = n == 0.0f ? 1.0f : n;
    }
    else if (std::strcmp(name, "pi") == 0)
        value = 3.1415927f;
    else if (std::strcmp(name, "e") == 0)
        value = 2.7182817f;
    else if (std::strcmp(name, "dtc") == 0)
        value = p ? p->GetDistanceToCamera() : 0.0f;
    else if (std::strcmp(name, "spd") == 0)
        value = p ? p->GetSpeed() : 0.0f;
    else if (std::strcmp(name, "rand") == 0)
        value = (float)x_rand() / 2147483648.0f;
    else
        return false;
    return true;
}

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }
} // namespace

// Returns the result and sets *error to 0, or returns 0 and sets *error to 1; error may be null.
// Names ignore case, and spaces, tabs and line breaks between tokens are skipped.
float CParticleFormulaHandler::Evaluate(const char* text, int* error)
{
    stack_depth    = 0;
    current_val    = 0.0f;
    current_valid  = 0;
    evaluate_error = 0;
    // The length limit is what lets the number and name buffers below be filled without a bounds
    // check. For a null text the error flag also keeps the loop from reading through c.
    if (!text || std::strlen(text) > (size_t)kLongestText)
        evaluate_error = 1;
    const char* c = text;
    while (!evaluate_error && *c)
    {
        const char ch = *c;
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')
        {
            ++c;
            continue;
        }
        // A number must start with a digit: ".5" is an error, "0.5" is not. There are no exponents
        // either: "1e5" reads as 1 followed by the constant "e", two operands in a row.
        if (ch >= '0' && ch <= '9')
        {
            char number[kLongestText + 1];
            int  n = 0;
            while (IsNumberChar(*c))
                number[n++] = *c++;
            number[n] = 0;
            add_value((float)x_atof(number));
            continue;
        }
        unsigned int op = 0;
        switch (ch)
        {
        case '>':
            op = c[1] == '=' ? OP_GREAT_EQ : OP_GREATER;
            break;
        case '<':
            op = c[1] == '=' ? OP_LESS_EQ : OP_LESS;
            break;
        case '!':
            op = c[1] == '=' ? OP_NOT_EQ : OP_NOT;
            break;
        case '=':
            // Equality is "=="; a single "=" is an error.
            op = c[1] == '=' ? (unsigned int)OP_EQUAL : 0u;
            if (!op)
                evaluate_error = 1;
            break;
        case '&':
            // AND and OR are single characters. In "&&" the second one finds no left operand and
            // fails.
            op = OP_AND;
            break;
        case '|':
            op = OP_OR;
            break;
        case '\\':
            op = OP_FMOD;
            break;
        case '%':
            op = OP_IMOD;
            break;
        case '^':
            op = OP_POWER;
            break;
        case '/':
            op = OP_DIVIDE;
            break;
        case '*':
            op = OP_MULTIPLY;
            break;
        case '-':
            op = OP_SUBTRACT;
            break;
        case '+':
            op = OP_ADD;
            break;
        case ')':
            op = OP_CLOSE;
            break;
        case '(':
            op = OP_OPEN;
            break;
        default:
            break;
        }
        if (evaluate_error)
            break;
        if (op)
        {
            const bool twoChars = op == OP_GREAT_EQ || op == OP_LESS_EQ || op == OP_NOT_EQ || op == OP_EQUAL;
            c += twoChars ? 2 : 1;
            add_operator(op);
            continue;
        }
        char name[kLongestText + 1];
        int  n = 0;
        while (IsNameChar(*c))
        {
            const char l = *c++;
            name[n++]    = (l >= 'A' && l <= 'Z') ? (char)(l - 'A' + 'a') : l;
        }
        name[n] = 0;
        // "rand(" ends the formula at once, leaving the error output alone.
        if (std::strcmp(name, "rand") == 0 && *c == '(')
            return 0.0f;
        float        value    = 0.0f;
        unsigned int function = 0;
        // An empty name means a character that starts no token. Failing here also ends the loop,
        // which would otherwise stay on that character.
        if (n == 0 || !NameValue(name, value, function))
        {
            evaluate_error = 1;
            break;
        }
        if (function)
            add_operator(function);
        else
            add_value(value);
    }
    // END is added only behind an operand, so an empty text or a trailing operator, as in "2+",
    // fails the check below.
    if (!evaluate_error && current_valid)
        add_operator(OP_END);
    // In a complete formula END has applied everything and sits alone at the bottom, with the
    // result parked as its left operand. An unclosed "(" would lie beneath it and make the depth
    // at least 2.
    const bool good = !evaluate_error && stack_depth == 1 && operator_stack[0] == OP_END;
    if (error)
        *error = good ? 0 : 1;
    return good ? value_stack[0] : 0.0f;
}
