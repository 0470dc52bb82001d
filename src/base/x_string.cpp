/*
 * Implements a string class that owns one heap block per non-empty value, and a list that owns
 * pointers to such strings. The string holds a pointer to its text, with length and capacity
 * stored in a header just before it. Empty strings can share one static block of capacity 0, which
 * must not be written or freed, so methods test the capacity before touching it. Editing goes
 * through Append, Insert, Erase and Replace, which get room from Grow and then set the new length.
 * Requests beyond kMaxLength leave the string as it was.
 */
#include "base/x_string.h"

#include "base/x_memfuncs.h"
#include "base/x_strfuncs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace x_std
{
namespace
{
// Header words, ten characters of slack and the terminator around the text.
const string::size_type kStringHeaderBytes = 8;
// Spare room in each new block, so that a few short appends need no new allocation.
const string::size_type kSlack             = 10;
// Longer requests (usually a length that wrapped around) are refused rather
// than turned into a short block.
const string::size_type kMaxLength = 0x7FFFFF00;

string::size_type Min(string::size_type a, string::size_type b) { return a < b ? a : b; }

// Null counts as empty text, which lets the callers take null pointers without a test of their
// own.
string::size_type TextLength(const char* s) { return s ? (string::size_type)std::strlen(s) : 0; }

bool InSet(const char* set, char c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}
} // namespace

// New and Free consult these hooks at each call. Install both before the first block is made,
// since a block has to be released by the counterpart of what allocated it.
void* (*string::allocator_function)(size_type bytes) = nullptr;
void (*string::deallocator_function)(void* block)    = nullptr;
// Its zero capacity is the mark by which the other methods recognise it.
string::EmptyRep string::m_EmptyString               = {0, 0, {0, 0, 0, 0}};
char*            string::m_EmptyData                 = string::m_EmptyString.data;

// For n = 5 this takes 8 + 5 + 10 + 1 = 24 bytes and records a capacity of 15. It does not check n
// against kMaxLength or touch m_Data; both are left to the caller.
char* string::New(size_type n)
{
    size_type bytes           = kStringHeaderBytes + n + kSlack + 1;
    char*     block           = allocator_function ? (char*)allocator_function(bytes) : new char[bytes];
    u32*      words           = (u32*)block;
    words[0]                  = 0;
    words[1]                  = n + kSlack;
    block[kStringHeaderBytes] = 0;
    return block + kStringHeaderBytes;
}

void string::Free(char* d)
{
    // Capacity 0 means the shared empty block, which did not come from New.
    if (!d || Capacity(d) == 0)
        return;
    char* block = d - kStringHeaderBytes;
    if (deallocator_function)
        deallocator_function(block);
    else
        delete[] block;
}

void string::Delete()
{
    Free(m_Data);
    m_Data = m_EmptyData;
}

// Makes room for n characters and hands back the replaced block, or null if the present one was
// large enough. The caller frees it, after copying from it if need be; Free accepts the null.
char* string::Grow(size_type n)
{
    if (Capacity(m_Data) >= n)
        return nullptr;
    char*     d      = New(n);
    size_type length = Length(m_Data);
    std::memcpy(d, m_Data, length);
    char* old = m_Data;
    m_Data    = d;
    SetLength(length);
    return old;
}

//------------------------------------------------------------------------------
// Construction and assignment

string::string(const char* s) : m_Data(m_EmptyData)
{
    size_type n = TextLength(s);
    // Null, empty and oversized text leave the new string on the shared empty block.
    if (n == 0 || n > kMaxLength)
        return;
    m_Data = New(n);
    std::memcpy(m_Data, s, n);
    SetLength(n);
}

// Copies the text into a block of its own; two strings do not share a heap block.
string::string(const string& s) : string(s, 0, npos) {}

string::string(const string& s, size_type pos, size_type n) : m_Data(m_EmptyData)
{
    size_type length = s.length();
    // Measured against what is left, so that pos + npos cannot wrap around.
    size_type count = pos >= length ? 0 : Min(n, length - pos);
    if (count == 0)
        return;
    m_Data = New(count);
    std::memcpy(m_Data, s.m_Data + pos, count);
    SetLength(count);
}

string& string::operator=(const string& s)
{
    if (this == &s)
        return *this;
    // Assigning an empty string keeps the block for reuse, whereas assigning a null pointer below
    // gives it up.
    if (s.empty())
        clear();
    else
        assign(s.m_Data, s.length());
    return *this;
}

string& string::operator=(const char* s)
{
    if (!s)
        Delete();
    else if (!*s)
        clear();
    else
        assign(s, TextLength(s));
    return *this;
}

string& string::operator=(char c)
{
    // Only the shared block lacks room for one character, since New adds slack to each request.
    if (Capacity(m_Data) == 0)
        m_Data = New(1);
    m_Data[0] = c;
    SetLength(1);
    return *this;
}

string& string::assign(const char* s, size_type n)
{
    if (n == 0)
    {
        // Does nothing on the shared block, whose length is already 0.
        resize(0);
        return *this;
    }
    if (n > kMaxLength)
        return *this;
    if (Capacity(m_Data) < n)
    {
        // The source may lie in the old block: copy before freeing it.
        char* d = New(n);
        std::memcpy(d, s, n);
        Free(m_Data);
        m_Data = d;
    }
    else
        std::memmove(m_Data, s, n);
    SetLength(n);
    return *this;
}

string& string::assign(size_type n, char c)
{
    if (n == 0)
    {
        resize(0);
        return *this;
    }
    if (n > kMaxLength)
        return *this;
    if (Capacity(m_Data) < n)
    {
        // The fill has no source text that could lie in the old block, so that block can go first.
        Free(m_Data);
        m_Data = New(n);
    }
    std::memset(m_Data, c, n);
    SetLength(n);
    return *this;
}

void string::clear()
{
    // Setting a length on the shared block would write to storage that other empty strings use.
    if (Capacity(m_Data) != 0)
        SetLength(0);
}

//------------------------------------------------------------------------------
// Growth and editing

void string::reserve(size_type n)
{
    if (n == 0)
    {
        // reserve(0) gives the block back only when the string is empty; text is not discarded.
        if (length() == 0)
            Delete();
        return;
    }
    if (n <= kMaxLength)
        Free(Grow(n));
}

void string::resize(size_type n, char c)
{
    size_type length = this->length();
    if (n > length)
    {
        if (n > kMaxLength)
            return;
        Free(Grow(n));
        std::memset(m_Data + length, c, n - length);
        SetLength(n);
    }
    else if (n < length)
        SetLength(n);
}

// Sets the length without filling, so added characters hold no defined value until the caller
// writes them.
void string::x_resize(size_type n)
{
    reserve(n);
    // reserve ignores an oversized n, so the capacity is checked again; the length then stays as
    // it was.
    if (Capacity(m_Data) != 0 && Capacity(m_Data) >= n)
        SetLength(n);
}

string& string::Append(const char* text, size_type n)
{
    size_type length = this->length();
    // Comparing n with the remaining room avoids a sum that could wrap around.
    if (n == 0 || n > kMaxLength - length)
        return *this;
    // The old block stays alive until the copy is done, because text may point into it, as when a
    // string is appended to itself.
    char* old = Grow(length + n);
    std::memmove(m_Data + length, text, n);
    SetLength(length + n);
    Free(old);
    return *this;
}

string& string::operator+=(const char* s) { return Append(s, TextLength(s)); }

string& string::append(const string& s, size_type pos, size_type n)
{
    size_type length = s.length();
    if (pos < length)
        Append(s.m_Data + pos, Min(n, length - pos));
    return *this;
}

string& string::append(size_type n, char c)
{
    size_type length = this->length();
    if (n == 0 || n > kMaxLength - length)
        return *this;
    Free(Grow(length + n));
    std::memset(m_Data + length, c, n);
    SetLength(length + n);
    return *this;
}

string& string::Insert(size_type pos, const char* text, size_type n)
{
    size_type length = this->length();
    // A pos equal to the length is valid and appends.
    if (pos > length || n == 0 || n > kMaxLength - length)
        return *this;
    if (text && Capacity(m_Data) != 0 && Holds(text))
    {
        // Inserting part of itself: the move below would shift the source.
        string copy;
        copy.assign(text, n);
        // The copy has its own block, so this second call does not come back here.
        return Insert(pos, copy.m_Data, n);
    }
    Free(Grow(length + n));
    // The tail moves before the gap is written: two characters inserted at 1 in "abcd" first shift
    // "bcd" from 1 to 3.
    std::memmove(m_Data + pos + n, m_Data + pos, length - pos);
    // A null text leaves the gap unfilled, for insert and Replace to write afterwards.
    if (text)
        std::memcpy(m_Data + pos, text, n);
    SetLength(length + n);
    return *this;
}

string& string::insert(size_type pos, const string& s, size_type pos2, size_type n)
{
    size_type length = s.length();
    if (pos2 < length)
        Insert(pos, s.m_Data + pos2, Min(n, length - pos2));
    return *this;
}

string& string::insert(size_type pos, const char* s) { return Insert(pos, s, TextLength(s)); }

string& string::insert(size_type pos, size_type n, char c)
{
    size_type length = this->length();
    Insert(pos, nullptr, n);
    // Insert reports nothing, so the length shows whether it made the gap; filling without one
    // would overwrite existing text.
    if (this->length() == length + n)
        std::memset(m_Data + pos, c, n);
    return *this;
}

void string::Erase(size_type pos, size_type n)
{
    size_type length = this->length();
    if (pos >= length)
        return;
    // Clamps npos and other long counts: with length 10 and pos 6, at most 4 characters go.
    size_type count = Min(length - pos, n);
    if (count == 0)
        return;
    std::memmove(m_Data + pos, m_Data + pos + count, length - pos - count);
    SetLength(length - count);
}

string& string::erase(size_type pos, size_type n)
{
    Erase(pos, n);
    return *this;
}

// Resizes the region at pos from n to m characters, copies text in if given, and returns the
// region's start. Null means that pos was past the end or the growth was refused.
char* string::Replace(size_type pos, size_type n, const char* text, size_type m)
{
    size_type length = this->length();
    if (pos > length)
        return nullptr;
    n = Min(n, length - pos);
    if (m > n)
    {
        // Only the difference is inserted. Turning 1 character at 2 of "abcdef" into 3 opens a gap
        // of two before 'c'; the region then covers the gap and 'c', and "def" stays.
        Insert(pos, nullptr, m - n);
        if (this->length() != length + (m - n))
            return nullptr;
    }
    else if (m < n)
        Erase(pos, n - m);
    if (text)
        std::memmove(m_Data + pos, text, m);
    return m_Data + pos;
}

string& string::replace(size_type pos, size_type n, size_type count, char c)
{
    char* region = Replace(pos, n, nullptr, count);
    if (region)
        std::memset(region, c, count);
    return *this;
}

void string::x_trim_right(size_type n)
{
    size_type length = this->length();
    // Removing as many characters as there are, or more, empties the string but keeps its block.
    if (Capacity(m_Data) != 0)
        SetLength(n >= length ? 0 : length - n);
}

void string::x_to_upper()
{
    for (size_type i = 0, n = length(); i < n; ++i)
        if (m_Data[i] >= 'a' && m_Data[i] <= 'z')
            m_Data[i] -= 32;
}

void string::x_to_lower()
{
    for (size_type i = 0, n = length(); i < n; ++i)
        if (m_Data[i] >= 'A' && m_Data[i] <= 'Z')
            m_Data[i] += 32;
}

void string::x_format(const char* format, ...)
{
    // Formatting into a separate buffer lets the arguments point into this string's own text.
    // Results longer than 5023 characters are cut.
    char    text[5024];
    va_list arguments;
    va_start(arguments, format);
    // Only a negative result is a failure; a cut text still reports its full length.
    if (std::vsnprintf(text, sizeof(text), format, arguments) < 0)
        text[0] = 0;
    va_end(arguments);
    *this = text;
}

//------------------------------------------------------------------------------
// Queries

string string::x_right(size_type n) const
{
    size_type length = this->length();
    // Asking for more than there is returns the whole string and keeps the subtraction below from
    // wrapping.
    size_type count  = Min(n, length);
    return string(*this, length - count, count);
}

string::size_type string::find(const char* s, size_type pos) const
{
    size_type length = this->length();
    // An empty search text is not found, unlike in x_strstr, where it matches at the start.
    if (length == 0 || pos >= length || !s || !*s)
        return npos;
    size_type n = TextLength(s);
    if (n > length - pos)
        return npos;
    // The last place where a match still fits: length 5 and n = 2 give 3.
    for (size_type last = length - n; pos <= last; ++pos)
        if (m_Data[pos] == s[0] && std::memcmp(m_Data + pos, s, n) == 0)
            return pos;
    return npos;
}

string::size_type string::rfind(char c, size_type pos) const
{
    size_type length = this->length();
    if (length == 0)
        return npos;
    // The index is unsigned, so it starts one too high and is lowered after the test. With pos 4
    // it checks 4 down to 0 and stops without wrapping; npos is clamped to the last character.
    for (size_type i = Min(pos, length - 1) + 1; i-- > 0;)
        if (m_Data[i] == c)
            return i;
    return npos;
}

string::size_type string::rfind(const char* s, size_type pos) const
{
    size_type length = this->length();
    size_type n      = TextLength(s);
    if (n == 0 || n > length)
        return npos;
    // pos limits where a match may start, not where it ends.
    for (size_type i = Min(pos, length - n) + 1; i-- > 0;)
        if (m_Data[i] == s[0] && std::memcmp(m_Data + i, s, n) == 0)
            return i;
    return npos;
}

string::size_type string::find_last_of(const char* set, size_type pos) const
{
    size_type length = this->length();
    if (length == 0 || !set)
        return npos;
    for (size_type i = Min(pos, length - 1) + 1; i-- > 0;)
        if (InSet(set, m_Data[i]))
            return i;
    return npos;
}

string::size_type string::find_first_not_of(const char* set, size_type pos) const
{
    // With no set, no character can be in it, so pos is returned as given, even past the end.
    if (!set || !*set)
        return pos;
    for (size_type length = this->length(); pos < length; ++pos)
        if (!InSet(set, m_Data[pos]))
            return pos;
    return npos;
}

// Orders by the common part first and then by length, so "ab" comes before "abc". Zero bytes
// inside the text do not end the comparison.
int string::Compare(const char* a, size_type na, const char* b, size_type nb)
{
    if (na == 0)
        return nb > 0 ? -1 : 0;
    if (nb == 0)
        return 1;
    int r = x_memcmp(a, b, (int)Min(na, nb));
    if (r != 0)
        return r;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

int string::compare(const string& s) const { return Compare(m_Data, length(), s.m_Data, s.length()); }

int string::compare(const char* s) const
{
    // Works up to the terminator, unlike the length-based overloads; a null s counts as empty.
    if (length() != 0)
        return s ? x_strcmp(m_Data, s) : 1;
    return (!s || !*s) ? 0 : -1;
}

int string::compare(size_type pos, size_type n, const char* s) const
{
    size_type length = this->length();
    size_type count  = pos >= length ? 0 : Min(n, length - pos);
    // A pos past the end is moved to the end with a count of 0, so the range compares as empty
    // text.
    return Compare(m_Data + (pos < length ? pos : length), count, s ? s : "", TextLength(s));
}

string operator+(const string& a, const char* b)
{
    string            r;
    string::size_type nb = TextLength(b);
    // Reserving the sum first lets both appends share one allocation.
    r.reserve(a.length() + nb);
    r.Append(a.m_Data, a.length());
    r.Append(b, nb);
    return r;
}

string operator+(const char* a, const string& b)
{
    string            r;
    string::size_type na = TextLength(a);
    r.reserve(na + b.length());
    r.Append(a, na);
    r.Append(b.m_Data, b.length());
    return r;
}

string operator+(const string& a, const string& b)
{
    string r;
    r.reserve(a.length() + b.length());
    r.Append(a.m_Data, a.length());
    r.Append(b.m_Data, b.length());
    return r;
}

//------------------------------------------------------------------------------
// String lists

strings::strings(const strings& other)
{
    m_Strings.reserve(other.m_Strings.size());
    // The list deletes its strings, so a copy needs new ones; shared pointers would be deleted
    // twice.
    for (const string* s : other.m_Strings)
        m_Strings.push_back(new string(*s));
}

strings& strings::operator=(const strings& other)
{
    if (this != &other)
    {
        // Deletes the present strings, which is why self-assignment has to be caught first.
        clear();
        for (const string* s : other.m_Strings)
            m_Strings.push_back(new string(*s));
    }
    return *this;
}

void strings::clear()
{
    while (!m_Strings.empty())
        pop_back();
}

void strings::pop_back()
{
    if (m_Strings.empty())
        return;
    // The vector holds plain pointers, so the string must be deleted before its slot goes.
    delete m_Strings.back();
    m_Strings.pop_back();
}

// The list later releases s with delete, so it must come from new and not be deleted by the
// caller. With 3 entries, index 9 becomes 3 and appends.
void strings::insert(int index, string* s)
{
    // Out-of-range positions clamp so that the list still takes ownership.
    if (index < 0)
        index = 0;
    if (index > size())
        index = size();
    m_Strings.insert(m_Strings.begin() + index, s);
}

void strings::erase(int index)
{
    if (index < 0 || index >= size())
        return;
    delete m_Strings[index];
    m_Strings.erase(m_Strings.begin() + index);
}

void strings::erase(int index, int count)
{
    // The index stays put because each removal moves the next entry into its place. The size is
    // read again each time, so a count that is too large stops at the end.
    for (; count > 0 && index >= 0 && index < size(); --count)
        erase(index);
}

int strings::find(const char* text, int start) const
{
    // A negative start searches from the first entry. A null text finds the first empty string, as
    // compare treats the two as equal.
    for (int i = start < 0 ? 0 : start; i < size(); ++i)
        if (m_Strings[i]->compare(text) == 0)
            return i;
    return -1;
}
} // namespace x_std
