/*
 * Changes the pixel format of bitmaps and writes their top level out as BMP or TGA.
 * DecideConversion picks a converter for a pair of formats, and AUXBMP_Convert runs it into a
 * temporary bitmap. The two savers work on a private copy, convert it to a layout their file type
 * can hold, then put out a header and the pixels. The converters share the static pixel accessors
 * of x_bitmap, which take no bitmap argument: SetPixelFormat has to select the destination, source
 * and level before any pixel or palette entry is read or written.
 */
#include "base/AUX_Bitmap.h"

#include "base/x_memfuncs.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

namespace
{
s32  Col(s32 fmt, s32 column) { return x_bitmap::s_Format[fmt][column]; }
s32  Bpp(s32 fmt) { return Col(fmt, x_bitmap::FMT_COL_BPP); }
s32  ColorBits(s32 fmt) { return Col(fmt, x_bitmap::FMT_COL_COLOR_BITS); }
bool Paletted(s32 fmt) { return Col(fmt, x_bitmap::FMT_COL_PALETTED) != 0; }
bool ValidFormat(s32 fmt) { return fmt > 0 && fmt < x_bitmap::FMT_END; }

// m_NMips counts only the levels below the top one, so a bitmap without mips still has one level
// and the loops over levels run once.
s32 Levels(const x_bitmap& b) { return b.m_NMips + 1; }

// Level-0 stored size: from the mip table, else the physical size.
s32 StoredWidth(const x_bitmap& b) { return b.m_NMips ? b.GetLevelWidth(0) : b.m_PhysWidth; }
s32 StoredHeight(const x_bitmap& b) { return b.m_NMips ? b.GetLevelHeight(0) : b.m_PhysHeight; }

// Each entry takes 8 bytes and the table is padded to a multiple of 16, so three levels need 24
// bytes and occupy 32. ConvertedSize and WriteMipTable both rely on this figure and have to agree
// on it.
s32 MipTableBytes(const x_bitmap& b) { return (Levels(b) * 8 + 15) & ~15; }

// Bytes of source pixel data and the matching destination size.
s32 ConvertedSize(const x_bitmap& src, s32 srcFormat, s32 dstFormat)
{
    // With mips the size is summed from the levels, because the table in front of the pixels must
    // not be scaled with them; it is added back unscaled at the end.
    s32 srcBytes = 0;
    if (src.m_NMips)
        for (s32 l = 0; l < Levels(src); ++l)
            srcBytes += src.GetLevelWidth(l) * src.GetLevelHeight(l) * Bpp(srcFormat) / 8;
    else if (srcFormat == x_bitmap::FMT_DXT1)
        srcBytes = src.m_Width * src.m_Height; // 4 bits a pixel, though its row says 8
    else
        srcBytes = src.m_DataSize;
    // The product needs 64 bits: a 4096 x 4096 source at 32 bits holds 67108864 bytes, and
    // multiplying that by 32 already exceeds an s32. For DXT1 the pixel count taken above cancels
    // against the 8 of its row, so 64 x 64 pixels become 16384 bytes at 32 bits.
    s32 size = (s32)((s64)Bpp(dstFormat) * srcBytes / Bpp(srcFormat));
    if (src.m_NMips)
        size += MipTableBytes(src);
    return size;
}

// One entry of the table at the start of the pixel data; its 8 bytes are the 8 that MipTableBytes
// counts per level.
struct MipEntry
{
    u32 offset;
    s16 width;
    s16 height;
};

// Writes the destination's mip table after the source's levels.
void WriteMipTable(x_bitmap& dst, const x_bitmap& src, s32 srcFormat, s32 dstFormat)
{
    MipEntry* table  = (MipEntry*)dst.m_pData;
    // Offsets count from the start of the data, so level 0 begins right after the table. For a 64
    // x 64 image with one mip going from 8 to 32 bits, level 0 is at 16 and level 1 at 16 + 16384
    // = 16400.
    u32       offset = (u32)MipTableBytes(src);
    for (s32 l = 0; l < Levels(src); ++l)
    {
        table[l].offset         = offset;
        table[l].width          = (s16)src.GetLevelWidth(l);
        table[l].height         = (s16)src.GetLevelHeight(l);
        const s32 srcLevelBytes = src.GetLevelWidth(l) * src.GetLevelHeight(l) * Bpp(srcFormat) / 8;
        offset += (u32)((s64)srcLevelBytes * Bpp(dstFormat) / Bpp(srcFormat));
    }
}

// Writes the low bytes of v, lowest first, and moves the caller's pointer past them: 0x1234 in two
// bytes gives 34 12. Shifting keeps the file layout independent of the machine's byte order and of
// structure padding.
void PutLE(u8*& p, u32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = (u8)(v >> (8 * i));
}
} // namespace

