/*
 * Implements zero-terminated string work on raw pointers: measuring, copying, comparing,
 * searching, case mapping and path splitting. Apart from the case-blind compare, these are plain
 * byte or unit loops that trust the caller for buffer sizes. x_stricmp goes through StricmpAny,
 * which on x86-64 picks 16-byte or 32-byte vector steps from a processor check made once at
 * start-up, and elsewhere runs a byte loop. The vector and byte paths must give the same result,
 * so both finish in UpperDifference. Case mapping reads the constant tables in the header, and the
 * vector code computes the same mapping arithmetically.
 */
#include "base/x_strfuncs.h"

#include "base/x_coverage.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
// Where char is signed, a byte from 0x80 up would be a negative table index: 0xE9 is -23 as a char
// but 233 here.
inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Mapped bytes compare as signed chars, like x_strcmp.
inline int Signed(unsigned char c) { return static_cast<signed char>(c); }

// Leaves out the terminator, so an output buffer needs 256 bytes to take the longest result.
constexpr int kSplitMax = 255;

// Copies the range [from, to) and terminates it. A null out skips the part, an equal from and to
// gives an empty string, and longer ranges are cut at kSplitMax.
void CopySpan(char* out, const char* from, const char* to)
{
    if (!out)
    {
        return;
    }
    int n = static_cast<int>(to - from);
    if (n > kSplitMax)
    {
        n = kSplitMax;
    }
    for (int i = 0; i < n; ++i)
    {
        out[i] = from[i];
    }
    out[n] = 0;
}
} // namespace

int x_strlen(const char* s)
{
    const char* p = s;
    while (*p)
    {
        ++p;
    }
    return static_cast<int>(p - s);
}

int x_wstrlen(const unsigned short* s)
{
    const unsigned short* p = s;
    while (*p)
    {
        ++p;
    }
    return static_cast<int>(p - s);
}

char* x_strcpy(char* d, const char* s)
{
    char* out = d;
    while ((*out++ = *s++) != 0)
    {
    }
    return d;
}

char* x_strncpy(char* d, const char* s, int n)
{
    int i = 0;
    for (; i < n && s[i]; ++i)
    {
        d[i] = s[i];
    }
    // Goes on from where the copy stopped: "ab" with n = 5 gets zeros at 2, 3 and 4.
    for (; i < n; ++i)
    {
        d[i] = 0;
    }
    return d;
}

unsigned short* x_wstrncpy(unsigned short* d, const unsigned short* s, int n)
{
    int i = 0;
    for (; i < n && s[i]; ++i)
    {
        d[i] = s[i];
    }
    for (; i < n; ++i)
    {
        d[i] = 0;
    }
    return d;
}

char* x_strcat(char* d, const char* s)
{
    x_strcpy(d + x_strlen(d), s);
    return d;
}

