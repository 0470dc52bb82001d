// Compressed containers: a 20-byte header naming the method ("0PIZ" zlib,
// "FUHA" adaptive Huffman over BWT, "0WZL" LZW), then one stream or a run of
// blocks, checked against a CRC-32 of the unpacked data.
#pragma once

#include "base/x_types.h"

// All fields little-endian, read byte by byte: no alignment needed.
struct CC_CompressedHeader
{
    u8 m_Magic[4];
    u8 m_UncompressedSize[4];
    u8 m_Crc[4];
    u8 m_CompressedSize[4];
    u8 m_ExtraHeaderSize;
    u8 m_BlockCount;
    u8 m_Unused[2];
};
static_assert(sizeof(CC_CompressedHeader) == 20, "stored layout");

enum : u32
{
    CC_MAGIC_ZIP    = 0x5A495030, // "0PIZ"
    CC_MAGIC_AHUFF  = 0x41485546, // "FUHA"
    CC_MAGIC_LZW    = 0x4C5A5730, // "0WZL"
    CC_STORED_BLOCK = 0xFFFFFFFF,
};

enum CommonCompressionError
{
    CC_ERROR_NONE = 0,
    CC_ERROR_UNKNOWN,
    CC_ERROR_BUFFER,
    CC_ERROR_STREAM_END,
    CC_ERROR_DICT,
    CC_ERROR_STREAM,
    CC_ERROR_DATA,
    CC_ERROR_MEMORY,
    CC_ERROR_VERSION,
    CC_ERROR_COUNT
};

extern const char* const CommonCompressionErrorCodes[CC_ERROR_COUNT];

class CommonCompression
{
public:
    static bool IsCompressed(const CC_CompressedHeader* header);
    static u32  ReadU32(const void* p);

    // Unpacks into output, which must hold the header's uncompressed size;
    // the container is trusted to be whole. Reports and returns false when
    // the data fail the CRC.
    static bool Decompress(const CC_CompressedHeader* header, void* output);
    // The same for a container of inputBytes bytes into a buffer of
    // outputBytes: sizes that leave either buffer fail.
    static bool Decompress(const void* input, u32 inputBytes, void* output, u32 outputBytes);

    // The most bytes the container's payload can unpack to, from its stream
    // or block sizes and each method's greatest expansion, so that a caller
    // can refuse a declared size before allocating for it. False when the
    // header or the block table leaves the container's inputBytes.
    static bool MostUnpackedBytes(const void* input, u32 inputBytes, u64& most);

    // Error code of the last "0PIZ" stream of the last container (0 for the
    // other methods).
    static int LastError() { return s_LastError; }
    // Why the last Decompress failed, in words; "" after a success.
    static const char* LastFailure() { return s_LastFailure; }

private:
    static int         s_LastError;
    static const char* s_LastFailure;
};

// One zlib stream; outSize holds the room on entry and the bytes produced on
// return. Returns a CommonCompressionError.
int   zuncompress(u8* output, u32* outSize, const u8* input, u32 inputSize);
int   ZipToCommon(int zlibResult);
void* zcalloc(void* opaque, unsigned int count, unsigned int size);
void  zcfree(void* opaque, void* p);
