#include "base/AHuff.h"
#include "base/CommonCompression.h"
#include "base/LZW.h"
#include "base/x_printf.h"
#include "lib/CompressionWriter.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// Text with repeats, then noise: shrinks under every method, and the noise
// gives the encoders blocks they must store.
std::vector<u8> Sample(u32 size)
{
    std::vector<u8> v(size);
    u32             seed = 12345;
    for (u32 i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        v[i] = (i / 4096) % 3 == 2 ? (u8)(seed >> 16) : (u8)("the quick brown fox "[(i * 7 / 5) % 20]);
    }
    return v;
}

std::vector<u8> Pack(TOOLS_CompressMethod method, const std::vector<u8>& data, u32 blockSize)
{
    std::vector<u8> out;
    EXPECT_TRUE(TOOLS_Compress(method, data.data(), (u32)data.size(), blockSize, out));
    return out;
}

bool Unpack(const std::vector<u8>& packed, std::vector<u8>& out, u32 room)
{
    out.assign(room, 0xCD);
    return CommonCompression::Decompress(packed.data(), (u32)packed.size(), out.data(), room);
}

void PutU32(std::vector<u8>& v, size_t at, u32 x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = (u8)(x >> (8 * i));
}

const TOOLS_CompressMethod kMethods[] = {TOOLS_COMPRESS_STORED, TOOLS_COMPRESS_ZIP, TOOLS_COMPRESS_AHUFF,
                                         TOOLS_COMPRESS_LZW};
} // namespace

TEST(Compression, RecognisesTheThreeMagics)
{
    const struct
    {
        const char* magic;
        bool        compressed;
    } cases[] = {{"0PIZ", true}, {"FUHA", true}, {"0WZL", true}, {"ZIP0", false}, {"0piz", false}};
    for (const auto& c : cases)
    {
        CC_CompressedHeader h{};
        std::memcpy(h.m_Magic, c.magic, 4);
        EXPECT_EQ(CommonCompression::IsCompressed(&h), c.compressed) << c.magic;
    }
}

TEST(Compression, EveryMethodRoundTrips)
{
    const u32                          block  = 4096;
    const std::vector<std::vector<u8>> inputs = {{},
                                                 Bytes("A"),
                                                 Bytes("abc"),
                                                 Bytes("banana bandana banana"),
                                                 Sample(block),
                                                 Sample(block + 1),
                                                 Sample(2 * block - 1),
                                                 Sample(200000),
                                                 std::vector<u8>(70000, 0)};
    for (TOOLS_CompressMethod method : kMethods)
        for (u32 blockSize : {0u, block})
            for (const std::vector<u8>& in : inputs)
            {
                SCOPED_TRACE(testing::Message()
                             << "method " << method << " block " << blockSize << " size " << in.size());
                const std::vector<u8> packed = Pack(method, in, blockSize);
                ASSERT_TRUE(CommonCompression::IsCompressed((const CC_CompressedHeader*)packed.data()));
                std::vector<u8> out;
                ASSERT_TRUE(Unpack(packed, out, (u32)in.size()));
                EXPECT_TRUE(out == in);
                // The trusting form reads the same container.
                std::vector<u8> again(in.size() + 1);
                EXPECT_TRUE(CommonCompression::Decompress((const CC_CompressedHeader*)packed.data(), again.data()));
                EXPECT_TRUE(std::equal(in.begin(), in.end(), again.begin()));
                if (method != TOOLS_COMPRESS_STORED && in.size() > 10000)
                {
                    EXPECT_LT(packed.size(), in.size() * 3 / 4);
                }
            }
}

TEST(Compression, BlocksArePaddedToTheNextWord)
{
    // Stored blocks of 10 bytes take 2 padding bytes; of 12 bytes, 4.
    for (u32 blockSize : {10u, 12u})
    {
        const std::vector<u8> in     = Sample(2 * blockSize);
        const std::vector<u8> packed = Pack(TOOLS_COMPRESS_STORED, in, blockSize);
        const u32             next   = 20 + 8 + blockSize + 4 - blockSize % 4;
        ASSERT_EQ(packed[17], 2);
        EXPECT_EQ(CommonCompression::ReadU32(&packed[20]), CC_STORED_BLOCK);
        EXPECT_EQ(CommonCompression::ReadU32(&packed[next + 4]), blockSize);
        EXPECT_EQ(0, std::memcmp(&packed[next + 8], &in[blockSize], blockSize));
        EXPECT_EQ(packed.size(), next + (next - 20));
    }
}

