/*
 * Formats printf-style text into caller buffers and routes diagnostic messages to installed
 * callbacks. Format walks the format string, fetches each argument and hands the finished digits
 * or text to Layout, which adds sign, prefix and padding and writes through a Sink; floating-point
 * values pass through FormatFloat first. The public entries wrap a Sink around a buffer and add
 * the closing zero themselves, since Format leaves it out. Printing and warnings format into stack
 * buffers and depend on static callback pointers, which start null, so text printed before a
 * capture is installed is dropped.
 */
#include "base/x_printf.h"

#include "host/arena.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
enum : unsigned
{
    FLAG_LONGDOUBLE = 0x01,
    FLAG_LONG       = 0x02,
    FLAG_QUAD       = 0x04,
    FLAG_SHORT      = 0x08,
    FLAG_ALTERNATE  = 0x10,
    FLAG_HEXPREFIX  = 0x20,
    FLAG_LEFTADJUST = 0x40,
    FLAG_ZEROPAD    = 0x80,
};

const char kBlanks[16]   = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const char kZeros[16]    = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
const char kLowerHex[]   = "0123456789abcdef";
const char kUpperHex[]   = "0123456789ABCDEF";
const char kInfinity[]   = "Inf";
const char kNotANumber[] = "NaN";

// Where the text goes. room is what may still be stored (the zero excluded);
// count keeps growing past it so %n and padding see the full length.
struct Sink
{
    char*    out;
    unsigned room;
    unsigned count;

    void Put(char c)
    {
        if (room)
        {
            *out++ = c;
            --room;
        }
        ++count;
    }
    void Write(const char* text, int n)
    {
        if (n <= 0)
            return;
        // The copy is cut to the room left while count grows by the full n: with room 3, writing 5
        // characters stores 3 and counts 5.
        unsigned k = (unsigned)n < room ? (unsigned)n : room;
        std::memcpy(out, text, k);
        out += k;
        room -= k;
        count += (unsigned)n;
    }
    // Padding is written in pieces of at most 16 characters.
    void Pad(int n, const char* run)
    {
        if (n <= 0)
            return;
        // The loop stops as soon as the room is used up, so a huge width on a small buffer costs
        // little time; what is left of n is then counted in one step.
        while (n > 0 && room)
        {
            int k = n < 16 ? n : 16;
            Write(run, k);
            n -= k;
        }
        count += (unsigned)n;
    }
};

// Advances p past the digits, so the caller goes on at the first other character. No digits at all
// give 0, which makes %.f the same as %.0f.
int ParseNumber(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9')
    {
        int d = *p++ - '0';
        // Saturates at INT_MAX instead of overflowing: the test asks whether n * 10 + d would
        // exceed it, and once n is INT_MAX it stays there for the remaining digits.
        n     = n > (INT_MAX - d) / 10 ? INT_MAX : n * 10 + d;
    }
    return n;
}

// One field: [blanks] sign/prefix [zeros] [precision zeros] body [blanks].
void Layout(Sink& s, unsigned flags, int width, char sign, const char* prefix, int precisionZeros, const char* body,
            int bodyLength)
{
    // The printed size before padding. For %05d and -42 it is 3, so two zeros go between sign and
    // digits and the result is -0042. A negative precisionZeros, meaning no precision, loses
    // against bodyLength.
    int size = (bodyLength > precisionZeros ? bodyLength : precisionZeros) + (sign ? 1 : 0) + (prefix ? 2 : 0);
    if (!(flags & (FLAG_LEFTADJUST | FLAG_ZEROPAD)))
        s.Pad(width - size, kBlanks);
    // Sign and prefix do not occur together: Format clears the sign on the path that can set the
    // prefix.
    if (sign)
        s.Put(sign);
    else if (prefix)
        s.Write(prefix, 2);
    if ((flags & (FLAG_LEFTADJUST | FLAG_ZEROPAD)) == FLAG_ZEROPAD)
        s.Pad(width - size, kZeros);
    s.Pad(precisionZeros - bodyLength, kZeros);
    s.Write(body, bodyLength);
    if (flags & FLAG_LEFTADJUST)
        s.Pad(width - size, kBlanks);
}