int x_strcmp(const char* a, const char* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    // The signed view puts bytes from 0x80 up before ASCII: 0xE9 against 'A' gives -23 - 65 = -88.
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

int x_strncmp(const char* a, const char* b, int n)
{
    for (; n > 0; --n, ++a, ++b)
    {
        if (*a != *b || !*a)
        {
            return static_cast<signed char>(*a) - static_cast<signed char>(*b);
        }
    }
    return 0;
}

namespace
{
// The byte where the upper-cased strings first differ or a ends: its
// difference, as the byte loop gives it.
X_NO_COVERAGE inline int UpperDifference(const char* a, const char* b)
{
    const unsigned char ca = quickUpper[Byte(*a)];
    const unsigned char cb = quickUpper[Byte(*b)];
    return Signed(ca) - Signed(cb);
}

#if defined(__x86_64__)
inline __m128i UpperBytes(__m128i v)
{
    // 'a'..'z' moved to the bottom of the signed range, so that one compare
    // picks them out.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8((char)(0x80 - 'a')));
    // Adding 0x1F takes 'a' to 0x80, the lowest signed byte, and 'z' to 0x99, just under the limit
    // 0x9A. The neighbours fall outside: '`' becomes 0x7F, the highest value, and '{' becomes 0x9A
    // itself.
    const __m128i lower = _mm_cmplt_epi8(moved, _mm_set1_epi8((char)(0x80 + 26)));
    return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

// Compiled for AVX2 even when the rest of the program is not, so it may run only after the
// processor check.
__attribute__((target("avx2"))) inline __m256i UpperBytes(__m256i v)
{
    const __m256i moved = _mm256_add_epi8(v, _mm256_set1_epi8((char)(0x80 - 'a')));
    // AVX2 has a greater-than byte compare but no less-than, hence the swapped operands.
    const __m256i lower = _mm256_cmpgt_epi8(_mm256_set1_epi8((char)(0x80 + 26)), moved);
    return _mm256_sub_epi8(v, _mm256_and_si256(lower, _mm256_set1_epi8(0x20)));
}

// Bytes from p to the end of its page: reads there cannot fault, even past
// the string's end.
inline size_t PageRoom(const char* p) { return 4096 - (reinterpret_cast<uintptr_t>(p) & 4095); }

// One step of 16 (or 32) bytes: the bits of the bytes where the upper-cased
// strings differ or a ends.
X_NO_COVERAGE __attribute__((no_sanitize_address)) inline unsigned Stops16(const char* a, const char* b)
{
    const __m128i va   = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb   = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i same = _mm_cmpeq_epi8(UpperBytes(va), UpperBytes(vb));
    // Keeps the bytes that match and where a has not ended. The end of b needs no test: if b ends
    // first, its zero differs from a's non-zero byte.
    const __m128i go   = _mm_andnot_si128(_mm_cmpeq_epi8(va, _mm_setzero_si128()), same);
    // The mask has 16 bits, so only those are flipped; a full complement would report stops in the
    // unused upper half.
    return (unsigned)_mm_movemask_epi8(go) ^ 0xFFFFu;
}

X_NO_COVERAGE __attribute__((no_sanitize_address, target("avx2"))) inline unsigned Stops32(const char* a, const char* b)
{
    const __m256i va   = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i vb   = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i same = _mm256_cmpeq_epi8(UpperBytes(va), UpperBytes(vb));
    const __m256i go   = _mm256_andnot_si256(_mm256_cmpeq_epi8(va, _mm256_setzero_si256()), same);
    return ~(unsigned)_mm256_movemask_epi8(go);
}

// Whole steps while both strings' pages last, then a byte across the page
// end. The loads may read past the terminator within the page, which the
// address sanitizer would take for an overrun.
template <int Step, unsigned (*Stops)(const char*, const char*)>
X_NO_COVERAGE __attribute__((no_sanitize_address, always_inline)) inline int StricmpSteps(const char* a, const char* b)
{
    for (size_t i = 0;; ++i)
    {
        // The shorter of the two distances governs. If a has 6 bytes left in its page, room is at
        // most 6, no whole step fits, and the byte compare below takes over until the page is
        // crossed.
        const size_t room = std::min(PageRoom(a + i), PageRoom(b + i));
        for (const size_t end = i + (room & ~(size_t)(Step - 1)); i < end; i += Step)
        {
            const unsigned stop = Stops(a + i, b + i);
            // Bit 0 stands for the lowest address, so the count of trailing zeros is the index of
            // the first stopping byte.
            if (stop)
                return UpperDifference(a + i + __builtin_ctz(stop), b + i + __builtin_ctz(stop));
        }
        if (a[i] != b[i] || !a[i])
        {
            const int d = UpperDifference(a + i, b + i);
            // Bytes differing only in case give 0 here, and the scan goes on with the room
            // measured afresh.
            if (d || !a[i])
                return d;
        }
    }
}

X_NO_COVERAGE __attribute__((no_sanitize_address)) int Stricmp16(const char* a, const char* b)
{
    return StricmpSteps<16, Stops16>(a, b);
}

X_NO_COVERAGE __attribute__((no_sanitize_address, target("avx2"))) int Stricmp32(const char* a, const char* b)
{
    return StricmpSteps<32, Stops32>(a, b);
}

// Before this initialiser runs the flag reads false, so an early call from another static
// constructor takes the 16-byte path, with the same result.
const bool s_StricmpAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif
} // namespace

#ifdef X_COVERAGE_BUILD
// The fuzzer's own hook for the C library's case-blind compare: through it
// the fuzzer learns the names the data is compared against, which the
// vector compare's branches never show it.
extern "C" void __sanitizer_weak_hook_strcasecmp(void* caller, const char* s1, const char* s2, int result)
    __attribute__((weak));
#endif

namespace
{
X_NO_COVERAGE int StricmpAny(const char* a, const char* b)
{
#if defined(__x86_64__)
    return s_StricmpAvx2 ? Stricmp32(a, b) : Stricmp16(a, b);
#else
    for (;; ++a, ++b)
    {
        if (*a != *b || !*a)
        {
            const int d = UpperDifference(a, b);
            if (d || !*a)
                return d;
        }
    }
#endif
}
} // namespace

X_NO_COVERAGE int x_stricmp(const char* a, const char* b)
{
    const int d = StricmpAny(a, b);
#ifdef X_COVERAGE_BUILD
    // A weak symbol has a null address when nothing defines it, so it must be tested before the
    // call.
    if (__sanitizer_weak_hook_strcasecmp)
        __sanitizer_weak_hook_strcasecmp(__builtin_return_address(0), a, b, d);
#endif
    return d;
}

int x_strnicmp(const char* a, const char* b, int n)
{
    for (; n > 0; --n, ++a, ++b)
    {
        if (*a == *b)
        {
            if (!*a)
            {
                return 0;
            }
            continue;
        }
        unsigned char ca = quickLower[Byte(*a)];
        unsigned char cb = quickLower[Byte(*b)];
        if (ca != cb || !ca)
        {
            // For '_' against 'A' this gives 95 - 97 = -2, whereas x_stricmp gives 95 - 65 = 30.
            return Signed(ca) - Signed(cb);
        }
    }
    return 0;
}

char* x_strstr(const char* h, const char* n)
{
    // An empty search string matches at the start, even when h is empty too.
    if (!*n)
    {
        return const_cast<char*>(h);
    }
    for (; *h; ++h)
    {
        const char* a = h;
        const char* b = n;
        while (*a && *a == *b)
        {
            ++a;
            ++b;
        }
        if (!*b)
        {
            return const_cast<char*>(h);
        }
    }
    return nullptr;
}

char* x_strchr(const char* s, int ch)
{
    if (!s)
    {
        return nullptr;
    }
    // Narrowing lets 0xE9 and -23 find the same byte.
    char c = static_cast<char>(ch);
    for (; *s; ++s)
    {
        if (*s == c)
        {
            return const_cast<char*>(s);
        }
    }
    return nullptr;
}

unsigned short* x_wstrchr(const unsigned short* s, int ch)
{
    if (!s)
    {
        return nullptr;
    }
    unsigned short c = static_cast<unsigned short>(ch);
    for (; *s; ++s)
    {
        if (*s == c)
        {
            return const_cast<unsigned short*>(s);
        }
    }
    return nullptr;
}

char* x_strrchr(const char* s, int ch)
{
    char        c     = static_cast<char>(ch);
    const char* found = nullptr;
    for (;; ++s)
    {
        // Tested before the end check, which is what lets a search for 0 succeed.
        if (*s == c)
        {
            found = s;
        }
        if (!*s)
        {
            return const_cast<char*>(found);
        }
    }
}

char* x_strtoupper(char* s)
{
    for (char* p = s; *p; ++p)
    {
        *p = static_cast<char>(quickUpper[Byte(*p)]);
    }
    return s;
}

char* x_strtolower(char* s)
{
    for (char* p = s; *p; ++p)
    {
        *p = static_cast<char>(quickLower[Byte(*p)]);
    }
    return s;
}

// The mask keeps the index inside the table for negative arguments as well: -23 looks up entry
// 233.
int x_toupper(int ch) { return quickUpper[ch & 0xFF]; }

int x_tolower(int ch) { return quickLower[ch & 0xFF]; }

// One pass notes the last separator and the last dot after it. "c:/a.b/log.tar.gz" splits into
// "c:", "/a.b/", "log.tar" and ".gz".
void x_splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    const char* p = path;
    // Testing p[0] first keeps an empty path from being read past its terminator.
    if (p[0] && p[1] == ':')
    {
        CopySpan(drive, p, p + 2);
        p += 2;
    }
    else
    {
        CopySpan(drive, p, p);
    }

    const char* name = p;
    const char* dot  = nullptr;
    for (const char* q = p; *q; ++q)
    {
        if (*q == '/' || *q == '\\')
        {
            name = q + 1;
            // A dot before a separator belongs to a directory name, so it is forgotten here.
            dot  = nullptr;
        }
        else if (*q == '.')
        {
            dot = q;
        }
    }
    CopySpan(dir, p, name);

    const char* end = name + x_strlen(name);
    // A dot that opens the name does not start an extension: ".cfg" is all file name.
    if (dot && dot > name)
    {
        CopySpan(fname, name, dot);
        CopySpan(ext, dot, end);
    }
    else
    {
        CopySpan(fname, name, end);
        CopySpan(ext, end, end);
    }
}