TEST(Compression, StoredBlocksAreCopiedWhateverTheMethod)
{
    const std::vector<u8> in = Sample(100);
    for (const char* magic : {"0PIZ", "FUHA", "0WZL"})
    {
        std::vector<u8> packed = Pack(TOOLS_COMPRESS_STORED, in, 32);
        std::memcpy(packed.data(), magic, 4);
        std::vector<u8> out;
        EXPECT_TRUE(Unpack(packed, out, (u32)in.size())) << magic;
        EXPECT_TRUE(out == in);
    }
}

TEST(Compression, CrcMismatchFailsWithTheLastZlibError)
{
    const std::vector<u8> in = Sample(5000);
    std::vector<u8>       out;

    static std::string s_Printed;
    x_SetPrintCapture([](const char* text) { s_Printed += text; });
    std::vector<u8> zip = Pack(TOOLS_COMPRESS_ZIP, in, 0);
    zip[8] ^= 1; // the stored CRC
    EXPECT_FALSE(Unpack(zip, out, (u32)in.size()));
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(s_Printed, "FATAL ERROR: Decompression failure - Error None\n");

    zip = Pack(TOOLS_COMPRESS_ZIP, in, 0);
    zip[zip.size() / 2] ^= 0xFF; // the deflate data
    EXPECT_FALSE(Unpack(zip, out, (u32)in.size()));
    EXPECT_NE(CommonCompression::LastError(), CC_ERROR_NONE);

    std::vector<u8> lzw = Pack(TOOLS_COMPRESS_LZW, in, 0);
    lzw[lzw.size() - 3] ^= 0x10;
    EXPECT_FALSE(Unpack(lzw, out, (u32)in.size()));
    EXPECT_EQ(CommonCompression::LastError(), CC_ERROR_NONE);
}

TEST(Compression, DamagedContainersFailWithinTheirBuffers)
{
    const std::vector<u8> in = Sample(300);
    for (TOOLS_CompressMethod method : kMethods)
        for (u32 blockSize : {0u, 128u})
        {
            const std::vector<u8> packed = Pack(method, in, blockSize);
            std::vector<u8>       out;
            // Every truncation into the data fails (the last block's padding
            // is not needed); the exact buffers let the sanitizer see any
            // read or write outside them.
            for (size_t n = 0; n < packed.size(); ++n)
            {
                std::vector<u8> cut(packed.begin(), packed.begin() + n);
                const bool      ok = Unpack(cut, out, (u32)in.size());
                EXPECT_TRUE(!ok || (n + 4 >= packed.size() && out == in)) << "method " << method << " cut " << n;
            }
            // Every single-byte change either fails or still gives the data.
            for (size_t i = 0; i < packed.size(); ++i)
            {
                std::vector<u8> bad = packed;
                bad[i] ^= 0xA5;
                if (Unpack(bad, out, (u32)in.size()))
                {
                    EXPECT_TRUE(out == in) << "method " << method << " byte " << i;
                }
            }
            // A declared size larger than the output buffer.
            EXPECT_FALSE(Unpack(packed, out, (u32)in.size() - 1));
        }
}

TEST(Compression, OutOfRangeSizesAndIndicesFail)
{
    std::vector<u8> packed = Pack(TOOLS_COMPRESS_LZW, Sample(1000), 256);
    std::vector<u8> out;
    PutU32(packed, 20 + 4, 0x7FFFFFFF); // first block's unpacked size
    EXPECT_FALSE(Unpack(packed, out, 1000));

    packed = Pack(TOOLS_COMPRESS_ZIP, Sample(1000), 0);
    PutU32(packed, 12, 0xFFFFFFF0); // stream size past the container
    EXPECT_FALSE(Unpack(packed, out, 1000));

    // A "FUHA" stream claiming a gigantic run-length buffer.
    std::vector<u8> fuha = {0xFF, 0xFF, 0xFF, 0x7F, 0x12, 0x34};
    u8              sink[16];
    EXPECT_FALSE(ahuff_decompress(sink, sizeof(sink), fuha.data(), (u32)fuha.size()));

    // Transform blocks whose start or end index leaves the block, or whose
    // length leaves the stream.
    const struct
    {
        u32 n, first, last;
        u32 extra;
    } blocks[] = {{3, 3, 0, 0}, {3, 0, 7, 0}, {3, 1, 2, 0}, {9, 0, 0, 0}, {0, 0, 0, 0}};
    for (const auto& b : blocks)
    {
        std::vector<u8> s(4 + 3 + 8 + b.extra, 'a');
        PutU32(s, 0, b.n);
        PutU32(s, 7, b.first);
        PutU32(s, 11, b.last);
        u8*  result = nullptr;
        u32  size   = 0;
        bool ok     = BWT::Decode(s.data(), (u32)s.size(), result, size);
        EXPECT_EQ(ok, b.n == 3 && b.first < 3 && b.last < 3) << b.n << " " << b.first << " " << b.last;
        if (ok)
        {
            EXPECT_EQ(size, 2u);
        }
        delete[] result;
    }
}

