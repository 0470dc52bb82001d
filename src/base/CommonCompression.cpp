/*
 * Recognises, measures and unpacks containers packed by one of three methods, and wraps zlib for
 * one of them. Both Decompress overloads lead to Unpack, which walks the single stream or the
 * blocks, passes packed data to DecodeStream and compares the CRC of the whole output last.
 * MostUnpackedBytes walks the same layout without decoding, so a change to the block format has to
 * be made in both places. The outcome is kept in two static fields that later calls overwrite, so
 * read them before unpacking again.
 */
#include "base/CommonCompression.h"

#include "base/AHuff.h"
#include "base/LZW.h"
#include "base/x_crc32.h"
#include "base/x_memory.h"
#include "base/x_printf.h"

#include <cstring>
#include <new>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Indexed by CommonCompressionError, so the order must follow that enum: CC_ERROR_BUFFER is 2 and
// prints as "Buffer".
const char* const CommonCompressionErrorCodes[CC_ERROR_COUNT] = {"None",   "Unknown", "Buffer", "Stream End", "Dict",
                                                                 "Stream", "Data",    "Memory", "Version"};

// One pair for the whole program, not one per container. The failure text points at string
// literals, so it stays valid and is not freed.
int         CommonCompression::s_LastError   = CC_ERROR_NONE;
const char* CommonCompression::s_LastFailure = "";

bool CommonCompression::IsCompressed(const CC_CompressedHeader* header)
{
    if (!header)
        return false;
    const u32 magic = ReadU32(header->m_Magic);
    return magic == CC_MAGIC_ZIP || magic == CC_MAGIC_AHUFF || magic == CC_MAGIC_LZW;
}

u32 CommonCompression::ReadU32(const void* p)
{
    // The stored bytes 30 50 49 5A give 0x5A495030, which is CC_MAGIC_ZIP. Each byte is widened to
    // u32 before its shift, since a top byte of 0x80 or more would otherwise be shifted into the
    // sign bit of an int.
    const u8* b = (const u8*)p;
    return (u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16) | ((u32)b[3] << 24);
}

