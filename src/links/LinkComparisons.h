// The comparison codes that causes and conditionals read from link files.
#pragma once

namespace LinkComparisons
{
// Codes 0 to 5: equal, not equal, less, at most, greater, at least; any
// other code makes no test (true).
template <class T> bool Basic(int code, T v, T a)
{
    switch (code)
    {
    case 0:
        return v == a;
    case 1:
        return v != a;
    case 2:
        return v < a;
    case 3:
        return v <= a;
    case 4:
        return v > a;
    case 5:
        return v >= a;
    default:
        return true;
    }
}

// Integer codes: 0 to 5 against a, 6 equal to a or b, 7 neither, 8 between
// them inclusive, 9 not between; any other code true.
inline bool Integer(int code, int v, int a, int b)
{
    switch (code)
    {
    case 6:
        return v == a || v == b;
    case 7:
        return v != a && v != b;
    case 8:
        return v >= a && v <= b;
    case 9:
        return v < a || v > b;
    default:
        return Basic(code, v, a);
    }
}

// Range codes: 0 to 5 against a, 6 between a and b inclusive, 7 outside
// them; any other code true.
inline bool Range(int code, float v, float a, float b)
{
    switch (code)
    {
    case 6:
        return v >= a && v <= b;
    case 7:
        return v < a || v > b;
    default:
        return Basic(code, v, a);
    }
}
} // namespace LinkComparisons
