// Packers of the compressed containers: each method's encoder writes exactly
// what the engine's decoder reads, and the container splits its data into
// blocks on request.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

enum TOOLS_CompressMethod
{
    TOOLS_COMPRESS_STORED, // every block kept as it is
    TOOLS_COMPRESS_ZIP,    // "0PIZ"
    TOOLS_COMPRESS_AHUFF,  // "FUHA"
    TOOLS_COMPRESS_LZW,    // "0WZL"
};

// "stored", "zip", "fuha", "lzw" (also the magics "0PIZ", "FUHA", "0WZL").
bool TOOLS_ParseCompressMethod(const std::string& name, TOOLS_CompressMethod& method);

// One stream of a method (no container header). FUHA fails (false) when the
// data do not shrink enough for its run-length stage to fit.
bool TOOLS_ZipEncode(const u8* data, u32 size, std::vector<u8>& out);
bool TOOLS_AHuffEncode(const u8* data, u32 size, std::vector<u8>& out);
bool TOOLS_LzwEncode(const u8* data, u32 size, std::vector<u8>& out);

// Builds a whole container. blockSize 0 asks for one stream; a method that
// cannot hold the data as one stream, and a stored container, use blocks.
// Blocks that would not shrink are stored. At most 255 blocks: the block
// size grows to fit.
bool TOOLS_Compress(TOOLS_CompressMethod method, const u8* data, u32 size, u32 blockSize, std::vector<u8>& out);