namespace
{
// One stream of the method into out (exactly outBytes wanted).
bool DecodeStream(u32 magic, u8* out, u32 outBytes, const u8* in, u32 inBytes, int& error)
{
    // An empty output succeeds without a look at the input, so an empty block may carry a stream
    // of any length.
    if (!outBytes)
        return true;
    switch (magic)
    {
    case CC_MAGIC_ZIP:
    {
        // zuncompress takes the room in produced and returns the real length there. A sound stream
        // that ends early gives no error code, hence the comparison with outBytes as well.
        u32 produced = outBytes;
        error        = zuncompress(out, &produced, in, inBytes);
        return error == CC_ERROR_NONE && produced == outBytes;
    }
    case CC_MAGIC_AHUFF:
        return ahuff_decompress(out, outBytes, in, inBytes);
    case CC_MAGIC_LZW:
        return lzw_decompress(out, outBytes, in, inBytes) == 1;
    }
    return false;
}

// The most one stream of N bytes can unpack to. Deflate gives at most 258
// bytes for two bits; an adaptive Huffman symbol takes at least one bit and
// a run-length pair makes at most 130 bytes; the k-th LZW code (9 bits or
// more) stands for at most k bytes.
u64 MostFromStream(u32 magic, u32 n)
{
    switch (magic)
    {
    case CC_MAGIC_ZIP:
        // 258 bytes for two bits make 1032 for a whole byte, so 100 packed bytes can give at most
        // 103200.
        return (u64)n * 1032;
    case CC_MAGIC_AHUFF:
        // Two symbols of at least one bit each make at most 130 bytes, which is 65 for each bit.
        return (u64)n * 8 * 65;
    case CC_MAGIC_LZW:
    {
        // The sum 1 + 2 + ... + codes. Nine packed bytes hold at most eight codes, so they can
        // give at most 36 bytes.
        const u64 codes = (u64)n * 8 / 9;
        return codes * (codes + 1) / 2;
    }
    }
    return 0;
}

// Each failing return sets why through the comma operator and yields false. The sizes are compared
// with what is left of both buffers before any data move, but blocks are written as they are
// decoded, so after a failure out may already hold part of the data.
bool Unpack(const u8* in, u32 inBytes, u8* out, u32 outBytes, int& error, const char*& why)
{
    why = "not a compressed container";
    if (!in || inBytes < sizeof(CC_CompressedHeader))
        return false;
    const CC_CompressedHeader* header = (const CC_CompressedHeader*)in;
    if (!CommonCompression::IsCompressed(header))
        return false;
    const u32 magic  = CommonCompression::ReadU32(header->m_Magic);
    const u32 size   = CommonCompression::ReadU32(header->m_UncompressedSize);
    const u32 crc    = CommonCompression::ReadU32(header->m_Crc);
    const u32 packed = CommonCompression::ReadU32(header->m_CompressedSize);
    const u32 blocks = header->m_BlockCount;
    // Kept in 64 bits so that adding sizes read from the container cannot wrap round and pass the
    // comparisons with inBytes.
    u64       pos    = sizeof(CC_CompressedHeader) + header->m_ExtraHeaderSize;
    if (size > outBytes)
        return why = "the declared size is larger than the output buffer", false;
    if (pos > inBytes)
        return why = "the extra header leaves the container", false;

    if (!blocks)
    {
        if (packed > inBytes - pos)
            return why = "the stream leaves the container", false;
        if (!DecodeStream(magic, out, size, in + pos, packed, error))
            return why = "the stream is damaged", false;
    }
    else
    {
        u32 done = 0;
        for (u32 b = 0; b < blocks; ++b)
        {
            // This test also keeps inBytes - pos from going below zero further down, because the
            // padding of the previous block may have carried pos past the end.
            if (pos + 8 > inBytes)
                return why = "a block header leaves the container", false;
            const u32 blockPacked = CommonCompression::ReadU32(in + pos);
            const u32 blockSize   = CommonCompression::ReadU32(in + pos + 4);
            pos += 8;
            // done never passes size, so the subtraction cannot wrap and each block stays inside
            // the declared output.
            if (blockSize > size - done)
                return why = "the blocks unpack to more than the declared size", false;
            const u32 stored = blockPacked == CC_STORED_BLOCK ? blockSize : blockPacked;
            if (stored > inBytes - pos)
                return why = "a block's data leave the container", false;
            if (blockPacked == CC_STORED_BLOCK)
                std::memcpy(out + done, in + pos, blockSize);
            else if (!DecodeStream(magic, out + done, blockSize, in + pos, blockPacked, error))
                return why = "a block's stream is damaged", false;
            done += blockSize;
            // Block data are followed by one to four bytes of padding: 5 bytes take up 8, and 8
            // bytes take up 12, since a multiple of four still gets a full four.
            pos += stored + 4 - (stored & 3);
        }
        if (done != size)
            return why = "the blocks unpack to less than the declared size", false;
    }
    // Only the declared size is checked. When the output buffer is larger, the bytes after it are
    // left untouched.
    if (x_crc32(out, size, 0) != crc)
        return why = "the unpacked data fail the CRC check", false;
    why = "";
    return true;
}
} // namespace

bool CommonCompression::Decompress(const void* input, u32 inputBytes, void* output, u32 outputBytes)
{
    int        error = CC_ERROR_NONE;
    const bool ok    = Unpack((const u8*)input, inputBytes, (u8*)output, outputBytes, error, s_LastFailure);
    // Only a zlib stream sets error. A wrong size, a CRC mismatch or a failure in another method
    // prints "None" here, and s_LastFailure gives the reason.
    s_LastError      = error;
    if (!ok)
        x_printf("FATAL ERROR: Decompression failure - Error %s\n", CommonCompressionErrorCodes[error]);
    return ok;
}