// 10^n by repeated squaring: exact for the usual precisions.
double PowerOfTen(int n)
{
    double result = 1.0, base = 10.0;
    while (n > 0)
    {
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

// Rounds and produces the fraction digits of 0 <= fraction < 1; a carry goes
// into whole. 'g' drops a fraction below half and trailing zeros.
int FractionDigits(double fraction, double half, int precision, bool g, double& whole, char* digits)
{
    if (g && fraction < half)
        return 0;
    // Adding half a unit of the last digit makes the truncation below round. With precision 2,
    // 0.14159 becomes 0.14659 and gives 14, while 0.996 passes 1.0, so whole gains 1 and the
    // digits are 00.
    fraction += half;
    if (fraction >= 1.0)
    {
        whole += 1.0;
        fraction -= 1.0;
    }
    int n = 0;
    for (int i = 0; i < precision; ++i)
    {
        fraction *= 10.0;
        int d = (int)fraction;
        if (d > 9)
            d = 9;
        fraction -= d;
        digits[n++] = (char)('0' + d);
    }
    if (g)
        while (n > 0 && digits[n - 1] == '0')
            --n;
    return n;
}

// Writes the integer digits of whole (>= 0) to end backwards; returns the start.
char* IntegerDigits(double whole, char* end)
{
    // Zero leaves no digits and returns end itself; FormatFloat decides whether a 0 is put there.
    char* p = end;
    if (whole <= 2147483647.0)
    {
        for (unsigned n = (unsigned)whole; n; n /= 10)
            *--p = (char)('0' + n % 10);
        return p;
    }
    do
    {
        // The last digit is the remainder of a division by ten: 12345678905 / 10 leaves 0.5, and
        // 0.05 added before scaling gives 5.5, which truncates to 5. The addition keeps a
        // remainder stored slightly too small from dropping to the digit below.
        whole /= 10.0;
        double floor = std::floor(whole);
        int    d     = (int)((whole - floor + 0.05) * 10.0);
        if (d > 9)
            d = 9;
        *--p  = (char)('0' + d);
        whole = floor;
    } while (whole > 0.0);
    return p;
}

// Builds integer, fraction and exponent characters in separate local buffers, joins them in body
// and lets Layout add sign and padding.
void FormatFloat(Sink& s, double value, char conversion, unsigned flags, char signChar, int width, int precision)
{
    if (precision < 0)
        precision = 6;
    // The cap keeps the digits FractionDigits writes inside fraction[128].
    if (precision >= 127)
        precision = 126;
    if (conversion == 'G' && precision == 0)
        precision = 1;

    // NaN has to be handled before the comparisons and digit loops; like infinity, it is written
    // without width or padding.
    if (std::isnan(value))
    {
        s.Write(kNotANumber, 3);
        return;
    }
    bool negative = value < 0.0;
    if (std::isinf(value))
    {
        if (negative)
            s.Put('-');
        s.Write(kInfinity, 3);
        return;
    }
    if (negative)
        value = -value;
    char sign = negative ? '-' : (signChar == '+' ? '+' : 0);

    double scale = PowerOfTen(precision);
    double half  = 0.5 / scale;
    bool   g     = conversion == 'g';
    // With the default precision 6, %g writes 123456 in positional form, but 1234567 is not below
    // 10^6 and takes the exponent form.
    bool   fixed = conversion == 'f' || (g && (value == 0.0 || (value >= 0.0001 && value < scale)));

    // Integer digits end at integerEnd, with room in front for a carry.
    char  integer[340];
    char* integerEnd = integer + sizeof(integer);
    char  fraction[128];
    char  exponent[8];
    int   fractionLength = 0, exponentLength = 0;
    char* integerStart = integerEnd;

    if (fixed)
    {
        double whole   = std::floor(value);
        fractionLength = FractionDigits(value - whole, half, precision, g, whole, fraction);
        integerStart   = IntegerDigits(whole, integerEnd);
        // %g leaves out the leading zero only when the fraction fills both precision and width:
        // 0.5 prints as 0.5, 0.123456 as .123456.
        if (integerStart == integerEnd &&
            (!g || fractionLength < precision || fractionLength < width || fractionLength == 0))
            *--integerStart = '0';
        if (g)
        {
            // Surplus fraction digits beyond max(precision, width) are cut,
            // rounding half up through the integer digits.
            int limit   = width > precision ? width : precision;
            // 3.14159265 has one integer and six fraction digits (141593) against a limit of 6, so
            // one is cut and 3.14159 remains. Integer digits are kept even when they alone exceed
            // the limit, hence the clamp below.
            int surplus = (int)(integerEnd - integerStart) + fractionLength - limit;
            if (surplus > fractionLength)
                surplus = fractionLength;
            if (surplus > 0)
            {
                fractionLength -= surplus;
                if (fraction[fractionLength] >= '5')
                {
                    int i = fractionLength - 1;
                    // The carry turns trailing nines into zeros and moves on into the integer
                    // digits: 99.99996 loses its 6, the nines all become zeros, a 1 is put in
                    // front and the fraction is stripped, leaving 100.
                    while (i >= 0 && fraction[i] == '9')
                        fraction[i--] = '0';
                    if (i >= 0)
                        ++fraction[i];
                    else
                    {
                        char* q = integerEnd - 1;
                        while (q >= integerStart && *q == '9')
                            *q-- = '0';
                        if (q >= integerStart)
                            ++*q;
                        else
                            *--integerStart = '1';
                    }
                }
                while (fractionLength > 0 && fraction[fractionLength - 1] == '0')
                    --fractionLength;
            }
        }
    }
    else
    {
        int power = 0;
        while (value >= 10.0)
        {
            value *= 0.1;
            ++power;
        }
        // A value within half a unit below 1 is left alone, since the rounding in FractionDigits
        // lifts it to 1. The test for value > 0 keeps zero from looping forever.
        while (value > 0.0 && value < 1.0 - half)
        {
            value *= 10.0;
            --power;
        }
        if (g)
        {
            // For %g the precision counts significant digits, and the lead digit is one of them:
            // 1234567 at precision 6 gets five fraction digits and prints as 1.23457e+06.
            precision = precision > 0 ? precision - 1 : 0;
            scale     = PowerOfTen(precision);
            half      = 0.5 / scale;
        }
        double lead    = std::floor(value);
        fractionLength = FractionDigits(value - lead, half, precision, g, lead, fraction);
        // Rounding can carry 9.9999999 up to 10, which becomes lead 1 with the power one higher;
        // the fraction digits are already zeros or stripped then.
        if (lead >= 10.0)
        {
            lead = 1.0;
            ++power;
        }
        *--integerStart = (char)('0' + (int)lead);

        exponent[exponentLength++] = 'e';
        exponent[exponentLength++] = power < 0 ? '-' : '+';
        unsigned magnitude         = power < 0 ? (unsigned)-power : (unsigned)power;
        char     digits[8];
        int      n = 0;
        do
        {
            digits[n++] = (char)('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (n < 2)
            digits[n++] = '0';
        while (n)
            exponent[exponentLength++] = digits[--n];
    }

    char  body[sizeof(integer) + sizeof(fraction) + sizeof(exponent) + 1];
    char* b             = body;
    int   integerLength = (int)(integerEnd - integerStart);
    std::memcpy(b, integerStart, integerLength);
    b += integerLength;
    if (!g || fractionLength > 0)
        *b++ = '.';
    std::memcpy(b, fraction, fractionLength);
    b += fractionLength;
    std::memcpy(b, exponent, exponentLength);
    b += exponentLength;
    Layout(s, flags, width, sign, nullptr, 0, body, (int)(b - body));
}

// Each pass of the outer loop copies plain text up to a % and then handles one conversion;
// continue starts the next pass. Flags, width and precision are read by jumping back to next, so
// they are accepted in any order. Returns the full length, including what did not fit.
unsigned Format(Sink& s, const char* format, va_list arguments)
{
    for (;;)
    {
        const char* run = format;
        while (*format && *format != '%')
            ++format;
        s.Write(run, (int)(format - run));
        if (!*format)
            break;
        ++format;

        unsigned    flags     = 0;
        char        sign      = 0;
        int         width     = 0;
        int         precision = -1;
        const char* table     = kLowerHex;
        unsigned    value     = 0;
        unsigned    base      = 10;
        char        c;

    next:
        c = *format++;
        switch (c)
        {
        case ' ':
            if (!sign)
                sign = ' ';
            goto next;
        case '#':
            flags |= FLAG_ALTERNATE;
            goto next;
        case '*':
        {
            int w = va_arg(arguments, int);
            if (w < 0)
            {
                // A negative width argument means left adjustment with its absolute value; INT_MIN
                // has no positive counterpart and becomes INT_MAX.
                flags |= FLAG_LEFTADJUST;
                width = w == INT_MIN ? INT_MAX : -w;
            }
            else
                width = w;
            goto next;
        }
        case '-':
            flags |= FLAG_LEFTADJUST;
            goto next;
        case '+':
            sign = '+';
            goto next;
        case '.':
            if (*format == '*')
            {
                ++format;
                int p     = va_arg(arguments, int);
                precision = p < 0 ? -1 : p;
            }
            else
                precision = ParseNumber(format);
            goto next;
        case '0':
            flags |= FLAG_ZEROPAD;
            goto next;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            --format;
            width = ParseNumber(format);
            goto next;
        case 'h':
            flags |= FLAG_SHORT;
            goto next;
        case 'l':
            flags |= FLAG_LONG;
            goto next;
        case 'q':
            flags |= FLAG_QUAD;
            goto next;
        case 'L':
            flags |= FLAG_LONGDOUBLE;
            goto next;

        case 'c':
        {
            char ch = (char)va_arg(arguments, int);
            Layout(s, flags, width, 0, nullptr, 0, &ch, 1);
            continue;
        }
        case 's':
        {
            const char* text = va_arg(arguments, const char*);
            if (!text)
                text = "(null)";
            int length = 0;
            // With a precision the text need not end in a zero: the length is tested before the
            // character is read.
            if (precision >= 0)
                while (length < precision && text[length])
                    ++length;
            else
                length = (int)std::strlen(text);
            Layout(s, flags, width, 0, nullptr, 0, text, length);
            continue;
        }
        case 'n':
            if ((flags & FLAG_SHORT) && !(flags & (FLAG_LONG | FLAG_QUAD)))
                *va_arg(arguments, short*) = (short)s.count;
            else
                *va_arg(arguments, int*) = (int)s.count;
            continue;

        case 'D':
            flags |= FLAG_LONG;
            [[fallthrough]];
        case 'd':
        case 'i':
        {
            int v = va_arg(arguments, int);
            if ((flags & FLAG_SHORT) && !(flags & (FLAG_LONG | FLAG_QUAD)))
                v = (short)v;
            if (v < 0)
            {
                // Unsigned negation also handles INT_MIN, giving 2147483648, where -v would
                // overflow.
                value = 0u - (unsigned)v;
                sign  = '-';
            }
            else
                value = (unsigned)v;
            goto number;
        }
        case 'U':
            flags |= FLAG_LONG;
            [[fallthrough]];
        case 'u':
            base = 10;
            goto unsignedNumber;
        case 'o':
            base = 8;
            goto unsignedNumber;
        case 'X':
            table = kUpperHex;
            [[fallthrough]];
        case 'x':
            base = 16;
            goto unsignedNumber;
        case 'p':
        {
            const void* p = va_arg(arguments, const void*);
            if (p && !HOST_InArena(p))
            {
                // Outside the engine's memory (code, the host's own): all 64 bits.
                char               text[16];
                unsigned long long bits = (unsigned long long)reinterpret_cast<uintptr_t>(p);
                for (int i = 15; i >= 0; --i, bits >>= 4)
                    text[i] = kLowerHex[bits & 15];
                Layout(s, flags, width, 0, nullptr, 0, text, 16);
                continue;
            }
            // Arena pointers and null take the number path with the value from HOST_Addr, filled
            // with zeros to eight digits.
            value = HOST_Addr(p);
            base  = 16;
            sign  = 0;
            if (precision < 0)
                precision = 8;
            goto number;
        }

        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            FormatFloat(s, va_arg(arguments, double), c, flags, sign, width, precision);
            continue;

        case '\0':
            // A format ending after % steps back onto the zero, so the outer loop sees the end
            // instead of reading past it.
            --format;
            continue;
        default:
            // An unknown conversion prints its own character, which is also how %% yields a
            // percent sign.
            Layout(s, flags, width, 0, nullptr, 0, &c, 1);
            continue;
        }

    unsignedNumber:
        value = va_arg(arguments, unsigned);
        if ((flags & FLAG_SHORT) && !(flags & (FLAG_LONG | FLAG_QUAD)))
            value = (unsigned short)value;
        sign = 0;
        // Zero gets no prefix: %#x prints 0 as 0 and 255 as 0xff.
        if (base == 16 && (flags & FLAG_ALTERNATE) && value != 0)
            flags |= FLAG_HEXPREFIX;

    number:
    {
        // An explicit precision cancels zero padding: %08.3d with 5 gives five blanks and 005.
        if (precision >= 0)
            flags &= ~FLAG_ZEROPAD;
        char  digits[16];
        char* end = digits + sizeof(digits);
        char* p   = end;
        if (value != 0 || precision != 0)
        {
            if (base == 10)
                do
                {
                    *--p = (char)('0' + value % 10);
                    value /= 10;
                } while (value);
            else
            {
                unsigned shift = base == 16 ? 4 : 3, mask = base - 1;
                do
                {
                    *--p = table[value & mask];
                    value >>= shift;
                } while (value);
            }
        }
        if (base == 8 && (flags & FLAG_ALTERNATE) && (p == end || *p != '0'))
            *--p = '0';
        char prefix[2] = {'0', c};
        Layout(s, flags, width, sign, (flags & FLAG_HEXPREFIX) ? prefix : nullptr, precision, p, (int)(end - p));
    }
    }
    return s.count;
}

x_PrintCaptureFn s_Capture = nullptr;

// Formats first and passes the result as the argument of a fixed wrapper, so a % inside the
// finished message is not interpreted again.
void Diagnostic(const char* wrapper, const char* format, va_list arguments)
{
    char text[1024];
    x_vsnprintf(text, sizeof(text), format, arguments);
    x_printf(wrapper, text);
}
} // namespace

int x_vsprintf(char* buffer, const char* format, va_list arguments)
{
    // INT_MAX as room amounts to no limit: the caller's buffer must hold the whole text and its
    // zero.
    Sink     s{buffer, (unsigned)INT_MAX, 0};
    unsigned n = Format(s, format, arguments);
    *s.out     = 0;
    return (int)n;
}

int x_vsnprintf(char* buffer, int size, const char* format, va_list arguments)
{
    if (!buffer || size <= 0)
        return 0;
    // One character is kept back for the zero. Size 8 and the text 123456789 store 1234567 and
    // return 7, the stored length, where the C library's vsnprintf would return 9.
    Sink s{buffer, (unsigned)size - 1, 0};
    Format(s, format, arguments);
    *s.out = 0;
    return (int)(s.out - buffer);
}

int x_printf(const char* format, ...)
{
    if (!s_Capture)
        return 0;
    char    text[4096];
    va_list arguments;
    va_start(arguments, format);
    x_vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The text lives on this stack frame; a capture that keeps it must copy it.
    s_Capture(text);
    return 0;
}

namespace
{
x_PrintXYCaptureFn s_CaptureXY = nullptr;
} // namespace

int x_printfxy(int x, int y, const char* format, ...)
{
    if (!s_CaptureXY)
        return 0;
    char    text[4096];
    va_list arguments;
    va_start(arguments, format);
    x_vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_CaptureXY(x, y, text);
    return 0;
}

void x_SetPrintXYCapture(x_PrintXYCaptureFn capture) { s_CaptureXY = capture; }

void Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Diagnostic("%s", format, arguments);
    va_end(arguments);
}

void Warn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Goes to the print capture only; an installed warning report does not see it.
    Diagnostic("WARNING: %s\n", format, arguments);
    va_end(arguments);
}

namespace
{
x_WarningReportFn s_WarningReport = nullptr;

// Hands PREFIX and TEXT, its trailing newline dropped, to the installed
// warning report; false when there is none.
bool ToWarningReport(const char* prefix, const char* text)
{
    if (!s_WarningReport)
        return false;
    char         line[1100];
    const size_t p = std::strlen(prefix);
    size_t       n = std::strlen(text);
    // Cuts the text so that prefix, text and zero fit in line. The subtraction is unsigned, so
    // prefix must be shorter than line; the callers pass an empty prefix or "FATAL: " and a text
    // of at most 1023 characters.
    n              = n < sizeof(line) - p - 1 ? n : sizeof(line) - p - 1;
    if (n && text[n - 1] == '\n')
        --n;
    std::memcpy(line, prefix, p);
    std::memcpy(line + p, text, n);
    line[p + n] = 0;
    s_WarningReport(line);
    return true;
}

// Formats a message for the warning log, or prints it when no game keeps one.
void ReportOrPrint(const char* prefix, const char* tail, const char* format, va_list arguments)
{
    char text[1024];
    x_vsnprintf(text, sizeof(text), format, arguments);
    // tail is added only when printing, because the report gets its line without a newline.
    if (!ToWarningReport(prefix, text))
        x_printf("%s%s%s", prefix, text, tail);
}
} // namespace

// Printing ends after start-up: the run's warning log keeps the reason a
// loader gave up on its data.
void Fatal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportOrPrint("FATAL: ", "\n", format, arguments);
    va_end(arguments);
}

void x_DataWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportOrPrint("", "", format, arguments);
    va_end(arguments);
}

void x_SetPrintCapture(x_PrintCaptureFn capture) { s_Capture = capture; }

void x_SetWarningReport(x_WarningReportFn report) { s_WarningReport = report; }

void x_RunTimeWarning(const char* format, ...)
{
    char    text[4096];
    va_list arguments;
    va_start(arguments, format);
    x_vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // Unlike in x_DataWarning, the report receives the text unchanged, including a trailing
    // newline if it has one.
    if (s_WarningReport)
        s_WarningReport(text);
    else
        x_printf("%s\n", text);
}

x_PrintCaptureFn x_GetPrintCapture() { return s_Capture; }
