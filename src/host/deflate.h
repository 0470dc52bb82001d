// A small, fast zlib stream writer for frame dumps: one fixed-code deflate
// block fed by a greedy matcher that remembers one earlier place per hash.
// It trades a few percent of size for speed; any inflater reads it.
#pragma once

#include <cstdint>

// Compresses LEN bytes into a malloc'd zlib stream (free it with free()) and
// stores its size in OUTLEN; null when memory runs out.
unsigned char* HOST_DeflateZlib(const unsigned char* data, int len, int* outLen);

// The zlib trailer's checksum of LEN bytes.
uint32_t HOST_DeflateAdler32(const unsigned char* data, int len);
