// Texture images: reads PNG or TGA pictures, writes the stored x_bitmap form
// in any pixel format (quantising to a palette for indexed formats, block
// compressing for DXT), and reads stored images back through the engine.
#pragma once

#include "base/x_bitmap.h"
#include "base/x_math.h"

#include <string>
#include <vector>

struct ImagePixels
{
    int                width  = 0;
    int                height = 0;
    std::vector<color> pixels; // rows from the top
};

// The engine's mip builder makes at most this many levels below the top.
const int IMG_MAX_MIPS = 15;

struct ImageOptions
{
    int  format      = x_bitmap::FMT_32_ABGR_8888;
    int  mips        = 0;     // most levels below the top; 0 for none
    bool swizzleClut = false; // palette in the GS's block order (8-bit only)
};

// "FMT_P8_ABGR_8888" or "P8_ABGR_8888", case-insensitive; -1 when unknown.
int         IMG_FormatByName(const std::string& name);
const char* IMG_FormatName(int format);

// Pictures larger than this on a side are refused: the GS's textures, the
// movie frames and the font sheets are all far smaller.
const int IMG_MAX_SIDE = 4096;

// A PNG or TGA picture from a file, or from its bytes (NAME for messages).
bool IMG_ReadPicture(const std::string& path, ImagePixels& out, std::string& error);
bool IMG_DecodePicture(const std::vector<unsigned char>& bytes, const std::string& name, ImagePixels& out,
                       std::string& error);
bool IMG_WritePng(const std::string& path, const ImagePixels& image);

// True for the formats the GS draws with 8 bits of alpha (32-bit ABGR and
// the 4- and 8-bit palettes of it). The GS reads alpha 128 as opaque, so
// their stored alpha runs from 0 to 128: a picture's 0-255 is scaled down
// when the image is built.
bool IMG_AlphaOnGsScale(int format);
// A picture's alpha (0-255) on the GS's scale (0-128), rounded; and back.
u8 IMG_AlphaToGs(u8 alpha);
u8 IMG_AlphaFromGs(u8 alpha);

// The stored image (header, pixels with the mip table, palette); alpha on
// the GS's scale for the formats above.
bool IMG_BuildStored(const ImagePixels& src, const ImageOptions& options, std::vector<unsigned char>& out,
                     std::string& error);
// Reads one level of a stored image through the engine's loader and pixel
// readers, as the engine reads it (alpha on the GS's scale where it is
// stored so); false when the loader refuses it.
bool IMG_DecodeStored(std::vector<unsigned char>& file, int level, ImagePixels& out, std::string& error);
// The header as readable lines.
std::string IMG_Describe(const x_bitmap& header);

// Up to COUNT colours that stand for the pixels (exactly their colours when
// there are no more than COUNT).
std::vector<color> IMG_Quantise(const std::vector<color>& pixels, int count);
