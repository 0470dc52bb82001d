// x_std::string, the owning text class, and x_std::strings, an owning list of
// them. A string is one pointer to its characters; the heap block holds the
// length and capacity words in front of them, and every empty string shares
// one static representation, so empty strings cost no allocation.
#pragma once

#include "base/x_types.h"

#include <cstddef>
#include <vector>

// Placement new for the containers that construct elements in place.
struct x_std_PlacementNewDummy;
inline void* operator new(size_t, x_std_PlacementNewDummy* where) { return where; }
inline void  operator delete(void*, x_std_PlacementNewDummy*) {}

namespace x_std
{
class string
{
public:
    typedef unsigned int   size_type;
    static const size_type npos = 0xFFFFFFFF;

    string() : m_Data(m_EmptyData) {}
    string(const char* s);
    string(const string& s);
    string(const string& s, size_type pos, size_type n = npos);
    string(string&& s) : m_Data(s.m_Data) { s.m_Data = m_EmptyData; }
    ~string() { Delete(); }

    string& operator=(const string& s);
    string& operator=(const char* s);
    string& operator=(char c);
    string& assign(const char* s, size_type n);
    string& assign(size_type n, char c);
    void    clear();
    void    swap(string& s)
    {
        char* t  = m_Data;
        m_Data   = s.m_Data;
        s.m_Data = t;
    }

    char*       x_data() { return m_Data; }
    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    size_type   length() const { return Length(m_Data); }
    size_type   size() const { return Length(m_Data); }
    size_type   capacity() const { return Capacity(m_Data); }
    bool        empty() const { return Length(m_Data) == 0; }
    char&       operator[](size_type i) { return m_Data[i]; }
    const char& operator[](size_type i) const { return m_Data[i]; }
    char*       begin() { return m_Data; }
    char*       end() { return m_Data + Length(m_Data); }
    const char* begin() const { return m_Data; }
    const char* end() const { return m_Data + Length(m_Data); }

    // Growth and editing.
    void    reserve(size_type n);
    void    resize(size_type n, char c = 0);
    void    x_resize(size_type n);
    string& operator+=(const string& s) { return Append(s.m_Data, s.length()); }
    string& operator+=(const char* s);
    string& operator+=(char c) { return Append(&c, 1); }
    string& append(const string& s, size_type pos = 0, size_type n = npos);
    string& append(const char* s, size_type n) { return Append(s, n); }
    string& append(size_type n, char c);
    string& insert(size_type pos, const string& s) { return Insert(pos, s.m_Data, s.length()); }
    string& insert(size_type pos, const string& s, size_type pos2, size_type n);
    string& insert(size_type pos, const char* s);
    string& insert(size_type pos, size_type n, char c);
    string& erase(size_type pos = 0, size_type n = npos);
    string& replace(size_type pos, size_type n, size_type count, char c);
    void    x_trim_left(size_type n) { erase(0, n); }
    void    x_trim_right(size_type n);
    void    x_to_upper();
    void    x_to_lower();
    // Longer texts than 5,023 characters are cut.
    void x_format(const char* format, ...);

    // Queries; positions not found are npos.
    string    substr(size_type pos = 0, size_type n = npos) const { return string(*this, pos, n); }
    string    x_right(size_type n) const;
    size_type find(const char* s, size_type pos = 0) const;
    size_type rfind(char c, size_type pos = npos) const;
    size_type rfind(const char* s, size_type pos = npos) const;
    size_type find_last_of(const char* set, size_type pos = npos) const;
    size_type find_first_not_of(const char* set, size_type pos = 0) const;
    int       compare(const string& s) const;
    int       compare(const char* s) const;
    int       compare(size_type pos, size_type n, const char* s) const;

    friend string operator+(const string& a, const char* b);
    friend string operator+(const char* a, const string& b);
    friend string operator+(const string& a, const string& b);

    // Block hooks, consulted before new[] and delete[]; never set here.
    static void* (*allocator_function)(size_type bytes);
    static void (*deallocator_function)(void* block);

    // The shared empty representation: length 0, capacity 0, a zero.
    struct EmptyRep
    {
        u32  length;
        u32  capacity;
        char data[4];
    };
    static EmptyRep m_EmptyString;
    static char*    m_EmptyData;

private:
    static size_type Length(const char* d) { return ((const u32*)d)[-2]; }
    static size_type Capacity(const char* d) { return ((const u32*)d)[-1]; }
    void             SetLength(size_type n)
    {
        ((u32*)m_Data)[-2] = n;
        m_Data[n]          = 0;
    }
    // A block for n characters: capacity n + 10, length 0, empty text.
    static char* New(size_type n);
    static void  Free(char* d);
    // Back to the shared empty representation.
    void Delete();
    // Makes room for n characters; returns the replaced block, which the
    // caller frees once it no longer reads from it (it may hold the source).
    char*      Grow(size_type n);
    string&    Append(const char* text, size_type n);
    string&    Insert(size_type pos, const char* text, size_type n);
    void       Erase(size_type pos, size_type n);
    char*      Replace(size_type pos, size_type n, const char* text, size_type m);
    bool       Holds(const char* p) const { return p >= m_Data && p <= m_Data + Capacity(m_Data); }
    static int Compare(const char* a, size_type na, const char* b, size_type nb);

    char* m_Data;
};

inline bool operator==(const string& a, const string& b) { return a.compare(b) == 0; }
inline bool operator!=(const string& a, const string& b) { return a.compare(b) != 0; }
inline bool operator<(const string& a, const string& b) { return a.compare(b) < 0; }
inline bool operator==(const string& a, const char* b) { return a.compare(b) == 0; }
inline bool operator!=(const string& a, const char* b) { return a.compare(b) != 0; }

// An owning list of strings: each element is created with new and destroyed
// with delete; copies are deep.
class strings
{
public:
    strings() {}
    strings(const strings& other);
    strings& operator=(const strings& other);
    ~strings() { clear(); }

    void clear();
    void pop_back();
    // Take ownership.
    void push_back(string* s) { m_Strings.push_back(s); }
    void insert(int index, string* s);
    // An index beyond the end does nothing.
    void erase(int index);
    void erase(int index, int count);
    // First index from start whose string equals text, or -1.
    int find(const char* text, int start = 0) const;

    int           size() const { return (int)m_Strings.size(); }
    bool          empty() const { return m_Strings.empty(); }
    string&       operator[](int i) { return *m_Strings[i]; }
    const string& operator[](int i) const { return *m_Strings[i]; }
    string&       back() { return *m_Strings.back(); }

private:
    std::vector<string*> m_Strings;
};
} // namespace x_std