// The order of the tests matters: equal formats are settled first, so an I8 image going to I8 is
// copied and never reaches the intensity rule. A null result means that no converter handles the
// pair.
auxbmp_converter DecideConversion(s32 srcFormat, s32 dstFormat)
{
    if (srcFormat == 0 || dstFormat == 0 || !ValidFormat(srcFormat) || !ValidFormat(dstFormat))
        return nullptr;
    if (srcFormat == dstFormat)
        return CONV_Identity;
    if (dstFormat == x_bitmap::FMT_I4 || dstFormat == x_bitmap::FMT_I8)
        return Paletted(srcFormat) ? CONV_PalToIntensity : nullptr;
    // Any valid source will do here, paletted or not, because the converter reads finished colours
    // instead of indices.
    if (!Paletted(dstFormat))
        return CONV_XToNonPaletized;
    // Going from direct colour to a palette would need a palette to be built, which none of the
    // converters does.
    return Paletted(srcFormat) ? CONV_PalToPal : nullptr;
}

s32 AUXBMP_Convert(x_bitmap& dst, s32 format, const x_bitmap& src)
{
    // The result is built in a separate bitmap, so dst and src may be the same object, as they are
    // in both savers, and a failed conversion leaves dst as it was.
    x_bitmap         temp;
    auxbmp_converter conv = DecideConversion(src.m_Format, format);
    if (!conv)
        return 0;
    const s32 result = conv(src, src.m_Format, temp, format);
    if (result)
        dst = temp;
    return result;
}

s32 CONV_Identity(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat)
{
    if (srcFormat != dstFormat)
        return 0;
    dst = src;
    return 1;
}

s32 CONV_XToNonPaletized(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat)
{
    const s32 size = ConvertedSize(src, srcFormat, dstFormat);
    // The memory is obtained before dst is cleared, so a failed allocation returns with dst
    // unchanged.
    void*     data = x_fn_malloc(size, __FILE__, __LINE__);
    if (!data)
        return 0;
    const s32 w = src.GetLevelWidth(0), h = src.GetLevelHeight(0);
    dst.KillBitmap();
    dst.SetupBitmap(dstFormat, w, h, w, h, 1, w * h * Bpp(dstFormat) / 8, data, 0, 0, nullptr, 0, 0);
    // The table has to be filled in before the loop below, which addresses the destination by
    // level.
    dst.BuildMipTable(src.m_NMips, size);
    if (src.m_NMips)
        WriteMipTable(dst, src, srcFormat, dstFormat);
    for (s32 l = 0; l < Levels(src); ++l)
    {
        // The accessors hold one level at a time, so they are set again for each level before its
        // pixels are touched.
        x_bitmap::SetPixelFormat(dst, src, 0, 0, (s8)l);
        const s32 lw = src.GetLevelWidth(l), lh = src.GetLevelHeight(l);
        for (s32 y = 0; y < lh; ++y)
            for (s32 x = 0; x < lw; ++x)
            {
                color c;
                x_bitmap::GetPixelColor(c, x, y, l);
                x_bitmap::SetPixelColor(x, y, c, l);
            }
    }
    return 1;
}

