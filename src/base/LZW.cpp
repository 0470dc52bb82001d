#include "base/LZW.h"

#include "base/CommonCompression.h"

#include <cstring>

namespace
{
// The report function of the decoder outputs nothing.
void Report(const char*) {}

constexpr u32 kFirstIndexBits = 10;
// Room made ahead for at most this many codes; beyond, the table grows.
constexpr u64 kMostExpected = 1u << 24;
// A kept decoder gives its memory back after a stream that needed more.
constexpr size_t kKeptBytes = 32u << 20;

// Little-endian 8 bytes from any address.
inline u64 Load64(const u8* p)
{
    u64 v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}
} // namespace

CLZW::CLZW() { Reset(); }

CLZW::~CLZW() = default;

void CLZW::Reset()
{
    m_Entries.resize(257);
    m_Entries[0] = Entry{0, 0, kNowhere, 0, 0, {}};
    m_Index.assign(1u << kFirstIndexBits, 0);
    m_IndexShift = 64 - kFirstIndexBits;
    m_LastCode   = 0;
    m_Limit      = 2;
    m_Width      = 1;
    for (u32 b = 0; b < 256; ++b)
    {
        const u32 code  = NextCode();
        m_Entries[code] = Entry{0, 1, kNowhere, (u8)b, (u8)b, {}};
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

u32 CLZW::SlotOf(u32 code, u8 byte) const
{
    const u64 key = ((u64)code << 8) | byte;
    return (u32)((key * 0x9E3779B97F4A7C15ull) >> m_IndexShift);
}

u32 CLZW::FindChild(u32 code, u8 byte) const
{
    if (code == 0)
        return (u32)byte + 1;
    if (code > m_LastCode || !HasChild(code, byte))
        return 0;
    const u32 mask = (u32)m_Index.size() - 1;
    for (u32 s = SlotOf(code, byte);; s = (s + 1) & mask)
    {
        const u32 child = m_Index[s];
        if (!child)
            return 0;
        const Entry& e = m_Entries[child];
        if (e.parent == code && e.byte == byte)
            return child;
    }
}

void CLZW::Index(u32 code)
{
    const u32 mask = (u32)m_Index.size() - 1;
    u32       s    = SlotOf(m_Entries[code].parent, m_Entries[code].byte);
    while (m_Index[s])
        s = (s + 1) & mask;
    m_Index[s] = code;
}

// Twice the slots, filled again from the entries: no second table.
void CLZW::Grow()
{
    m_Index.assign(m_Index.size() * 2, 0);
    --m_IndexShift;
    for (u32 code = 257; code <= m_LastCode; ++code)
        Index(code);
}

u32 CLZW::AddChild(u32 code, u8 byte)
{
    if (!IsCode(code))
        return 0;
    const u32 added = NextCode();
    if (!added)
        return 0;
    m_Entries[code].children[byte >> 6] |= 1ull << (byte & 63);
    m_Entries.push_back(Entry{code, m_Entries[code].depth + 1, kNowhere, byte, m_Entries[code].first, {}});
    // At most half full.
    if ((u64)(added - 256) * 2 > m_Index.size())
        Grow();
    else
        Index(added);
    return added;
}

u32 CLZW::Decode(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    if (!input || inputSize < 4)
        return 0;
    const u32 length = CommonCompression::ReadU32(input);
    if (length > outputSize)
        return 0;

    const u64 totalBits = (u64)(inputSize - 4) * 8u;
    const u8* bits      = input + 4;
    // Codes starting below this bit can be read with one 8-byte load.
    const u64 wholeLoads = inputSize - 4 >= 8 ? (u64)(inputSize - 4 - 8) * 8u + 1 : 0;
    // Each code read adds at most one, and gives at least one byte.
    const u64 mostCodes = totalBits / 9 < length ? totalBits / 9 : length;
    if (mostCodes <= kMostExpected && m_Entries.capacity() < m_LastCode + 1 + mostCodes)
        m_Entries.reserve(m_LastCode + 1 + (size_t)mostCodes);

    u64  pos      = 0;
    u32  produced = 0, previous = 0, previousAt = 0;
    bool ok = true;
    while (produced < length)
    {
        const u32 width = m_Width;
        if (pos + width > totalBits)
        {
            ok = false; // the codes ended before the stated length
            break;
        }
        u32 code;
        if (pos < wholeLoads)
        {
            code = (u32)(Load64(bits + (pos >> 3)) >> (pos & 7)) & ((1u << width) - 1);
            pos += width;
        }
        else
        {
            code = 0;
            for (u32 i = 0; i < width; ++i, ++pos)
                code |= (u32)((bits[pos >> 3] >> (pos & 7)) & 1u) << i;
        }
        if (!IsCode(code))
        {
            Report("Source is damaged");
            continue;
        }
        const Entry& entry = m_Entries[code];
        const u32    depth = entry.depth;
        if (depth > length - produced)
        {
            ok = false;
            break;
        }
        const u8 first = entry.first;
        u8*      out   = output + produced;
        if (depth == 1)
            *out = entry.byte;
        else if (entry.at != kNowhere)
        {
            // The string was written before, wholly ahead of here: copy it
            // 16 bytes at a time while that stays inside the stated length
            // (the bytes past its end are written again later).
            const u8* from = output + entry.at;
            if (length - produced >= ((depth + 15) & ~15u))
            {
                for (u32 k = 0; k < depth; k += 16)
                {
                    // Read whole before written: the chunk may reach into it.
                    u8 chunk[16];
                    std::memcpy(chunk, from + k, 16);
                    std::memcpy(out + k, chunk, 16);
                }
            }
            else
                std::memcpy(out, from, depth);
        }
        else
        {
            u32 c = code;
            for (u32 k = depth; k-- > 0;)
            {
                const Entry& e = m_Entries[c];
                out[k]         = e.byte;
                c              = e.parent;
            }
        }
        if (previous)
        {
            Entry& parent = m_Entries[previous];
            u64&   bits   = parent.children[first >> 6];
            if (!((bits >> (first & 63)) & 1))
            {
                const u32 added = NextCode();
                if (!added)
                {
                    ok = false;
                    break;
                }
                bits |= 1ull << (first & 63);
                const u32 depth1 = parent.depth + 1, first1 = parent.first;
                // Field by field: a whole entry built aside and copied in
                // stalls on the partial stores.
                m_Entries.emplace_back();
                Entry& e = m_Entries.back();
                e.parent = previous;
                e.depth  = depth1;
                e.byte   = first;
                e.first  = (u8)first1;
                // The previous string and this one's first byte lie together.
                m_Entries[added].at = previousAt;
            }
        }
        previous   = code;
        previousAt = produced;
        produced += depth;
    }
    // What a failed stream left unwritten reads as zero.
    if (produced < length)
        std::memset(output + produced, 0, length - produced);
    Reset();
    return ok ? (u32)(pos / 8 + 5) : 0;
}

void CLZW::Trim(size_t keepBytes)
{
    if (m_Entries.capacity() * sizeof(Entry) + m_Index.capacity() * sizeof(u32) <= keepBytes)
        return;
    std::vector<Entry>().swap(m_Entries);
    std::vector<u32>().swap(m_Index);
    Reset();
}

int lzw_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    thread_local CLZW lzw;
    const u32         used = lzw.Decode(output, outputSize, input, inputSize);
    lzw.Trim(kKeptBytes);
    return used ? 1 : 0;
}
