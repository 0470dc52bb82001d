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
// From this many codes Decode asks for slots ahead; below, they are in
// cache and the asking costs more than it saves.
constexpr u32 kFarCodes = 1u << 15;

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

// The decoder's table from the dictionary as it stands: codes given out
// before Decode have no place in its output, so their strings come from the
// links to their parents.
void CLZW::Seed(u32 kept)
{
    Slot* slot = m_Slots.data();
    m_KidSets.clear();
    if (kept == 256)
    {
        for (u32 code = 1; code <= 256; ++code)
            slot[code] = Slot{kNowhere, 1, 0};
        return;
    }
    for (u32 code = 1; code <= kept; ++code)
    {
        const Entry& e     = m_Entries[code];
        u64          kids  = 0;
        u32          count = 0;
        for (u32 b = 0; b < 256; ++b)
            if (HasChild(code, (u8)b) && count++ < 7)
                kids |= (u64)b << (8 * (count - 1));
        if (count > 7)
        {
            kids = (8ull << 56) | m_KidSets.size();
            m_KidSets.push_back({e.children[0], e.children[1], e.children[2], e.children[3]});
        }
        else
            kids |= (u64)count << 56;
        slot[code] = Slot{kNowhere, e.depth, kids};
    }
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
    const u32 kept      = m_LastCode;
    const u64 room      = (u64)kept + 2 + (mostCodes <= kMostExpected ? mostCodes : kMostExpected);
    if (m_Slots.size() < room)
        m_Slots.resize((size_t)room);
    Seed(kept);
    Slot*  slot      = m_Slots.data();
    size_t slotCount = m_Slots.size();
    auto*  sets      = m_KidSets.data();

    constexpr u64 kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    u32           last = kept, limit = m_Limit, width = m_Width;
    u64           pos      = 0;
    u32           produced = 0, previous = 0, previousAt = 0;
    bool          ok = true;
    while (produced < length)
    {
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
        if (last >= kFarCodes && pos + 4 * 32 < wholeLoads)
        {
            // The slot of the code four on, read now with today's width (a
            // guess across a change of width): a big table's slots come
            // from far memory.
            const u64 ahead = pos + 3 * width;
            const u32 next  = (u32)(Load64(bits + (ahead >> 3)) >> (ahead & 7)) & ((1u << width) - 1);
            __builtin_prefetch(slot + (next < slotCount ? next : 0));
        }
        if (code < 1 || code > last)
        {
            Report("Source is damaged");
            continue;
        }
        const Slot s     = slot[code];
        const u32  depth = s.depth;
        if (depth > length - produced)
        {
            ok = false;
            break;
        }
        u8* out = output + produced;
        u32 first;
        if (depth == 1)
            *out = (u8)(first = code - 1);
        else if (s.at != kNowhere)
        {
            // The string was written before, wholly ahead of here: copy it
            // 16 bytes at a time while that stays inside the stated length
            // (the bytes past its end are written again later).
            const u8* from = output + s.at;
            first          = *from;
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
            first = m_Entries[code].first;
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
            // Does the previous string already have this one's first byte
            // as a child? If not, that string is the next code.
            Slot&     p     = slot[previous];
            const u64 kids  = p.kids;
            const u32 count = (u32)(kids >> 56);
            bool      known;
            if (count < 8)
            {
                // A zero byte where a child equals `first`; only the
                // children's bytes count.
                const u64 x = kids ^ (kOnes * first);
                known       = ((x - kOnes) & ~x & kHighs & ((1ull << (8 * count)) - 1)) != 0;
            }
            else
                known = (sets[(u32)kids][first >> 6] >> (first & 63)) & 1;
            if (!known)
            {
                if (last >= limit - 1)
                {
                    if (width + 1 >= 32)
                    {
                        Report("Dictionary is full. Source is too big or demaged");
                        ok = false;
                        break;
                    }
                    limit *= 2;
                    ++width;
                }
                if (count < 7)
                    p.kids = kids + (1ull << 56) + ((u64)first << (8 * count));
                else if (count == 7)
                {
                    // Built in place: a set built aside and copied in
                    // stalls on the partial stores.
                    p.kids   = (8ull << 56) | m_KidSets.size();
                    u64* set = m_KidSets.emplace_back().data();
                    sets     = m_KidSets.data();
                    for (u32 k = 0; k < 7; ++k)
                    {
                        const u32 b = (u32)(kids >> (8 * k)) & 0xFF;
                        set[b >> 6] |= 1ull << (b & 63);
                    }
                    set[first >> 6] |= 1ull << (first & 63);
                }
                else
                    sets[(u32)kids][first >> 6] |= 1ull << (first & 63);
                // The previous string and this one's first byte lie together.
                const Slot added = Slot{previousAt, p.depth + 1, 0};
                if (++last >= slotCount)
                {
                    m_Slots.resize(slotCount * 2);
                    slot      = m_Slots.data();
                    slotCount = m_Slots.size();
                }
                slot[last] = added;
            }
        }
        previous   = code;
        previousAt = produced;
        produced += depth;
    }
    // What a failed stream left unwritten reads as zero.
    if (produced < length)
        std::memset(output + produced, 0, length - produced);
    if (kept != 256)
        Reset();
    return ok ? (u32)(pos / 8 + 5) : 0;
}

void CLZW::Trim(size_t keepBytes)
{
    if (m_Entries.capacity() * sizeof(Entry) + m_Index.capacity() * sizeof(u32) + m_Slots.capacity() * sizeof(Slot) +
            m_KidSets.capacity() * sizeof(m_KidSets[0]) <=
        keepBytes)
        return;
    std::vector<Entry>().swap(m_Entries);
    std::vector<u32>().swap(m_Index);
    std::vector<Slot>().swap(m_Slots);
    std::vector<std::array<u64, 4>>().swap(m_KidSets);
    Reset();
}

int lzw_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    thread_local CLZW lzw;
    const u32         used = lzw.Decode(output, outputSize, input, inputSize);
    lzw.Trim(kKeptBytes);
    return used ? 1 : 0;
}