s32 CONV_PalToPal(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat)
{
    const s32 size    = ConvertedSize(src, srcFormat, dstFormat);
    // The palette is cut to what a destination index can address: 256 entries going to a 4-bit
    // format become 16. A source without a palette gives 0 entries, and then no palette is
    // allocated.
    s32       entries = src.m_pClut ? src.m_ClutCountMinus1 + 1 : 0;
    if (entries > (1 << Bpp(dstFormat)))
        entries = 1 << Bpp(dstFormat);
    const s32 clutBytes = entries * ColorBits(dstFormat) / 8;
    void*     data      = x_fn_malloc(size, __FILE__, __LINE__);
    void*     clut      = entries ? x_fn_malloc(clutBytes, __FILE__, __LINE__) : nullptr;
    // A missing palette block counts as a failure only if entries were wanted; whichever block was
    // obtained is released before returning.
    if (!data || (entries && !clut))
    {
        if (data)
            x_free(data);
        if (clut)
            x_free(clut);
        return 0;
    }
    // The stored size can exceed the visible one, and the loop below writes visible pixels only,
    // so the rest is cleared here.
    x_memset(data, 0, size);
    dst.KillBitmap();
    dst.SetupBitmap(dstFormat, src.GetLevelWidth(0), src.GetLevelHeight(0), StoredWidth(src), StoredHeight(src), 1,
                    size, data, clut ? 1 : 0, clutBytes, clut, entries, 0);
    dst.BuildMipTable(src.m_NMips, size);
    if (src.m_NMips)
        WriteMipTable(dst, src, srcFormat, dstFormat);
    for (s32 l = 0; l < Levels(src); ++l)
    {
        x_bitmap::SetPixelFormat(dst, src, 0, 0, (s8)l);
        const s32 lw = src.GetLevelWidth(l), lh = src.GetLevelHeight(l);
        // Indices are carried over instead of colours. They keep their meaning because the palette
        // loop below puts entry i back at position i.
        for (s32 y = 0; y < lh; ++y)
            for (s32 x = 0; x < lw; ++x)
                x_bitmap::SetPixelIndex(x, y, x_bitmap::GetPixelIndex(x, y, l), l);
    }
    // The level loop leaves the accessors on the last mip, so they are put back on level 0 before
    // the palette is copied.
    x_bitmap::SetPixelFormat(dst, src, 0, 0, 0);
    for (s32 i = 0; i < entries; ++i)
    {
        color c;
        x_bitmap::GetClutColor(c, i);
        x_bitmap::SetClutColor(i, c);
    }
    return 1;
}

// Takes the palette index itself as the brightness and ignores the palette colours. Only level 0
// is converted, and the result has no mips.
s32 CONV_PalToIntensity(const x_bitmap& src, s32 srcFormat, x_bitmap& dst, s32 dstFormat)
{
    const s32 dstBpp = Bpp(dstFormat), srcBpp = Bpp(srcFormat);
    const s32 sw = StoredWidth(src), sh = StoredHeight(src);
    // Rounds a row up to whole bytes and expresses it in pixels again: 5 pixels at 4 bits are 20
    // bits, rounded to 24, which makes a pitch of 6.
    const s32 pitch = ((dstBpp * sw + 7) & ~7) / dstBpp;
    const s32 size  = dstBpp * pitch * sh / 8;
    void*     data  = x_fn_malloc(size, __FILE__, __LINE__);
    if (!data)
        return 0;
    x_memset(data, 0, size);
    dst.KillBitmap();
    dst.SetupBitmap(dstFormat, src.GetLevelWidth(0), src.GetLevelHeight(0), pitch, sh, 1, size, data, 0, 0, nullptr, 0,
                    0);
    x_bitmap::SetPixelFormat(dst, src, 0, 0, 0);
    const s32 w = src.GetLevelWidth(0), h = src.GetLevelHeight(0);
    for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
        {
            // Indices are rescaled between depths by moving four bits: 0xAB becomes 0xA on the way
            // down, and 0xA becomes 0xA0 on the way up. Equal depths pass through unchanged.
            s32 v = x_bitmap::GetPixelIndex(x, y, 0);
            if (srcBpp == 8 && dstBpp == 4)
                v >>= 4;
            else if (srcBpp == 4 && dstBpp == 8)
                v <<= 4;
            x_bitmap::SetPixelIndex(x, y, v, 0);
        }
    return 1;
}