bool CommonCompression::MostUnpackedBytes(const void* input, u32 inputBytes, u64& most)
{
    const u8* in = (const u8*)input;
    most         = 0;
    if (!in || inputBytes < sizeof(CC_CompressedHeader) || !IsCompressed((const CC_CompressedHeader*)in))
        return false;
    const CC_CompressedHeader* header = (const CC_CompressedHeader*)in;
    const u32                  magic  = ReadU32(header->m_Magic);
    u64                        pos    = sizeof(CC_CompressedHeader) + header->m_ExtraHeaderSize;
    if (pos > inputBytes)
        return false;
    if (!header->m_BlockCount)
    {
        // The declared packed size is cut to the bytes present, so a header cannot raise the
        // estimate beyond what the container holds.
        const u32 packed = ReadU32(header->m_CompressedSize);
        most             = MostFromStream(magic, packed < inputBytes - pos ? packed : (u32)(inputBytes - pos));
        return true;
    }
    for (u32 b = 0; b < header->m_BlockCount; ++b)
    {
        if (pos + 8 > inputBytes)
            return false;
        const u32 blockPacked = ReadU32(in + pos);
        const u32 blockSize   = ReadU32(in + pos + 4);
        pos += 8;
        const u32 stored = blockPacked == CC_STORED_BLOCK ? blockSize : blockPacked;
        const u64 room   = inputBytes - pos;
        const u64 held   = stored < room ? stored : room;
        const u64 can    = blockPacked == CC_STORED_BLOCK ? held : MostFromStream(magic, (u32)held);
        // The smaller of the declared size and the possible one counts. A zlib block that declares
        // 5000 bytes but holds 4 packed ones adds 4 * 1032 = 4128.
        most += blockSize < can ? blockSize : can;
        // stored has not been checked against the container here, so it is widened first: near the
        // top of the u32 range the sum would wrap and move pos back. A pos past the end fails at
        // the next block header.
        pos += (u64)stored + 4 - (stored & 3);
    }
    return true;
}

bool CommonCompression::Decompress(const CC_CompressedHeader* header, void* output)
{
    // A null header returns before Unpack runs, so LastError and LastFailure still describe the
    // previous call.
    if (!header)
        return false;
    // The caller sized the output from the header and holds the whole container.
    return Decompress(header, 0x7FFFFFFFu, output, ReadU32(header->m_UncompressedSize));
}

// Turns zlib's codes, some of them negative, into indexes for CommonCompressionErrorCodes. Codes
// without a case become CC_ERROR_UNKNOWN.
int ZipToCommon(int zlibResult)
{
    switch (zlibResult)
    {
    case Z_OK:
        return CC_ERROR_NONE;
    case Z_STREAM_END:
        return CC_ERROR_STREAM_END;
    case Z_NEED_DICT:
        return CC_ERROR_DICT;
    case Z_STREAM_ERROR:
        return CC_ERROR_STREAM;
    case Z_DATA_ERROR:
        return CC_ERROR_DATA;
    case Z_MEM_ERROR:
        return CC_ERROR_MEMORY;
    case Z_BUF_ERROR:
        return CC_ERROR_BUFFER;
    case Z_VERSION_ERROR:
        return CC_ERROR_VERSION;
    }
    return CC_ERROR_UNKNOWN;
}

void* zcalloc(void*, unsigned int count, unsigned int size)
{
    // The product is formed in 64 bits because x_fn_malloc takes an int. For a larger request the
    // null return makes zlib report Z_MEM_ERROR.
    const u64 bytes = (u64)count * size;
    if (bytes > 0x7FFFFFFFu)
        return nullptr;
    return x_fn_malloc((int)bytes, __FILE__, __LINE__);
}

// Must stay the counterpart of the allocator used in zcalloc, as zlib releases its state through
// it.
void zcfree(void*, void* p) { x_free(p); }

