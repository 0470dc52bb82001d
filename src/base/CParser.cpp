/*
 * Reads numbers from zero-terminated text. Each reader skips leading white space, scans ahead with
 * a second pointer and moves the caller's pointer past the number only once it is accepted. After
 * a failure the value is unchanged and the pointer stands at the rejected text.
 */
#include "base/CParser.h"

#include "base/x_numparse.h"

namespace
{
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipWhite(const char*& p)
{
    while (CParser::IsWhite(*p))
    {
        ++p;
    }
}
} // namespace

void CParser::SkipChar(const char*& p, char c, bool skipWhite)
{
    if (*p != c)
    {
        return;
    }
    ++p;
    if (skipWhite)
    {
        SkipWhite(p);
    }
}

bool CParser::GetInteger(const char*& p, int& value)
{
    SkipWhite(p);
    const char* q        = p;
    bool        negative = false;
    if (*q == '+' || *q == '-')
    {
        negative = *q == '-';
        ++q;
    }
    if (!IsDigit(*q))
    {
        return false;
    }
    unsigned int n = 0;
    for (; IsDigit(*q); ++q)
    {
        // Unsigned arithmetic wraps on overflow instead of being undefined, and it lets
        // -2147483648 be read, whose magnitude does not fit an int.
        n = n * 10u + static_cast<unsigned int>(*q - '0');
    }
    // Rejects the whole token when something else follows the digits, so "12abc" and "3.5" are not
    // integers.
    if (*q && !IsWhite(*q))
    {
        return false;
    }
    value = static_cast<int>(negative ? 0u - n : n);
    p     = q;
    SkipWhite(p);
    return true;
}

bool CParser::GetFloat(const char*& p, float& value)
{
    SkipWhite(p);
    const char* q = p;
    if (*q == '+' || *q == '-')
    {
        ++q;
    }
    int digits = 0;
    for (; IsDigit(*q); ++q)
    {
        ++digits;
    }
    if (*q == '.')
    {
        ++q;
        SkipWhite(q);
        for (; IsDigit(*q); ++q)
        {
            ++digits;
        }
    }
    // Digits on either side of the point are enough, but a lone sign or point fails.
    if (digits == 0)
    {
        return false;
    }
    if (*q == 'e' || *q == 'E')
    {
        ++q;
        if (*q == '+' || *q == '-')
        {
            ++q;
        }
        if (!IsDigit(*q))
        {
            return false;
        }
        while (IsDigit(*q))
        {
            ++q;
        }
    }
    // The scan only checks the form and finds the end; the conversion starts again from the sign.
    value = static_cast<float>(x_atof(p));
    p     = q;
    SkipWhite(p);
    return true;
}
