// Pixel-format conversion of x_bitmap images and the BMP and TGA writers
// (used for screenshots).
#pragma once

#include "base/x_bitmap.h"
#include "base/x_types.h"

// The result for a file name whose extension is neither .bmp nor .tga.
enum
{
    AUXBMP_UNKNOWN_EXTENSION = 231,
};

typedef s32 (*auxbmp_converter)(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat);

// Writes a BMP or TGA file by the name's extension; 1 on success, 0 on a
// failed conversion, allocation or open.
s32 AUXBMP_SaveBitmap(const x_bitmap& bitmap, const char* fileName);
// Converts SRC into DST in format FORMAT; DST is replaced only on success.
s32 AUXBMP_Convert(x_bitmap& dst, s32 format, const x_bitmap& src);

auxbmp_converter DecideConversion(s32 srcFormat, s32 dstFormat);
s32              CONV_Identity(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat);
s32              CONV_XToNonPaletized(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat);
s32              CONV_PalToPal(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat);
s32              CONV_PalToIntensity(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat);

struct bmp_header
{
    const char* tag; // "BM"
    u32         one; // not written
    u32         fileSize;
    u32         reserved1;
    u32         reserved2;
    u32         pixelOffset;
    u32         infoSize;
    u32         width;
    u32         height;
    u32         planes;
    u32         bitsPerPixel;
    u32         compression;
    u32         imageSize;
    u32         xPixelsPerMeter;
    u32         yPixelsPerMeter;
    u32         coloursUsed;
    u32         coloursImportant;
};

s32 BMP_Save(const x_bitmap& bitmap, const char* fileName);
// Serialises the 54 header bytes; returns the byte after them.
u8* WriteBmpHeader(u8* out, const bmp_header& header);
s32 TGA_Save(const x_bitmap& bitmap, const char* fileName);
s32 WriteTGA(const x_bitmap& bitmap, const char* fileName);