// Fields go out one by one in file order, 14 bytes of file header and then 40 of info header. The
// tag must point to at least two characters.
u8* WriteBmpHeader(u8* out, const bmp_header& h)
{
    u8* p = out;
    *p++  = (u8)h.tag[0];
    *p++  = (u8)h.tag[1];
    PutLE(p, h.fileSize, 4);
    PutLE(p, h.reserved1, 2);
    PutLE(p, h.reserved2, 2);
    PutLE(p, h.pixelOffset, 4);
    PutLE(p, h.infoSize, 4);
    PutLE(p, h.width, 4);
    PutLE(p, h.height, 4);
    PutLE(p, h.planes, 2);
    PutLE(p, h.bitsPerPixel, 2);
    PutLE(p, h.compression, 4);
    PutLE(p, h.imageSize, 4);
    PutLE(p, h.xPixelsPerMeter, 4);
    PutLE(p, h.yPixelsPerMeter, 4);
    PutLE(p, h.coloursUsed, 4);
    PutLE(p, h.coloursImportant, 4);
    return p;
}

s32 BMP_Save(const x_bitmap& bitmap, const char* fileName)
{
    x_bitmap copy(bitmap);
    if (ValidFormat(copy.m_Format))
        AUXBMP_Convert(copy, Paletted(copy.m_Format) ? x_bitmap::FMT_P8_RGB_888 : x_bitmap::FMT_24_RGB_888, copy);
    const s32 bpp = ValidFormat(copy.m_Format) ? Bpp(copy.m_Format) : 0;
    if (bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24)
        return 0;

    const s32 width = StoredWidth(copy), height = StoredHeight(copy);
    // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored as 16.
    const s32 rowBytes = width * bpp / 8, padded = (rowBytes + 3) & ~3;
    const s32 paletteEntries = bpp <= 8 ? 1 << bpp : 0;
    const s32 clutCount      = copy.m_pClut ? copy.m_ClutCountMinus1 + 1 : 0;

    bmp_header h;
    h.tag              = "BM";
    h.one              = 1;
    // The pixels follow the 54 header bytes and a palette of four bytes an entry, so an 8-bit
    // image starts them at 54 + 1024 = 1078.
    h.pixelOffset      = 54 + 4 * paletteEntries;
    h.imageSize        = (u32)(padded * height);
    h.fileSize         = h.pixelOffset + h.imageSize;
    h.reserved1        = 0;
    h.reserved2        = 0;
    h.infoSize         = 40;
    h.width            = (u32)width;
    h.height           = (u32)height;
    h.planes           = 1;
    h.bitsPerPixel     = (u32)bpp;
    h.compression      = 0;
    h.xPixelsPerMeter  = (u32)(22 * width);
    h.yPixelsPerMeter  = (u32)(22 * height);
    h.coloursUsed      = 0;
    // A full palette of 256 is masked to 0, which in a BMP header means that all colours are
    // important.
    h.coloursImportant = bpp == 8 ? (u32)(clutCount & 0xFF) : 0;

    u8* file = (u8*)x_fn_malloc((s32)h.fileSize, __FILE__, __LINE__);
    if (!file)
        return 0;
    // The file is opened only once its buffer exists, so running out of memory does not leave an
    // empty file behind.
    unsigned int* fp = _STDIO_Open(fileName, "wb");
    if (!fp)
    {
        x_free(file);
        return 0;
    }

    u8* p = WriteBmpHeader(file, h);
    if (paletteEntries)
    {
        const u8* clut     = (const u8*)copy.m_pClut;
        const s32 clutBits = ColorBits(copy.m_Format);
        for (s32 i = 0; i < paletteEntries; ++i)
        {
            // The file wants blue, green, red and a zero byte, the reverse of the palette's order.
            // Entries the bitmap lacks are written as black, since pixelOffset counts on the full
            // table.
            if (i < clutCount && clut && clutBits == 24)
            {
                *p++ = clut[i * 3 + 2];
                *p++ = clut[i * 3 + 1];
                *p++ = clut[i * 3 + 0];
                *p++ = 0;
            }
            else
            {
                PutLE(p, 0, 4);
            }
        }
    }
    const u8* data  = copy.GetLevelData(0);
    const s32 pitch = copy.GetLevelPitch(0) * bpp / 8;
    // A positive height in the header means that the bottom row comes first, so the rows are taken
    // from last to first.
    for (s32 y = height - 1; y >= 0; --y)
    {
        const u8* row = data + y * pitch;
        if (bpp == 24)
        {
            for (s32 x = 0; x < width; ++x)
            {
                *p++ = row[x * 3 + 2];
                *p++ = row[x * 3 + 1];
                *p++ = row[x * 3 + 0];
            }
        }
        else
        {
            x_memcpy(p, row, rowBytes);
            p += rowBytes;
        }
        for (s32 i = rowBytes; i < padded; ++i)
            *p++ = 0;
    }
    _STDIO_Write(fp, file, (int)h.fileSize);
    _STDIO_Close(fp);
    x_free(file);
    return 1;
}

