// The engine's image record: a 32-byte header over pixel data (with a mip
// table when it has mip levels) and an optional palette, in one of 55 pixel
// formats; and the generic pixel access that reads and writes any pixel or
// palette entry through readers and writers chosen per format.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "host/arena.h"

enum
{
    XBMP_OWNS_DATA     = 0x0001,
    XBMP_OWNS_CLUT     = 0x0002,
    XBMP_CLUT_SWIZZLED = 0x0004,
    XBMP_SET_UP        = 0x0010,
    XBMP_UPLOAD_AS_32  = 0x0040,
};

// One entry of the mip table at the start of the pixel data.
struct x_bitmap_mip
{
    u32 offset; // bytes from m_pData
    s16 width;
    s16 height;
};
static_assert(sizeof(x_bitmap_mip) == 8);

class x_bitmap
{
public:
    enum format
    {
        FMT_NULL = 0,
        FMT_P4_RGB_565,
        FMT_P4_RGB_888,
        FMT_P4_URGB_8888,
        FMT_P4_RGBU_8888,
        FMT_P4_ARGB_8888,
        FMT_P4_RGBA_8888,
        FMT_P4_ABGR_8888,
        FMT_P4_UBGR_8888,
        FMT_P4_RGBA_5551,
        FMT_P4_ARGB_1555,
        FMT_P4_RGBU_5551,
        FMT_P4_URGB_1555,
        FMT_P4_ABGR_1555,
        FMT_P4_UBGR_1555,
        FMT_P8_RGB_565,
        FMT_P8_RGB_888,
        FMT_P8_URGB_8888,
        FMT_P8_RGBU_8888,
        FMT_P8_ARGB_8888,
        FMT_P8_RGBA_8888,
        FMT_P8_ABGR_8888,
        FMT_P8_UBGR_8888,
        FMT_P8_RGBA_5551,
        FMT_P8_ARGB_1555,
        FMT_P8_RGBU_5551,
        FMT_P8_URGB_1555,
        FMT_P8_ABGR_1555,
        FMT_P8_UBGR_1555,
        FMT_16_RGB_565,
        FMT_16_ARGB_4444,
        FMT_16_RGBA_4444,
        FMT_16_ARGB_1555,
        FMT_16_RGBA_5551,
        FMT_16_URGB_1555,
        FMT_16_RGBU_5551,
        FMT_16_ABGR_1555,
        FMT_16_UBGR_1555,
        FMT_24_RGB_888,
        FMT_24_ARGB_8565,
        FMT_32_RGBU_8888,
        FMT_32_URGB_8888,
        FMT_32_ARGB_8888,
        FMT_32_RGBA_8888,
        FMT_32_ABGR_8888,
        FMT_32_BGRA_8888,
        FMT_I4,
        FMT_I8,
        FMT_DXT1,
        FMT_DXT2,
        FMT_DXT3,
        FMT_DXT4,
        FMT_DXT5,
        FMT_16_RG_88,
        FMT_32_UURG_8888,
        FMT_END,
    };

    // Columns of s_Format.
    enum
    {
        FMT_COL_ID = 0,
        FMT_COL_PALETTED,
        FMT_COL_BPP,
        FMT_COL_COLOR_BITS,
        FMT_COL_SIG_BITS,
        FMT_COL_RMASK,
        FMT_COL_GMASK,
        FMT_COL_BMASK,
        FMT_COL_AMASK,
        FMT_COL_RSHIFT,
        FMT_COL_GSHIFT,
        FMT_COL_BSHIFT,
        FMT_COL_ASHIFT,
        FMT_COLUMNS,
    };
    static const s32 s_Format[FMT_END][FMT_COLUMNS];

    x_bitmap() { Reset(); }
    x_bitmap(const x_bitmap& src);
    ~x_bitmap();
    x_bitmap& operator=(const x_bitmap& src);

    void SetupBitmap(s32 fmt, s32 width, s32 height, s32 physWidth, s32 physHeight, s32 ownsData, s32 dataSize,
                     void* data, s32 ownsClut, s32 clutSize, void* clut, s32 clutCount, s32 buildMips);
    void SetupRenderTargetBitmap(s32 fmt, s32 width, s32 height);
    void Reset();
    void KillBitmap();
    void CopyFrom(const x_bitmap& src);
    void BuildMipTable(s32 nMips, s32 dataSize)
    {
        m_NMips    = (s8)nMips;
        m_DataSize = dataSize;
    }
    void SetDataPtr(void* data);

    // Fixes up a stored image in place (header, pixel data, palette); the
    // record owns neither. The first form trusts the image; the second
    // refuses (0, record reset) one whose sizes, mip table or palette do not
    // fit the BYTES it was given.
    s32 Load(void* image);
    s32 Load(void* image, s32 bytes);
    // Whether a stored image of BYTES bytes is whole and self-consistent.
    static s32 CheckStoredImage(const void* image, s32 bytes);

    // Replaces the data with a mip chain down to 8 pixels (levels below the
    // top at most maxLevels). Formats without a pixel writer are left alone.
    void BuildMips(s32 maxLevels, s32 align32 = 0, s32 tint = 0, const u32* tintTable = nullptr, s32 simpleFilter = 0);

    // Bytes of level L's pixels as the readers address them (DXT by blocks).
    s32 GetLevelBytes(s32 level) const;

    // Level geometry: from the mip table when there is one.
    s32 GetLevelWidth(s32 level) const;
    s32 GetLevelHeight(s32 level) const;
    s32 GetLevelPitch(s32 level) const;
    u8* GetLevelData(s32 level) const;

    s32 GetBPP() const { return FormatValue(FMT_COL_BPP); }
    s32 GetColorBits() const { return FormatValue(FMT_COL_COLOR_BITS); }
    s32 IsPaletted() const { return FormatValue(FMT_COL_PALETTED); }

    // Pixel access (one module-wide state; SetPixelFormat first).
    static void SetPixelFormat(x_bitmap& dst, const x_bitmap& src, s8 dstClut, s8 srcClut, s8 level);
    static void GetPixelColor(color& out, s32 x, s32 y, s32 level);
    static void SetPixelColor(s32 x, s32 y, const color& c, s32 level);
    static s32  GetPixelIndex(s32 x, s32 y, s32 level);
    static void SetPixelIndex(s32 x, s32 y, s32 index, s32 level);
    static void GetClutColor(color& out, s32 index);
    static void SetClutColor(s32 index, const color& c);

    static void      RGBToHSV(f32 r, f32 g, f32 b, f32& hue, f32& saturation, f32& value);
    static s32       FindBestColorInClut(const color& c, const color* clut, const vector3* unused, s32 count);
    static const u32 mipTints[8];

    addr32<void> m_pClut;
    addr32<void> m_pData;
    s32          m_DataSize;
    s32          m_ClutSize;
    s16          m_Width;
    s16          m_Height;
    s16          m_PhysWidth;
    s16          m_PhysHeight;
    u16          m_VRAMID;
    u16          m_Flags;
    u8           m_ClutCountMinus1;
    s8           m_Format;
    u8           m_SetUp;
    s8           m_NMips;

private:
    s32 FormatValue(s32 column) const
    {
        return (m_Format > 0 && m_Format < FMT_END) ? s_Format[(s32)m_Format][column] : 0;
    }
};
static_assert(sizeof(x_bitmap) == 32, "the header is 32 bytes");
