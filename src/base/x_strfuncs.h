// Character and string functions. Byte strings end with a zero byte; wide
// strings are 16-bit units ending with a zero unit. Case mapping covers
// 'A'-'Z' and 'a'-'z' only.
#pragma once

#include "base/x_types.h"

#include <array>

namespace x_detail
{
constexpr std::array<unsigned char, 256> MakeCaseTable(char from, char to)
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
    {
        table[i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 26; ++i)
    {
        table[static_cast<unsigned char>(from + i)] = static_cast<unsigned char>(to + i);
    }
    return table;
}
} // namespace x_detail

// Indexed by a character taken as an unsigned byte.
inline constexpr std::array<unsigned char, 256> quickUpper = x_detail::MakeCaseTable('a', 'A');
inline constexpr std::array<unsigned char, 256> quickLower = x_detail::MakeCaseTable('A', 'a');

int   x_strlen(const char* s);
int   x_wstrlen(const unsigned short* s);
char* x_strcpy(char* d, const char* s);
// Copies at most n bytes, zero-filling the rest; no terminator when s has n
// or more bytes.
char*           x_strncpy(char* d, const char* s, int n);
unsigned short* x_wstrncpy(unsigned short* d, const unsigned short* s, int n);
char*           x_strcat(char* d, const char* s);

// Differences of the first differing bytes (as signed chars); 0 when equal.
int x_strcmp(const char* a, const char* b);
int x_strncmp(const char* a, const char* b, int n);
// x_stricmp compares upper-cased bytes, x_strnicmp lower-cased ones, so '_'
// and the other characters between 'Z' and 'a' sort differently in the two.
int x_stricmp(const char* a, const char* b);
int x_strnicmp(const char* a, const char* b, int n);

char* x_strstr(const char* h, const char* n);
// Null for a null s and when the terminator comes first (also for ch 0).
char*           x_strchr(const char* s, int ch);
unsigned short* x_wstrchr(const unsigned short* s, int ch);
// Searching for 0 finds the terminator.
char* x_strrchr(const char* s, int ch);

char* x_strtoupper(char* s);
char* x_strtolower(char* s);
int   x_toupper(int ch);
int   x_tolower(int ch);

// Splits a path into drive ("c:"), directory (up to the last '/' or '\'),
// file name and extension (from the last '.', dot included). Any output may be
// null; each holds at most 255 characters and its terminator.
void x_splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
