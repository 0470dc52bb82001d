// CRC-32 (reflected, polynomial 0xEDB88320): keys archive entries and
// resource tables by file name.
#pragma once

#include "base/x_types.h"

// Seed 0 starts a fresh value; passing a previous result as the seed continues
// the CRC over concatenated data. No bytes give back the seed.
unsigned int x_crc32(const unsigned char* data, unsigned int bytes, unsigned int seed);
