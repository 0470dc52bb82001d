/*
 * Packs strings into one growing NUL-separated buffer and numbers them through a table of offsets.
 * Strings arrive one at a time through Add, or all together from a compiled file or memory image.
 * Both loaders decode the same four-byte header, gather the offsets and text in locals, and pass
 * them to Accept, which swaps them in only after checking them. Every failed load clears the
 * group, so the old strings are gone even when the new ones are refused.
 */
#include "data/text/StringGroup.h"

#include "base/x_stdio.h"

#include <cstring>

u32 CStringGroup::Add(const char* text)
{
    if (!text)
        text = "";
    const u32 length = (u32)std::strlen(text);
    const u32 spare  = m_Data.capacity() - m_Data.length();
    // Growth is at least half the present length and at least 100 bytes, so that repeated adds
    // seldom reallocate. With length and capacity both 1000, adding "abc" needs 4 more bytes,
    // which is raised to 500, and 1501 are reserved. The extra 1 leaves room for the leading NUL
    // of an empty buffer.
    if (spare < length + 1)
    {
        u32 more = length + 1 - spare;
        if (more < m_Data.length() / 2)
            more = m_Data.length() / 2;
        if (more < 100)
            more = 100;
        m_Data.reserve(m_Data.capacity() + 1 + more);
    }
    if (m_Data.empty())
        m_Data += '\0';
    const u32 offset = m_Data.length();
    m_Data.append(text, length);
    m_Data += '\0';
    return offset;
}

void CStringGroup::Compact(u32 slack)
{
    if (m_Data.capacity() - m_Data.length() > slack)
    {
        x_std::string copy(m_Data);
        m_Data.swap(copy);
    }
}

u32 CIndexedStringGroup::Add(const char* text, u32 number)
{
    const u32 offset = CStringGroup::Add(text);
    if (number == 0)
    {
        m_Offsets.push_back(offset);
        return (u32)m_Offsets.size();
    }
    // Skipped numbers get offset 0 and so have no string: with two strings present, adding number
    // 5 leaves 3 and 4 without text. Reusing a number only redirects its entry; the former text
    // stays in the buffer.
    if (number > m_Offsets.size())
        m_Offsets.resize(number, 0);
    m_Offsets[number - 1] = offset;
    return number;
}

void CIndexedStringGroup::Compact(u32 dataSlack, u32 tableSlack)
{
    CStringGroup::Compact(dataSlack);
    if (m_Offsets.capacity() - m_Offsets.size() > tableSlack)
        std::vector<u32>(m_Offsets.begin(), m_Offsets.end()).swap(m_Offsets);
}

bool CIndexedStringGroup::Accept(s32 textSize, s32 count, std::vector<u32>& offsets, x_std::string& text)
{
    // Empty groups are refused: nothing can be looked up in them, and a
    // reader judging reads by ratio would divide by zero.
    bool ok = textSize > 0 && count > 0;
    // Offset 0 passes and later reads as a number without a string.
    for (u32 i = 0; ok && i < offsets.size(); i++)
        ok = offsets[i] < (u32)textSize;
    if (!ok)
    {
        Clear();
        return false;
    }
    m_Offsets.swap(offsets);
    SwapRawStringData(text);
    return true;
}

namespace
{
// Little-endian and sign-extended: bytes FF 7F give 32767, while 00 80 give -32768, which the
// callers' tests for values above 0 refuse.
s32 HeaderValue(const u8* p) { return (s32)(s16)(u16)(p[0] | p[1] << 8); }
} // namespace

bool CIndexedStringGroup::LoadCompiledGroup(const char* name)
{
    // A file that cannot be opened empties the group too, so that a caller
    // judging a load by the count afterwards never takes old messages for
    // the file's.
    unsigned int* file = _STDIO_Open(name, "rb");
    if (!file)
    {
        Clear();
        return false;
    }
    bool             ok = false;
    u8               header[4];
    std::vector<u32> offsets;
    x_std::string    text;
    if (_STDIO_Read(file, header, 4) == 4)
    {
        const s32 size = HeaderValue(header), count = HeaderValue(header + 2);
        if (size > 0 && count > 0)
        {
            offsets.resize((u32)count);
            text.resize((u32)size);
            ok = _STDIO_Read(file, (unsigned char*)offsets.data(), count * 4) == count * 4 &&
                 _STDIO_Read(file, (unsigned char*)text.x_data(), size) == size;
        }
    }
    _STDIO_Close(file);
    if (!ok)
    {
        Clear();
        return false;
    }
    return Accept(HeaderValue(header), HeaderValue(header + 2), offsets, text);
}

bool CIndexedStringGroup::LoadCompiledImage(const void* image, u32 bytes)
{
    const u8* p = (const u8*)image;
    if (!p || bytes < 4)
    {
        Clear();
        return false;
    }
    const s32 size = HeaderValue(p), count = HeaderValue(p + 2);
    // Neither value can exceed 32767 here, so the sum cannot overflow 32 bits. Bytes after the
    // text are ignored.
    if (size <= 0 || count <= 0 || 4 + (u32)count * 4 + (u32)size > bytes)
    {
        Clear();
        return false;
    }
    std::vector<u32> offsets((u32)count);
    // Copying bytewise lets the image start at any alignment.
    std::memcpy(offsets.data(), p + 4, (u32)count * 4);
    x_std::string text;
    text.assign((const char*)p + 4 + count * 4, (u32)size);
    return Accept(size, count, offsets, text);
}
