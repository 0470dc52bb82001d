/*
 * Packs byte buffers with one of three stream coders and wraps the result in a container header.
 * TOOLS_Compress takes either one stream for all the data or a series of blocks, each with its own
 * small header. The FUHA path runs Burrows-Wheeler, move-to-front and run-length stages before
 * adaptive Huffman coding, while LZW writes codes straight from a growing dictionary. Both bit
 * coders share BitWriter and change their model in the order a decoder can follow, so moving an
 * update before or after its write breaks the stream.
 */
#include "lib/CompressionWriter.h"

#include "base/AHuff.h"
#include "base/CommonCompression.h"
#include "base/LZW.h"
#include "base/x_crc32.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace
{
void CompressionPutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((u8)(v >> (8 * i)));
}

// Bits from the least significant bit of each byte upward.
class BitWriter
{
public:
    explicit BitWriter(std::vector<u8>& out) : m_Out(out) {}
    void Bit(u32 b)
    {
        // m_Used is the next free bit of the last byte. At 0 that byte is full or belongs to a
        // header already in the buffer, so a fresh one is started.
        if (!m_Used)
            m_Out.push_back(0);
        if (b)
            m_Out.back() |= (u8)(1u << m_Used);
        m_Used = (m_Used + 1) & 7;
    }
    void Bits(u32 value, u32 n)
    {
        for (u32 i = 0; i < n; ++i)
            Bit((value >> i) & 1u);
    }

private:
    std::vector<u8>& m_Out;
    u32              m_Used = 0;
};

// Burrows-Wheeler transform of one block: the rotations of data + an end
// symbol that sorts after every byte, ordered by prefix doubling.
void BwtBlock(const u8* data, u32 m, std::vector<u8>& out)
{
    const u32        n = m + 1;
    std::vector<u32> sa(n), rank(n), tmp(n);
    for (u32 i = 0; i < n; ++i)
    {
        sa[i]   = i;
        // The end symbol gets rank 256, above every byte value. It occurs once, so no two
        // rotations compare equal in the end.
        rank[i] = i < m ? data[i] : 256;
    }
    for (u32 k = 1;; k *= 2)
    {
        // Sorting by the first k symbols is extended to 2k by pairing the rank here with the rank
        // k further on. Both come from the previous round, so new ranks go to tmp until the swap.
        auto key = [&](u32 i) { return std::make_pair(rank[i], i + k < n ? (s64)rank[i + k] : (s64)-1); };
        std::sort(sa.begin(), sa.end(), [&](u32 a, u32 b) { return key(a) < key(b); });
        tmp[sa[0]] = 0;
        for (u32 i = 1; i < n; ++i)
            tmp[sa[i]] = tmp[sa[i - 1]] + (key(sa[i - 1]) < key(sa[i]) ? 1 : 0);
        rank.swap(tmp);
        // A last rank of n - 1 means all ranks differ, so the order is final.
        if (rank[sa[n - 1]] == n - 1 || k >= n)
            break;
    }
    u32 first = 0, last = 0;
    CompressionPutU32(out, n);
    // Writes the last column: the byte before each rotation's start. For "ba" the sorted starts
    // are 1, 0, 2, giving b, 0, a with first 0 and last 1; the 0 only holds the place of the end
    // symbol, which last locates.
    for (u32 row = 0; row < n; ++row)
    {
        const u32 start = sa[row];
        if (start == 0)
        {
            last = row;
            out.push_back(0);
        }
        else
            out.push_back(data[start - 1]);
        if (start == (n > 1 ? 1u : 0u))
            first = row;
    }
    CompressionPutU32(out, first);
    CompressionPutU32(out, last);
}

// Replaces each byte by its position in a table of recently used bytes, so repeats become zeros.
// The bytes 5, 5, 0 become 5, 0, 1, as moving 5 to the front pushes 0 to position 1.
void MoveToFrontEncode(std::vector<u8>& data)
{
    u8 table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (u8)i;
    for (u8& b : data)
    {
        u8 index = 0;
        while (table[index] != b)
            ++index;
        std::memmove(table + 1, table, index);
        table[0] = b;
        b        = index;
    }
}

