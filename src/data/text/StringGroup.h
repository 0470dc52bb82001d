// Many short strings packed one after another into one buffer, each found by
// its byte offset; offset 0 is a leading NUL so that no string has it. The
// indexed group numbers its strings from 1 and reads the compiled file:
// text size T (u16), count N (u16), N offsets (u32), then the T bytes.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CStringGroup
{
public:
    CStringGroup() {}
    ~CStringGroup() {}

    // Appends a string (null as empty) and returns its offset.
    u32 Add(const char* text);
    // Gives back spare capacity beyond SLACK bytes.
    void Compact(u32 slack);
    void Clear() { m_Data.resize(0); }
    void SwapRawStringData(x_std::string& other) { m_Data.swap(other); }

    const x_std::string& Data() const { return m_Data; }

    static int TestAll() { return 0; }

protected:
    x_std::string m_Data;
};

class CIndexedStringGroup : public CStringGroup
{
public:
    enum
    {
        MAX_HEADER_VALUE = 0x7FFF, // sizes are read as signed 16-bit values
    };

    // Adds a string as number NUMBER (1-based), or as the next number for 0;
    // returns the number.
    u32  Add(const char* text, u32 number);
    void Compact(u32 dataSlack, u32 tableSlack);
    void Clear()
    {
        CStringGroup::Clear();
        m_Offsets.clear();
    }
    // Reads a compiled group through the file-handler table. A missing or
    // short file, an empty one (no strings or no text), or offsets outside
    // the text leave the group cleared and give false.
    bool LoadCompiledGroup(const char* name);
    // The same from an image in memory.
    bool LoadCompiledImage(const void* image, u32 bytes);

    u32 Count() const { return (u32)m_Offsets.size(); }
    u32 Offset(u32 number) const { return number >= 1 && number <= Count() ? m_Offsets[number - 1] : 0; }
    // String NUMBER, or null when it has none.
    const char* String(u32 number) const
    {
        const u32 o = Offset(number);
        return o ? m_Data.c_str() + o : nullptr;
    }
    // The bytes readable from string NUMBER to the end of the text (its own
    // terminator and the strings after it included); 0 when it has none.
    u32 StringRoom(u32 number) const
    {
        const u32 o = Offset(number);
        return o && o < m_Data.size() ? (u32)m_Data.size() - o : 0;
    }
    char* MutableString(u32 number)
    {
        const u32 o = Offset(number);
        return o ? m_Data.x_data() + o : nullptr;
    }

private:
    // Takes over a read header, offset table and text; false (group
    // cleared) when they do not describe a usable group.
    bool Accept(s32 textSize, s32 count, std::vector<u32>& offsets, x_std::string& text);

    std::vector<u32> m_Offsets;
};
