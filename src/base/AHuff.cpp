/*
 * Unpacks a compressed block through four stages in a fixed order: adaptive Huffman decoding,
 * run-length expansion, move-to-front and the inverse Burrows-Wheeler transform. ahuff_decompress
 * drives them, and the two middle stages work in place on the buffer that the AHuff object owns.
 * The Huffman model learns while it decodes: after each byte the tree is changed, so the steps
 * must follow the encoder's exactly or every later code is misread. Nodes sit in one array,
 * heaviest first, with siblings side by side, and the model's methods rely on that order.
 */
#include "base/AHuff.h"

#include "base/CommonCompression.h"

#include <cstring>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// ByteReader

bool ByteReader::Attach(const u8* data, u32 bytes)
{
    m_pData  = data;
    m_Length = bytes;
    if (!data || !bytes)
    {
        // With zero bits left, ReadBit reports the end before it looks at the data pointer.
        m_BitsLeft = m_TotalBits = 0;
        return false;
    }
    m_TotalBits   = bytes * 8u;
    m_BitsLeft    = m_TotalBits;
    m_NextByte    = 1;
    m_Current     = data[0];
    m_CurrentBits = 8;
    return true;
}

// Takes bits from the low end of each byte. The value 255 marks the end of the data and cannot be
// mistaken for a bit, which is 0 or 1.
u32 ByteReader::ReadBit()
{
    if (!m_BitsLeft)
        return 255;
    const u32 bit = m_Current & 1u;
    m_Current >>= 1;
    --m_BitsLeft;
    if (--m_CurrentBits == 0 && m_NextByte < m_Length)
    {
        m_Current     = m_pData[m_NextByte++];
        m_CurrentBits = 8;
    }
    return bit;
}