namespace
{
const u32 kAdlerBase = 65521;

u32 AdlerScalar(u32 adler, const u8* p, size_t n) { return (u32)adler32(adler, p, (uInt)n); }

#if defined(__x86_64__)
// 32 bytes a step: the byte sums, the sums weighted 32..1 for the second
// half, and the first half at each step's start, reduced modulo 65521 every
// 5536 bytes, before the 32-bit lanes could overflow.
__attribute__((target("avx2"))) u32 AdlerAvx2(u32 adler, const u8* p, size_t n)
{
    u64           a = adler & 0xFFFF, b = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones    = _mm256_set1_epi16(1);
    while (n >= 32)
    {
        // At most 173 steps of 32 bytes, the 5536 bytes after which a and b are reduced.
        const size_t steps = n / 32 < 173 ? n / 32 : 173;
        __m256i      sums = _mm256_setzero_si256(), weighted = _mm256_setzero_si256(), starts = _mm256_setzero_si256();
        for (size_t k = 0; k < steps; k++, p += 32)
        {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            // starts has to take sums before this step's bytes are added: it gathers what the
            // earlier steps contributed to a, which b counts once for each of the 32 bytes of this
            // step.
            starts          = _mm256_add_epi32(starts, sums);
            sums            = _mm256_add_epi32(sums, _mm256_sad_epu8(d, _mm256_setzero_si256()));
            weighted        = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(d, weights), ones));
        }
        alignas(32) u32 lanes[3][8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sums);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), weighted);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), starts);
        u64 byteSum = 0, weightSum = 0, startSum = 0;
        for (int i = 0; i < 8; i++)
        {
            byteSum += lanes[0][i];
            weightSum += lanes[1][i];
            startSum += lanes[2][i];
        }
        // For 32 bytes of value 1 with a = 1 and b = 0, byteSum is 32, startSum 0 and weightSum 32
        // + 31 + ... + 1 = 528. So b becomes 32 + 528 = 560 and a becomes 33, as in the byte loop.
        // b must be updated first because it needs the old a.
        b = (b + 32 * steps * a + 32 * startSum + weightSum) % kAdlerBase;
        a = (a + byteSum) % kAdlerBase;
        n -= steps * 32;
    }
    // Fewer than 32 bytes remain, so the 64-bit sums need no reduction until the end.
    for (; n; n--)
    {
        a += *p++;
        b += a;
    }
    return (u32)((b % kAdlerBase) << 16 | (a % kAdlerBase));
}

// Runs once during static initialisation. Until then the flag is zero, so a call from an earlier
// initialiser takes the scalar path and gets the same sum.
const bool s_AdlerAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

u32 Adler(const u8* p, size_t n)
{
#if defined(__x86_64__)
    if (s_AdlerAvx2)
        return AdlerAvx2(1, p, n);
#endif
    return AdlerScalar(1, p, n);
}
} // namespace

// The two-byte header and the Adler-32 trailer are read here, around a raw
// inflate, so that the check runs 32 bytes a step; the results are zlib's.
int zuncompress(u8* output, u32* outSize, const u8* input, u32 inputSize)
{
    if (inputSize < 2)
        return ZipToCommon(Z_BUF_ERROR);
    // The two bytes read as a big-endian number must divide by 31: 78 9C is 30876 = 31 * 996.
    const u32 header = (u32)input[0] << 8 | input[1];
    if ((input[0] & 0x0F) != Z_DEFLATED || (input[0] >> 4) > 7 || header % 31)
        return ZipToCommon(Z_DATA_ERROR);
    if (input[1] & 0x20)
        return ZipToCommon(Z_NEED_DICT); // a preset dictionary, which no stream here has
    z_stream stream{};
    stream.zalloc    = zcalloc;
    stream.zfree     = zcfree;
    stream.next_in   = (Bytef*)input + 2;
    stream.avail_in  = inputSize - 2;
    stream.next_out  = output;
    stream.avail_out = *outSize;
    // Negative window bits ask for a raw inflate, so zlib neither expects the header skipped above
    // nor consumes the trailer. Of the version string zlib compares only the first character with
    // its own.
    int result       = inflateInit2_(&stream, -MAX_WBITS, "1.1.3", (int)sizeof(z_stream));
    if (result != Z_OK)
        return ZipToCommon(result);
    result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END)
    {
        inflateEnd(&stream);
        // Z_OK here means the stream did not finish. Passed on as it is, it would map to
        // CC_ERROR_NONE and look like success.
        return ZipToCommon(result == Z_OK ? Z_BUF_ERROR : result);
    }
    // After the raw stream next_in stands on the four trailer bytes.
    const u32 produced = (u32)stream.total_out;
    const u8* trailer  = stream.next_in;
    const u32 left     = stream.avail_in;
    result             = inflateEnd(&stream);
    if (result != Z_OK)
        return ZipToCommon(result);
    if (left < 4)
        return ZipToCommon(Z_BUF_ERROR);
    // The trailer is big-endian, unlike the fields of the container header.
    const u32 stored = (u32)trailer[0] << 24 | (u32)trailer[1] << 16 | (u32)trailer[2] << 8 | trailer[3];
    if (stored != Adler(output, produced))
        return ZipToCommon(Z_DATA_ERROR);
    *outSize = produced;
    return CC_ERROR_NONE;
}