// After the length come control bytes: 1 to 127 announces that many literals, and 0x80 or more a
// repeated byte with a run of 3 to 130. Five equal bytes become 0x82 and the byte.
void RleEncode(const std::vector<u8>& data, std::vector<u8>& out)
{
    CompressionPutU32(out, (u32)data.size());
    size_t i = 0, literalStart = 0;
    auto   flush = [&](size_t end)
    {
        while (literalStart < end)
        {
            const size_t n = std::min<size_t>(127, end - literalStart);
            out.push_back((u8)n);
            out.insert(out.end(), data.begin() + literalStart, data.begin() + literalStart + n);
            literalStart += n;
        }
    };
    while (i < data.size())
    {
        size_t run = 1;
        while (i + run < data.size() && run < 130 && data[i + run] == data[i])
            ++run;
        // A pair stays among the literals, since coding it as a run would also take two bytes.
        if (run >= 3)
        {
            flush(i);
            out.push_back((u8)(0x80 | (run - 3)));
            out.push_back(data[i]);
            i += run;
            literalStart = i;
        }
        else
            i += run;
    }
    flush(data.size());
}

// Siblings are adjacent, so a node's distance from its parent's first child is its code bit. The
// walk goes from leaf to root and the bits are written in reverse, as decoding starts at the root.
void EmitCode(const AHuff& model, u32 symbol, BitWriter& bits)
{
    u32 path[AHuff::NODE_TABLE_COUNT];
    u32 depth = 0;
    for (s32 node = model.Leaf(symbol); node != AHuff::ROOT_NODE;)
    {
        const s32 parent = model.GetNode(node).parent;
        path[depth++]    = (u32)(node - model.GetNode(parent).child);
        node             = parent;
    }
    while (depth)
        bits.Bit(path[--depth]);
}
} // namespace

bool TOOLS_ParseCompressMethod(const std::string& name, TOOLS_CompressMethod& method)
{
    if (name == "stored")
        method = TOOLS_COMPRESS_STORED;
    else if (name == "zip" || name == "0PIZ")
        method = TOOLS_COMPRESS_ZIP;
    else if (name == "fuha" || name == "FUHA")
        method = TOOLS_COMPRESS_AHUFF;
    else if (name == "lzw" || name == "0WZL")
        method = TOOLS_COMPRESS_LZW;
    else
        return false;
    return true;
}

bool TOOLS_ZipEncode(const u8* data, u32 size, std::vector<u8>& out)
{
    uLongf bound = compressBound(size);
    out.resize(bound);
    // The pointer is kept non-null for empty input; bound comes back as the packed size.
    if (compress2(out.data(), &bound, size ? data : (const u8*)"", size, 9) != Z_OK)
        return false;
    out.resize(bound);
    return true;
}

bool TOOLS_AHuffEncode(const u8* data, u32 size, std::vector<u8>& out)
{
    const u32       bwtBlock = 65536;
    std::vector<u8> stream;
    for (u32 pos = 0; pos < size; pos += bwtBlock)
        BwtBlock(data + pos, std::min(bwtBlock, size - pos), stream);
    // Each block adds 13 bytes to its data: a count, the end symbol's place and two row numbers.
    const u32 length = (u32)stream.size();
    MoveToFrontEncode(stream);
    std::vector<u8> runs;
    RleEncode(stream, runs);
    // The decoder's Huffman buffer is the stream length long.
    if (runs.size() > length)
        return false;

    out.clear();
    CompressionPutU32(out, length);
    auto      model = std::make_unique<AHuff>();
    BitWriter bits(out);
    for (u8 c : runs)
    {
        // A byte new to the model is sent as ESCAPE plus its eight raw bits, then gets a leaf. The
        // model is updated after the code is written, because the decoder knows the byte only
        // then.
        if (model->Leaf(c) == -1)
        {
            EmitCode(*model, AHuff::ESCAPE, bits);
            bits.Bits(c, 8);
            model->AddNode(c);
        }
        else
            EmitCode(*model, c, bits);
        model->UpdateModel(c);
    }
    EmitCode(*model, AHuff::END_OF_STREAM, bits);
    return true;
}

