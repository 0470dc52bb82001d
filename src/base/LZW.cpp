#include "base/LZW.h"

#include "base/CommonCompression.h"

#include <cstring>

namespace
{
// The report function of the decoder outputs nothing.
void Report(const char*) {}

inline u32 Slot(u64 key, u32 mask) { return (u32)((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
} // namespace

CLZW::CLZW() { Reset(); }

CLZW::~CLZW() = default;

void CLZW::Reset()
{
    m_Entries.assign(257, Entry{0, 0, 0, 0});
    m_Keys.assign(1024, 0);
    m_Codes.assign(1024, 0);
    m_Used     = 0;
    m_LastCode = 0;
    m_Limit    = 2;
    m_Width    = 1;
    for (u32 b = 0; b < 256; ++b)
    {
        const u32 code  = NextCode();
        m_Entries[code] = Entry{0, 1, (u8)b, (u8)b};
    }
}

u32 CLZW::NextCode()
{
    if (m_LastCode >= m_Limit - 1)
    {
        if (m_Width + 1 >= 32)
        {
            Report("Dictionary is full. Source is too big or demaged");
            return 0;
        }
        m_Limit *= 2;
        ++m_Width;
    }
    return ++m_LastCode;
}

u32 CLZW::FindChild(u32 code, u8 byte) const
{
    if (code == 0)
        return (u32)byte + 1;
    const u64 key  = ((u64)code << 8) | byte;
    const u32 mask = (u32)m_Keys.size() - 1;
    for (u32 s = Slot(key, mask);; s = (s + 1) & mask)
    {
        if (m_Keys[s] == key)
            return m_Codes[s];
        if (!m_Keys[s])
            return 0;
    }
}

void CLZW::Grow()
{
    std::vector<u64> keys(m_Keys.size() * 2, 0);
    std::vector<u32> codes(keys.size(), 0);
    const u32        mask = (u32)keys.size() - 1;
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (!m_Keys[i])
            continue;
        u32 s = Slot(m_Keys[i], mask);
        while (keys[s])
            s = (s + 1) & mask;
        keys[s]  = m_Keys[i];
        codes[s] = m_Codes[i];
    }
    m_Keys.swap(keys);
    m_Codes.swap(codes);
}

u32 CLZW::AddChild(u32 code, u8 byte)
{
    if (!IsCode(code))
        return 0;
    const u32 added = NextCode();
    if (!added)
        return 0;
    if ((m_Used + 1) * 2 > m_Keys.size())
        Grow();
    const u64 key  = ((u64)code << 8) | byte;
    const u32 mask = (u32)m_Keys.size() - 1;
    u32       s    = Slot(key, mask);
    while (m_Keys[s])
        s = (s + 1) & mask;
    m_Keys[s]  = key;
    m_Codes[s] = added;
    ++m_Used;
    m_Entries.push_back(Entry{code, m_Entries[code].depth + 1, byte, m_Entries[code].first});
    return added;
}

u32 CLZW::Decode(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    if (!input || inputSize < 4)
        return 0;
    const u32 length = CommonCompression::ReadU32(input);
    if (length > outputSize)
        return 0;
    if (length)
        std::memset(output, 0, length);

    const u64 totalBits = (u64)(inputSize - 4) * 8u;
    const u8* bits      = input + 4;
    u64       pos       = 0;
    u32       produced = 0, previous = 0;
    bool      ok = true;
    while (produced < length)
    {
        const u32 width = m_Width;
        if (pos + width > totalBits)
        {
            ok = false; // the codes ended before the stated length
            break;
        }
        u32 code = 0;
        for (u32 i = 0; i < width; ++i, ++pos)
            code |= (u32)((bits[pos >> 3] >> (pos & 7)) & 1u) << i;
        if (!IsCode(code))
        {
            Report("Source is damaged");
            continue;
        }
        const u32 depth = m_Entries[code].depth;
        if (depth > length - produced)
        {
            ok = false;
            break;
        }
        u32 c = code;
        for (u32 k = depth; k-- > 0;)
        {
            output[produced + k] = m_Entries[c].byte;
            c                    = m_Entries[c].parent;
        }
        produced += depth;
        const u8 first = m_Entries[code].first;
        if (previous && !FindChild(previous, first) && !AddChild(previous, first))
        {
            ok = false;
            break;
        }
        previous = code;
    }
    Reset();
    return ok ? (u32)(pos / 8 + 5) : 0;
}

int lzw_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    CLZW*     lzw  = new CLZW;
    const u32 used = lzw->Decode(output, outputSize, input, inputSize);
    delete lzw;
    return used ? 1 : 0;
}