TEST(Compression, RunLengthStage)
{
    // 0x85 0x41: eight 0x41; 0x03: three literal bytes.
    std::vector<u8> buf = {11, 0, 0, 0, 0x85, 0x41, 0x03, 'x', 'y', 'z', 0, 0};
    ASSERT_TRUE(RLE::Decode(buf.data(), (u32)buf.size()));
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 11), "AAAAAAAAxyz");

    std::vector<u8> overlong = {20, 0, 0, 0, 0xFF, 0x41};
    EXPECT_FALSE(RLE::Decode(overlong.data(), (u32)overlong.size()));
    std::vector<u8> overrun = {6, 0, 0, 0, 0x85, 0x41, 0, 0};
    EXPECT_FALSE(RLE::Decode(overrun.data(), (u32)overrun.size()));
}

TEST(Compression, MoveToFrontStage)
{
    u8 b[] = {1, 1, 0};
    MoveToFront::Decode(b, 3);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0);
}

TEST(Compression, LzwCodeWidthGrowsAtPowersOfTwo)
{
    CLZW lzw;
    EXPECT_EQ(lzw.Width(), 9u);
    EXPECT_EQ(lzw.LastCode(), 256u);
    u32 code = 0;
    for (u32 i = 0; code < 511; ++i)
        code = lzw.AddChild(1 + (i / 256), (u8)i);
    EXPECT_EQ(code, 511u);
    EXPECT_EQ(lzw.Width(), 9u);
    EXPECT_EQ(lzw.AddChild(1, 0xFF), 512u);
    EXPECT_EQ(lzw.Width(), 10u);
}

namespace
{
// An LZW stream whose string at each step is at most `most` bytes long (1:
// bytes only), so that the previous string often has the child already,
// which the greedy packer never gives.
std::vector<u8> ShortMatchLzw(const std::vector<u8>& data, u32 most)
{
    std::vector<u8> out;
    for (int i = 0; i < 4; ++i)
        out.push_back((u8)(data.size() >> (8 * i)));
    CLZW dict;
    u32  used = 0, previous = 0;
    auto put = [&](u32 code, u32 width)
    {
        for (u32 i = 0; i < width; ++i, ++used)
        {
            if (!(used & 7))
                out.push_back(0);
            out.back() |= (u8)(((code >> i) & 1) << (used & 7));
        }
    };
    for (size_t pos = 0; pos < data.size();)
    {
        u32 code = dict.FindChild(0, data[pos]), len = 1;
        for (u32 next; len < most && pos + len < data.size() && (next = dict.FindChild(code, data[pos + len]));)
        {
            code = next;
            ++len;
        }
        put(code, dict.Width());
        if (previous && !dict.FindChild(previous, dict.FirstByte(code)))
            dict.AddChild(previous, dict.FirstByte(code));
        previous = code;
        pos += len;
    }
    return out;
}
} // namespace

