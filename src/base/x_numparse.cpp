/*
 * Turns decimal text into ints and floats, and runs a small format-driven scanner on top. Both
 * parsers walk the text once with a local pointer, write their results through references and
 * return whether a digit was seen; thin wrappers turn a false return into zero. The scanner moves
 * one pointer through a heap copy of the input and another through the format, handing numeric
 * conversions to the parsers.
 */
#include "base/x_numparse.h"

#include "base/x_math.h"
#include "base/x_memfuncs.h"
#include "base/x_memory.h"
#include "base/x_strfuncs.h"

#include <cstdarg>

namespace
{
// Excludes the terminator, so a %s without a width can write 256 bytes.
constexpr int kScanStringMax = 255;

// Fraction digits past this many no longer fit the 32-bit denominator and
// change no float; they are read but not accumulated.
constexpr int kFractionDigitsMax = 9;

inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
} // namespace

bool x_atoi_2(const char* text, int& value, int& consumed)
{
    const char* p = text;
    while (*p == ' ')
    {
        ++p;
    }
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    u32  n      = 0;
    bool digits = false;
    for (; IsDigitChar(*p); ++p)
    {
        n      = n * 10u + static_cast<u32>(*p - '0');
        digits = true;
    }
    // Negating the unsigned value lets "-2147483648" give the smallest int without signed
    // overflow. Without digits, 0 is still stored.
    value    = static_cast<int>(negative ? 0u - n : n);
    // For "-42x" the pointer stops at offset 3 and consumed is 4; x_sscanf takes the one off
    // again.
    consumed = static_cast<int>(p - text) + 1;
    return digits;
}

int x_atoi(const char* text)
{
    int value, consumed;
    return x_atoi_2(text, value, consumed) ? value : 0;
}

bool x_atof_2(const char* text, double& value, int& consumed)
{
    const char* p = text;
    while (*p == ' ')
    {
        ++p;
    }
    bool negative = false;
    if (*p == '-')
    {
        negative = true;
        ++p;
    }
    if (*p == '+')
    {
        ++p;
    }

    bool digits  = false;
    u32  integer = 0;
    for (; IsDigitChar(*p); ++p)
    {
        integer = integer * 10u + static_cast<u32>(*p - '0');
        digits  = true;
    }

    // ".25" ends as 25 over 100; starting the denominator at 1 makes a missing fraction add 0.
    u32 numerator   = 0;
    u32 denominator = 1;
    if (*p == '.')
    {
        ++p;
        for (int n = 0; IsDigitChar(*p); ++p, ++n)
        {
            if (n < kFractionDigitsMax)
            {
                numerator = numerator * 10u + static_cast<u32>(*p - '0');
                denominator *= 10u;
            }
            digits = true;
        }
    }

    bool   hasExponent      = false;
    bool   negativeExponent = false;
    // Held as a double so a long run of exponent digits cannot overflow an integer; it is cast to
    // int only when below 30.
    double exponent         = 0.0;
    if (*p == 'e' || *p == 'E')
    {
        hasExponent = true;
        ++p;
        if (*p == '-' || *p == '+')
        {
            negativeExponent = *p == '-';
            ++p;
        }
        for (; IsDigitChar(*p); ++p)
        {
            exponent = exponent * 10.0 + (*p - '0');
            digits   = true;
        }
    }

    if (!hasExponent)
    {
        float f = static_cast<float>(static_cast<s32>(integer)) +
                  static_cast<float>(numerator) / static_cast<float>(denominator);
        // The sign is applied last because the integer part of "-0.5" is 0 and could not carry it.
        value = negative ? -f : f;
    }
    else
    {
        double mantissa = static_cast<double>(static_cast<s32>(integer)) +
                          static_cast<double>(numerator) / static_cast<double>(denominator);
        double power = 1.0;
        if (exponent < 30.0)
        {
            for (int i = static_cast<int>(exponent); i > 0; --i)
            {
                power *= 10.0;
            }
        }
        else
        {
            power = x_pow(10.0, exponent);
        }
        // 1.5e-3 is computed as 1.5 / 1000, so one power loop serves both signs.
        mantissa = negativeExponent ? mantissa / power : mantissa * power;
        value    = negative ? -mantissa : mantissa;
    }
    consumed = static_cast<int>(p - text);
    return digits;
}

double x_atof(const char* text)
{
    double value;
    int    consumed;
    return x_atof_2(text, value, consumed) ? value : 0.0;
}

int x_sscanf(const char* input, const char* format, ...)
{
    if (!format || !input || !*input)
    {
        return 0;
    }
    int   length = x_strlen(input);
    char* copy   = static_cast<char*>(x_fn_malloc(length + 1, __FILE__, __LINE__));
    if (!copy)
    {
        return 0;
    }
    // The extra byte copies the terminator, which the scan relies on to stop. Output arguments may
    // overlap input, since parsing reads only the copy.
    x_memcpy(copy, input, length + 1);

    va_list args;
    va_start(args, format);
    const char* p     = copy;
    const char* f     = format;
    int         count = 0;
    int         result;
    // Both exits use break so that va_end and x_free run. The format is tested first: if both
    // strings end together, the result is count, even when that is 0.
    for (;;)
    {
        if (!*f)
        {
            result = count;
            break;
        }
        if (!*p)
        {
            result = count ? count : -1;
            break;
        }
        if (*f == '%')
        {
            const char* spec  = f + 1;
            int         width = 0;
            while (IsDigitChar(*spec))
            {
                // Growth stops once width reaches 100000, so it cannot overflow. Only %s uses it.
                width = width < 100000 ? width * 10 + (*spec - '0') : width;
                ++spec;
            }
            switch (*spec)
            {
            case 'd':
            case 'i':
            case 'u':
            {
                // Taken before parsing, so a failed conversion leaves its target unwritten yet
                // keeps later arguments in step with the format.
                int* out = va_arg(args, int*);
                int  value, consumed;
                if (x_atoi_2(p, value, consumed))
                {
                    *out = value;
                    ++count;
                    p += consumed - 1;
                }
                f = spec + 1;
                continue;
            }
            case 'f':
            case 'g':
            case 'e':
            {
                float* out = va_arg(args, float*);
                double value;
                int    consumed;
                if (x_atof_2(p, value, consumed))
                {
                    *out = static_cast<float>(value);
                    ++count;
                    p += consumed - 1;
                }
                f = spec + 1;
                continue;
            }
            case 's':
            {
                char* out   = va_arg(args, char*);
                int   limit = width > 0 ? width : kScanStringMax;
                int   rest  = x_strlen(p);
                // With "%31s" and 40 characters left, 31 are copied and the terminator lands in
                // out[31], so the destination needs 32 bytes.
                int   n     = rest < limit ? rest : limit;
                x_memcpy(out, p, n);
                out[n] = 0;
                if (rest > 0)
                {
                    ++count;
                    p += rest - 1;
                }
                f = spec + 1;
                continue;
            }
            case 'c':
                *va_arg(args, char*) = *p;
                ++count;
                f = spec + 1;
                continue;
            default:
                // Not a conversion: the characters after '%' are literals.
                ++f;
                continue;
            }
        }
        // A literal searches forward instead of demanding an immediate match: ',' skips "ab" in
        // "ab,7" and scanning resumes at '7'. If it is not found, p reaches the terminator and the
        // next pass ends the scan.
        while (*p && *p != *f)
        {
            ++p;
        }
        if (*p)
        {
            ++p;
            ++f;
        }
    }
    va_end(args);
    x_free(copy);
    return result;
}