bool TOOLS_LzwEncode(const u8* data, u32 size, std::vector<u8>& out)
{
    out.clear();
    CompressionPutU32(out, size);
    auto      dict = std::make_unique<CLZW>();
    BitWriter bits(out);
    u32       previous = 0;
    for (u32 pos = 0; pos < size;)
    {
        // The longest string the decoder already knows at this point.
        u32 code = dict->FindChild(0, data[pos]), len = 1;
        while (pos + len < size)
        {
            const u32 next = dict->FindChild(code, data[pos + len]);
            if (!next)
                break;
            code = next;
            ++len;
        }
        bits.Bits(code, dict->Width());
        // The new entry is the previous string plus the first byte of this one, added after
        // writing because a decoder learns it only now. In "aaaa" the codes are a, a, aa; at the
        // third, aa is already present and the add is skipped.
        if (previous && !dict->FindChild(previous, dict->FirstByte(code)) &&
            !dict->AddChild(previous, dict->FirstByte(code)))
            return false;
        previous = code;
        pos += len;
    }
    return true;
}

namespace
{
bool EncodeStream(TOOLS_CompressMethod method, const u8* data, u32 size, std::vector<u8>& out)
{
    switch (method)
    {
    case TOOLS_COMPRESS_ZIP:
        return TOOLS_ZipEncode(data, size, out);
    case TOOLS_COMPRESS_AHUFF:
        return TOOLS_AHuffEncode(data, size, out);
    case TOOLS_COMPRESS_LZW:
        return TOOLS_LzwEncode(data, size, out);
    case TOOLS_COMPRESS_STORED:
        break;
    }
    // A stored container has no stream coder, so the failure sends the caller to its block path.
    return false;
}
} // namespace

bool TOOLS_Compress(TOOLS_CompressMethod method, const u8* data, u32 size, u32 blockSize, std::vector<u8>& out)
{
    static const u32 s_Magic[] = {CC_MAGIC_ZIP, CC_MAGIC_ZIP, CC_MAGIC_AHUFF, CC_MAGIC_LZW};
    out.assign(sizeof(CC_CompressedHeader), 0);
    u32 blocks = 0;

    std::vector<u8> stream;
    if (size && !blockSize && EncodeStream(method, data, size, stream))
        out.insert(out.end(), stream.begin(), stream.end());
    else if (size)
    {
        if (!blockSize)
            blockSize = size;
        // Rounds up so that at most 255 blocks result, which one header byte can count. For 1000
        // bytes the least block size is 4, giving 250 blocks.
        blockSize = std::max(blockSize, (size + 254) / 255);
        for (u32 pos = 0; pos < size; pos += blockSize, ++blocks)
        {
            const u32  n      = std::min(blockSize, size - pos);
            const bool packed = EncodeStream(method, data + pos, n, stream) && stream.size() < n;
            const u32  stored = packed ? (u32)stream.size() : n;
            CompressionPutU32(out, packed ? stored : CC_STORED_BLOCK);
            CompressionPutU32(out, n);
            if (packed)
                out.insert(out.end(), stream.begin(), stream.end());
            else
                out.insert(out.end(), data + pos, data + pos + n);
            // Adds one to four zero bytes, never none: 5 stored bytes get 3 and 8 get 4.
            out.insert(out.end(), 4 - (stored & 3), 0);
        }
    }
    const u32 magic    = s_Magic[method];
    // The checksum covers the unpacked data, and the last field counts the bytes after the header,
    // so this waits until all blocks are appended.
    const u32 fields[] = {magic, size, x_crc32(data, size, 0), (u32)(out.size() - sizeof(CC_CompressedHeader))};
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 4; ++i)
            out[f * 4 + i] = (u8)(fields[f] >> (8 * i));
    // Stays 0 for a single stream, which has no block headers.
    out[17] = (u8)blocks;
    return true;
}