// The decoder copies strings from its own earlier output, 16 bytes at a time
// short of the stated end, and each thread keeps one for every stream.
TEST(Compression, LzwDecoderStreamsInTurn)
{
    std::vector<u8> text = Sample(70000), zeros(5000, 0), bytes(256);
    for (u32 i = 0; i < 256; ++i)
        bytes[i] = (u8)(i * 7);
    std::vector<u8> damaged, packed;
    ASSERT_TRUE(TOOLS_LzwEncode(text.data(), (u32)text.size(), damaged));
    damaged.resize(damaged.size() / 2);
    const struct
    {
        const char*     name;
        std::vector<u8> data;
        u32             most; // longest string per code; 0 for the packer
    } cases[] = {
        {"long text", text, 0},
        {"a run", zeros, 0},
        {"each byte once", bytes, 0},
        {"bytes only", text, 1},
        {"pairs at most", zeros, 2},
        {"short strings", Sample(3000), 3},
        {"after a long one", Bytes("banana bandana"), 0},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            if (c.most)
                packed = ShortMatchLzw(c.data, c.most);
            else
                ASSERT_TRUE(TOOLS_LzwEncode(c.data.data(), (u32)c.data.size(), packed));
            // Room past the stated length stays as it was.
            std::vector<u8> out(c.data.size() + 40, 0xCD);
            ASSERT_EQ(lzw_decompress(out.data(), (u32)out.size(), packed.data(), (u32)packed.size()), 1);
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), out.begin()));
            EXPECT_EQ(std::count(out.begin() + c.data.size(), out.end(), 0xCD), 40);
            // A cut stream between streams: what it did not reach is zero.
            std::vector<u8> cut(text.size(), 0xCD);
            EXPECT_EQ(lzw_decompress(cut.data(), (u32)cut.size(), damaged.data(), (u32)damaged.size()), 0);
            EXPECT_EQ(cut.back(), 0);
        }
}

// Codes given out before Decode have no place in its output: their strings
// come from the links to their parents.
TEST(Compression, LzwDecodeUsesCodesAddedBefore)
{
    CLZW lzw;
    ASSERT_EQ(lzw.AddChild(1 + 'a', 'b'), 257u);
    const u8 stream[] = {2, 0, 0, 0, 0x01, 0x01}; // length 2, code 257 in 9 bits
    u8       out[2]   = {};
    EXPECT_EQ(lzw.Decode(out, 2, stream, sizeof(stream)), 6u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(lzw.LastCode(), 256u); // cleared afterwards
}

// A zlib stream's header and Adler-32 trailer are read around the inflate:
// the check at lengths around its 32-byte steps and 5536-byte rounds, a
// changed or cut trailer, and headers zlib refuses.
TEST(Compression, ZipStreamHeaderAndChecksum)
{
    u32 seed = 7;
    for (u32 n : {0u, 1u, 31u, 32u, 33u, 5535u, 5536u, 5537u, 11073u, 70001u})
    {
        std::vector<u8> data(n);
        for (u8& b : data)
            b = (u8)((seed = seed * 1103515245u + 12345u) >> 24 | 0xC0); // high bytes weigh the sums most
        std::vector<u8> packed;
        ASSERT_TRUE(TOOLS_ZipEncode(data.data(), n, packed));
        std::vector<u8> out(n + 1);
        u32             size = n + 1;
        ASSERT_EQ(zuncompress(out.data(), &size, packed.data(), (u32)packed.size()), CC_ERROR_NONE) << n;
        EXPECT_EQ(size, n);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << n;
        std::vector<u8> changed = packed;
        changed.back() ^= 1;
        size = n + 1;
        EXPECT_EQ(zuncompress(out.data(), &size, changed.data(), (u32)changed.size()), CC_ERROR_DATA) << n;
        size = n + 1;
        EXPECT_EQ(zuncompress(out.data(), &size, packed.data(), (u32)packed.size() - 1), CC_ERROR_BUFFER) << n;
    }
    const struct
    {
        u8  cmf, flg;
        int error;
    } headers[] = {{0x78, 0x9C, CC_ERROR_NONE},
                   {0x78, 0x9D, CC_ERROR_DATA},
                   {0x79, 0x18, CC_ERROR_DATA},
                   {0x88, 0x98, CC_ERROR_DATA},
                   {0x78, 0xBB, CC_ERROR_DICT}};
    std::vector<u8> packed;
    ASSERT_TRUE(TOOLS_ZipEncode((const u8*)"abc", 3, packed));
    for (const auto& h : headers)
    {
        packed[0] = h.cmf;
        packed[1] = h.flg;
        u8  out[3];
        u32 size = 3;
        EXPECT_EQ(zuncompress(out, &size, packed.data(), (u32)packed.size()), h.error) << std::hex << (int)h.cmf;
    }
}
