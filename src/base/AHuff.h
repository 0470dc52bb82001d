// The "FUHA" method of the compressed containers: adaptive Huffman coding over
// a run-length stream of move-to-front codes of Burrows-Wheeler blocks.
// Every stage checks its lengths: a damaged stream fails, it never writes
// outside its buffers.
#pragma once

#include "base/x_types.h"

// Bits are taken from the least significant bit of each byte upward.
class ByteReader
{
public:
    ByteReader() = default;
    // Needs a non-null pointer and a non-zero length.
    bool Attach(const u8* data, u32 bytes);
    // One bit, or 255 when no bits are left.
    u32 ReadBit();
    // n bits (n <= 32), the first read the least significant; 0xFFFFFFFF for
    // a larger n.
    u32  ReadBits(u32 n);
    bool Exhausted() const { return m_BitsLeft == 0; }

private:
    const u8* m_pData       = nullptr;
    u32       m_Length      = 0;
    u32       m_BitsLeft    = 0;
    u32       m_TotalBits   = 0;
    u32       m_NextByte    = 0;
    u32       m_Current     = 0;
    u32       m_CurrentBits = 0;
};

// The adaptive model shared by the decoder and the tools' encoder, so both
// grow the same tree from the same symbols.
class AHuff
{
public:
    enum
    {
        END_OF_STREAM    = 256,
        ESCAPE           = 257,
        SYMBOL_COUNT     = 258,
        NODE_TABLE_COUNT = SYMBOL_COUNT * 2 - 1,
        ROOT_NODE        = 0,
        MAX_WEIGHT       = 0x8000,
    };

    struct Node
    {
        s32 parent;
        s32 child; // the symbol, for a leaf
        s32 childIsLeaf;
        u32 weight;
    };

    AHuff();
    ~AHuff();
    AHuff(const AHuff&)            = delete;
    AHuff& operator=(const AHuff&) = delete;

    void InitTree();
    // Adds a byte that is not yet in the tree; false when it is already there.
    bool AddNode(u32 c);
    void UpdateModel(u32 c);

    s32         Leaf(u32 symbol) const { return m_Leaf[symbol]; }
    const Node& GetNode(s32 n) const { return m_Nodes[n]; }

    // Huffman stage: decodes into a new buffer of outLength bytes, which this
    // object owns. outSize receives the bytes decoded before the end symbol.
    bool DecodeData(const u8* input, u32 inputLength, u32 outLength, u8*& outBuffer, u32& outSize);

private:
    void RebuildTree();
    void SwapNodes(s32 a, s32 b);

    s16  m_Leaf[SYMBOL_COUNT];
    s32  m_NextFreeNode = 0;
    Node m_Nodes[NODE_TABLE_COUNT];
    u8*  m_pOutput = nullptr;
};

namespace RLE
{
// Decodes the run-length stream at the start of buffer (size bytes) in place.
bool Decode(u8* buffer, u32 size);
} // namespace RLE

namespace MoveToFront
{
void Decode(u8* buffer, u32 length);
} // namespace MoveToFront

namespace BWT
{
enum
{
    MAX_BLOCK = 16777217
};
// Undoes the transform over length bytes of blocks into a new buffer
// (released with delete[]).
bool Decode(const u8* input, u32 length, u8*& outBuffer, u32& outSize);
} // namespace BWT

bool ahuff_decompress(u8* output, u32 outputSize, const u8* input, u32 inputSize);