s32 TGA_Save(const x_bitmap& bitmap, const char* fileName)
{
    x_bitmap copy(bitmap);
    s32      ok = 0;
    // The choice goes by colour depth, not pixel size: an 8-bit image with a 24-bit palette is
    // expanded to 24-bit pixels. An invalid format counts as 0 and fails.
    switch (ValidFormat(copy.m_Format) ? ColorBits(copy.m_Format) : 0)
    {
    case 16:
        ok = AUXBMP_Convert(copy, x_bitmap::FMT_16_ARGB_1555, copy);
        break;
    case 24:
        ok = AUXBMP_Convert(copy, x_bitmap::FMT_24_RGB_888, copy);
        if (ok)
        {
            // TGA keeps blue first.
            x_bitmap::SetPixelFormat(copy, copy, 0, 0, 0);
            // The copy is both source and destination here; each pixel is read in full before it
            // is overwritten. Only level 0 is swapped, as no other level is written.
            for (s32 y = 0; y < copy.GetLevelHeight(0); ++y)
                for (s32 x = 0; x < copy.GetLevelWidth(0); ++x)
                {
                    color c;
                    x_bitmap::GetPixelColor(c, x, y, 0);
                    const color swapped(c.b, c.g, c.r, c.a);
                    x_bitmap::SetPixelColor(x, y, swapped, 0);
                }
        }
        break;
    case 32:
        ok = AUXBMP_Convert(copy, x_bitmap::FMT_32_ARGB_8888, copy);
        break;
    default:
        return 0;
    }
    if (!ok)
        return 0;
    return WriteTGA(copy, fileName);
}

s32 WriteTGA(const x_bitmap& bitmap, const char* fileName)
{
    unsigned int* fp = _STDIO_Open(fileName, "wb");
    if (!fp)
        return 0;
    const s32 bits = ValidFormat(bitmap.m_Format) ? ColorBits(bitmap.m_Format) : 0;
    const s32 w = bitmap.GetLevelWidth(0), h = bitmap.GetLevelHeight(0);
    // Fields left at zero mean no image identifier, no colour map and an origin of 0, 0. The 2
    // stored below stands for uncompressed true colour.
    u8        header[18] = {};
    u8*       p          = header + 2;
    *p++                 = 2;
    p                    = header + 12;
    PutLE(p, (u32)w, 2);
    PutLE(p, (u32)h, 2);
    *p++ = (u8)bits;
    *p++ = (u8)((bits == 16 ? 1 : bits == 32 ? 8 : 0) | 0x20);
    // The last header byte holds the alpha depth in its low bits, and 0x20 marks the top row as
    // first, so the rows need no flipping. A 32-bit image gets 0x28.
    _STDIO_Write(fp, header, 18);
    // Level 0 goes out as one block, so its rows must follow one another without gaps.
    _STDIO_Write(fp, bitmap.GetLevelData(0), w * h * bits / 8);
    _STDIO_Close(fp);
    return 1;
}

s32 AUXBMP_SaveBitmap(const x_bitmap& bitmap, const char* fileName)
{
    char ext[256];
    x_splitpath(fileName, nullptr, nullptr, nullptr, ext);
    // Upper-casing the extracted extension makes the match ignore case; fileName itself is opened
    // as given. The result for an unknown extension is not zero, so callers have to compare with 1
    // to detect success.
    x_strtoupper(ext);
    if (x_strcmp(ext, ".BMP") == 0)
        return BMP_Save(bitmap, fileName);
    if (x_strcmp(ext, ".TGA") == 0)
        return TGA_Save(bitmap, fileName);
    return AUXBMP_UNKNOWN_EXTENSION;
}