// The first bit read becomes bit 0 of the result, so reading 1, 0, 1 gives 5.
u32 ByteReader::ReadBits(u32 n)
{
    if (n > 32)
        return 0xFFFFFFFFu;
    u32 value = 0;
    for (u32 i = 0; i < n; ++i)
    {
        const u32 bit = ReadBit();
        if (bit == 255)
            return 0xFFFFFFFFu;
        value |= bit << i;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Adaptive Huffman model

AHuff::AHuff() { InitTree(); }

AHuff::~AHuff() { delete[] m_pOutput; }

// Starts with only the two control symbols, each of weight 1. For a leaf, child holds the symbol;
// for an inner node it is the index of the first of two adjacent children. A leaf entry of -1
// means the symbol is not in the tree yet.
void AHuff::InitTree()
{
    for (s16& l : m_Leaf)
        l = -1;
    std::memset(m_Nodes, 0, sizeof(m_Nodes));
    m_Nodes[ROOT_NODE]    = {-1, 1, 0, 2};
    m_Nodes[1]            = {ROOT_NODE, END_OF_STREAM, 1, 1};
    m_Nodes[2]            = {ROOT_NODE, ESCAPE, 1, 1};
    m_Leaf[END_OF_STREAM] = 1;
    m_Leaf[ESCAPE]        = 2;
    m_NextFreeNode        = 3;
}

// Splits the last, lightest node in two. Adding 65 to a fresh tree turns node 2 into an inner
// node, moves ESCAPE to node 3 and puts 65 at node 4 with weight 0. That weight leaves the sums
// above unchanged until UpdateModel counts the symbol.
bool AHuff::AddNode(u32 c)
{
    if (c > 255 || m_Leaf[c] != -1 || m_NextFreeNode + 2 > NODE_TABLE_COUNT)
        return false;
    const s32 lightest = m_NextFreeNode - 1;
    if (!m_Nodes[lightest].childIsLeaf)
        return false;
    const s32 moved = m_NextFreeNode;
    const s32 zero  = m_NextFreeNode + 1;
    m_NextFreeNode += 2;

    m_Nodes[moved]               = m_Nodes[lightest];
    m_Nodes[moved].parent        = lightest;
    m_Leaf[m_Nodes[moved].child] = (s16)moved;

    m_Nodes[lightest].child       = moved;
    m_Nodes[lightest].childIsLeaf = 0;

    m_Nodes[zero] = {lightest, (s32)c, 1, 0};
    m_Leaf[c]     = (s16)zero;
    return true;
}

// Exchanges the contents of two slots, while each slot keeps its own parent because the links
// above belong to the position.
void AHuff::SwapNodes(s32 a, s32 b)
{
    // Re-point whoever refers to each node's contents at its new place.
    for (s32 n : {a, b})
    {
        const s32 other = n == a ? b : a;
        if (m_Nodes[n].childIsLeaf)
            m_Leaf[m_Nodes[n].child] = (s16)other;
        else
        {
            m_Nodes[m_Nodes[n].child].parent     = other;
            m_Nodes[m_Nodes[n].child + 1].parent = other;
        }
    }
    Node      t       = m_Nodes[a];
    const s32 pa      = m_Nodes[a].parent;
    const s32 pb      = m_Nodes[b].parent;
    m_Nodes[a]        = m_Nodes[b];
    m_Nodes[b]        = t;
    m_Nodes[a].parent = pa;
    m_Nodes[b].parent = pb;
}

void AHuff::UpdateModel(u32 c)
{
    // This must come before the leaf lookup, since a rebuild moves leaves to other slots.
    if (m_Nodes[ROOT_NODE].weight == MAX_WEIGHT)
        RebuildTree();
    s32 node = m_Leaf[c];
    while (node != -1)
    {
        ++m_Nodes[node].weight;
        s32 target = node;
        // Passes all lighter nodes in front, so one swap restores the heaviest-first order. The
        // climb then goes on from the new slot's parent.
        while (target > ROOT_NODE && m_Nodes[target - 1].weight < m_Nodes[node].weight)
            --target;
        if (target != node)
        {
            SwapNodes(node, target);
            node = target;
        }
        node = m_Nodes[node].parent;
    }
}

void AHuff::RebuildTree()
{
    // Leaves to the end, weights halved (rounding up).
    s32 j = m_NextFreeNode - 1;
    for (s32 i = j; i >= ROOT_NODE; --i)
    {
        if (m_Nodes[i].childIsLeaf)
        {
            m_Nodes[j]        = m_Nodes[i];
            // Rounding up keeps a weight of 1 at 1, and 5 becomes 3.
            m_Nodes[j].weight = (m_Nodes[j].weight + 1) / 2;
            --j;
        }
    }
    // Inner nodes rebuilt from the lightest pairs up, kept in weight order.
    for (s32 i = m_NextFreeNode - 2; j >= ROOT_NODE; i -= 2, --j)
    {
        // With leaves 5, 2, 1 in slots 2 to 4, the last pair sums to 3. Leaf 5 shifts to slot 1
        // and the new inner node takes slot 2, pointing at slot 3.
        const u32 weight = m_Nodes[i].weight + m_Nodes[i + 1].weight;
        s32       k      = j + 1;
        while (k < m_NextFreeNode && weight < m_Nodes[k].weight)
            ++k;
        --k;
        std::memmove(&m_Nodes[j], &m_Nodes[j + 1], (size_t)(k - j) * sizeof(Node));
        m_Nodes[k].child       = i;
        m_Nodes[k].childIsLeaf = 0;
        m_Nodes[k].weight      = weight;
    }
    // Parent links and leaf positions went stale while nodes moved, so they are all derived again
    // from the child links.
    for (s32 i = m_NextFreeNode - 1; i >= ROOT_NODE; --i)
    {
        if (m_Nodes[i].childIsLeaf)
            m_Leaf[m_Nodes[i].child] = (s16)i;
        else
        {
            m_Nodes[m_Nodes[i].child].parent     = i;
            m_Nodes[m_Nodes[i].child + 1].parent = i;
        }
    }
    m_Nodes[ROOT_NODE].parent = -1;
}

// The returned buffer belongs to this object and lasts until the next call or the destructor. On
// failure outBuffer stays null.
bool AHuff::DecodeData(const u8* input, u32 inputLength, u32 outLength, u8*& outBuffer, u32& outSize)
{
    delete[] m_pOutput;
    m_pOutput = nullptr;
    outBuffer = nullptr;
    outSize   = 0;
    InitTree();
    // The empty parentheses zero the buffer, so the bytes past the decoded count are defined when
    // the next stage is given its full length.
    m_pOutput = new (std::nothrow) u8[outLength ? outLength : 1]();
    if (!m_pOutput)
        return false;
    ByteReader reader;
    if (!reader.Attach(input, inputLength))
        return false;

    u32 count = 0;
    for (;;)
    {
        s32 node = ROOT_NODE;
        while (!m_Nodes[node].childIsLeaf)
        {
            const u32 bit = reader.ReadBit();
            if (bit == 255)
                return false; // ran out of bits before the end symbol
            node = m_Nodes[node].child + (s32)bit;
        }
        u32 symbol = (u32)m_Nodes[node].child;
        if (symbol == END_OF_STREAM)
            break;
        // A byte's first appearance is sent as ESCAPE and eight raw bits, after which it has a
        // code of its own.
        if (symbol == ESCAPE)
        {
            symbol = reader.ReadBits(8);
            if (symbol == 0xFFFFFFFFu || !AddNode(symbol))
                return false;
        }
        if (count >= outLength)
            return false;
        m_pOutput[count++] = (u8)symbol;
        UpdateModel(symbol);
    }
    outBuffer = m_pOutput;
    outSize   = count;
    return true;
}

// ---------------------------------------------------------------------------
// Run-length, move-to-front and Burrows-Wheeler stages

bool RLE::Decode(u8* buffer, u32 size)
{
    if (size < 4)
        return false;
    const u32 length = CommonCompression::ReadU32(buffer);
    if (length > size)
        return false;
    // Output can overtake the unread input, so it is built apart and copied back only on success.
    u8* work = new (std::nothrow) u8[length ? length : 1];
    if (!work)
        return false;
    u32  in = 4, out = 0;
    bool ok = true;
    while (out < length)
    {
        if (in >= size)
        {
            ok = false;
            break;
        }
        const u8 control = buffer[in++];
        if (control & 0x80)
        {
            // A run covers 3 to 130 bytes: control 0x82 followed by 0x41 writes five bytes of
            // 0x41.
            const u32 run = (control & 0x7Fu) + 3;
            if (in >= size || run > length - out)
            {
                ok = false;
                break;
            }
            std::memset(work + out, buffer[in++], run);
            out += run;
        }
        else
        {
            const u32 literal = control & 0x7Fu;
            if (literal > size - in || literal > length - out)
            {
                ok = false;
                break;
            }
            std::memcpy(work + out, buffer + in, literal);
            in += literal;
            out += literal;
        }
    }
    if (ok)
        std::memcpy(buffer, work, length);
    delete[] work;
    return ok;
}

// Each byte is an index into a table of recently used values: 2, 2, 0 decodes to 2, 1, 1.
void MoveToFront::Decode(u8* buffer, u32 length)
{
    u8 table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (u8)i;
    for (u32 i = 0; i < length; ++i)
    {
        const u8 b = buffer[i];
        const u8 v = table[b];
        std::memmove(table + 1, table, b);
        table[0]  = v;
        buffer[i] = v;
    }
}

// Each block holds a size n, n column bytes and two row numbers, and yields n - 1 bytes. The
// caller must delete[] the result.
bool BWT::Decode(const u8* input, u32 length, u8*& outBuffer, u32& outSize)
{
    outBuffer = nullptr;
    outSize   = 0;
    u8* out   = new (std::nothrow) u8[length ? length : 1];
    if (!out)
        return false;
    std::vector<u32> next;
    u32              total[257];
    u32              produced = 0, pos = 0;
    while (pos < length)
    {
        if (length - pos < 4)
            break;
        const u32 n = CommonCompression::ReadU32(input + pos);
        pos += 4;
        if (n == 0 || n > MAX_BLOCK || n > length - pos || length - pos - n < 8)
            break;
        const u8* column = input + pos;
        pos += n;
        const u32 first = CommonCompression::ReadU32(input + pos);
        const u32 last  = CommonCompression::ReadU32(input + pos + 4);
        pos += 8;
        if (first >= n || last >= n)
            break;
        if (next.size() < n)
            next.resize(n);

        std::memset(total, 0, sizeof(total));
        // Row last stands for the end marker, which sorts after every byte value; its column byte
        // is ignored.
        for (u32 i = 0; i < n; ++i)
            ++total[i == last ? 256 : column[i]];
        u32 sum = 0;
        for (u32& t : total)
        {
            const u32 c = t;
            t           = sum;
            sum += c;
        }
        // For n = 3, last = 0 and column bytes ?, a, b, next becomes 1, 2, 0. Starting from first
        // = 1, the walk below writes "ab".
        for (u32 i = 0; i < n; ++i)
            next[total[i == last ? 256 : column[i]]++] = i;

        u32 i = first;
        for (u32 k = 1; k < n; ++k)
        {
            out[produced++] = column[i];
            i               = next[i];
        }
        // Only a block that ends exactly at the input's end completes the decode.
        if (pos == length)
        {
            outBuffer = out;
            outSize   = produced;
            return true;
        }
    }
    if (length == 0)
    {
        outBuffer = out;
        return true;
    }
    delete[] out;
    return false;
}

// Writes output only when every stage succeeds and yields at least outputSize bytes; any surplus
// is dropped.
bool ahuff_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize)
{
    if (!input || inputSize < 4)
        return false;
    const u32 length = CommonCompression::ReadU32(input);
    // Every Huffman symbol takes at least one bit and a run record of two
    // bytes yields at most 130, which bounds an honest stream's length.
    const u64 limit = (u64)(inputSize - 4) * 8u * 65u + 64u;
    if (length > limit || length > 0x7FFFFFFFu)
        return false;

    AHuff huff;
    u8*   coded     = nullptr;
    u32   codedSize = 0;
    if (!huff.DecodeData(input + 4, inputSize - 4, length, coded, codedSize))
        return false;
    if (!RLE::Decode(coded, length))
        return false;
    MoveToFront::Decode(coded, length);
    u8*  plain     = nullptr;
    u32  plainSize = 0;
    bool ok        = BWT::Decode(coded, length, plain, plainSize) && plainSize >= outputSize;
    if (ok && outputSize)
        std::memcpy(output, plain, outputSize);
    delete[] plain;
    return ok;
}
