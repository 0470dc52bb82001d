/*
 * Owns or borrows the pixels and palette of an image and converts between its stored layout and
 * plain RGBA colours. A format number picks a row of s_Format, whose masks and shifts drive the
 * readers and writers. SetPixelFormat must come first: it binds one source, one destination and
 * one mip level into file-wide state, and the pixel and palette accessors then work through that
 * state, not through the object they are called on. BuildMips uses the same path to decode level
 * 0, filter it and write each smaller level. Stored images keep pixels and palette right behind
 * the header, and CheckStoredImage tests those sizes before the pointers are set.
 */
#include "base/x_bitmap.h"

#include "base/x_memfuncs.h"
#include "base/x_memory.h"

namespace
{
// Position of the lowest set bit, so 0xF800 gives 11. The test of m before the bit test ends the
// loop for an empty mask, which gives 0.
constexpr s32 Low(u32 m)
{
    s32 n = 0;
    while (m && !(m & 1))
    {
        m >>= 1;
        ++n;
    }
    return n;
}
// Each pass clears the lowest set bit, so the loop runs once per set bit. With Low this gives
// Shift: 0xF800 has 11 + 5 - 8 = 8, a right shift on reading, and 0x1F has 0 + 5 - 8 = -3, a left
// shift by 3.
constexpr s32 Count(u32 m)
{
    s32 n = 0;
    for (; m; m &= m - 1)
        ++n;
    return n;
}
// A channel's shift moves its field to the top of a byte.
constexpr s32 Shift(u32 m) { return m ? Low(m) + Count(m) - 8 : 0; }

// The shift columns are worked out from the masks, so the two cannot disagree. Masks are stored as
// s32 and must be cast back to u32 before use, since 0xFF000000 is negative in the table. Rows are
// found by position, so a row's place must equal its format number.
#define ROW(id, pal, bpp, cb, sig, r, g, b, a)                                                                         \
    {                                                                                                                  \
        id, pal, bpp, cb, sig, (s32)(r), (s32)(g), (s32)(b), (s32)(a), Shift(r), Shift(g), Shift(b), Shift(a)          \
    }
} // namespace

// clang-format off
const s32 x_bitmap::s_Format[FMT_END][FMT_COLUMNS] = {
    ROW(0, 0, 0, 0, 0, 0u, 0u, 0u, 0u),
    ROW(1, 1, 4, 16, 16, 0xF800u, 0x7E0u, 0x1Fu, 0u),
    ROW(2, 1, 4, 24, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(3, 1, 4, 32, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(4, 1, 4, 32, 24, 0xFF000000u, 0xFF0000u, 0xFF00u, 0u),
    ROW(5, 1, 4, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(6, 1, 4, 32, 32, 0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu),
    ROW(7, 1, 4, 32, 32, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u),
    ROW(8, 1, 4, 32, 24, 0xFFu, 0xFF00u, 0xFF0000u, 0u),
    ROW(9, 1, 4, 16, 16, 0xF800u, 0x7C0u, 0x3Eu, 0x1u),
    ROW(10, 1, 4, 16, 16, 0x7C00u, 0x3E0u, 0x1Fu, 0x8000u),
    ROW(11, 1, 4, 16, 15, 0xF800u, 0x7C0u, 0x3Eu, 0u),
    ROW(12, 1, 4, 16, 15, 0x7C00u, 0x3E0u, 0x1Fu, 0u),
    ROW(13, 1, 4, 16, 16, 0x1Fu, 0x3E0u, 0x7C00u, 0x8000u),
    ROW(14, 1, 4, 16, 15, 0x1Fu, 0x3E0u, 0x7C00u, 0u),
    ROW(15, 1, 8, 16, 16, 0xF800u, 0x7E0u, 0x1Fu, 0u),
    ROW(16, 1, 8, 24, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(17, 1, 8, 32, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(18, 1, 8, 32, 24, 0xFF000000u, 0xFF0000u, 0xFF00u, 0u),
    ROW(19, 1, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(20, 1, 8, 32, 32, 0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu),
    ROW(21, 1, 8, 32, 32, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u),
    ROW(22, 1, 8, 32, 24, 0xFFu, 0xFF00u, 0xFF0000u, 0u),
    ROW(23, 1, 8, 16, 16, 0xF800u, 0x7C0u, 0x3Eu, 0x1u),
    ROW(24, 1, 8, 16, 16, 0x7C00u, 0x3E0u, 0x1Fu, 0x8000u),
    ROW(25, 1, 8, 16, 15, 0xF800u, 0x7C0u, 0x3Eu, 0u),
    ROW(26, 1, 8, 16, 15, 0x7C00u, 0x3E0u, 0x1Fu, 0u),
    ROW(27, 1, 8, 16, 16, 0x1Fu, 0x3E0u, 0x7C00u, 0x8000u),
    ROW(28, 1, 8, 16, 15, 0x1Fu, 0x3E0u, 0x7C00u, 0u),
    ROW(29, 0, 16, 16, 16, 0xF800u, 0x7E0u, 0x1Fu, 0u),
    ROW(30, 0, 16, 16, 16, 0xF00u, 0xF0u, 0xFu, 0xF000u),
    ROW(31, 0, 16, 16, 16, 0xF000u, 0xF00u, 0xF0u, 0xFu),
    ROW(32, 0, 16, 16, 16, 0x7C00u, 0x3E0u, 0x1Fu, 0x8000u),
    ROW(33, 0, 16, 16, 16, 0xF800u, 0x7C0u, 0x3Eu, 0x1u),
    ROW(34, 0, 16, 16, 15, 0x7C00u, 0x3E0u, 0x1Fu, 0u),
    ROW(35, 0, 16, 16, 15, 0xF800u, 0x7C0u, 0x3Eu, 0u),
    ROW(36, 0, 16, 16, 16, 0x1Fu, 0x3E0u, 0x7C00u, 0x8000u),
    ROW(37, 0, 16, 16, 15, 0x1Fu, 0x3E0u, 0x7C00u, 0u),
    ROW(38, 0, 24, 24, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(39, 0, 24, 24, 24, 0xF800u, 0x7E0u, 0x1Fu, 0xFF0000u),
    ROW(40, 0, 32, 32, 24, 0xFF000000u, 0xFF0000u, 0xFF00u, 0u),
    ROW(41, 0, 32, 32, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(42, 0, 32, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(43, 0, 32, 32, 32, 0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu),
    ROW(44, 0, 32, 32, 32, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u),
    ROW(45, 0, 32, 32, 32, 0xFF00u, 0xFF0000u, 0xFF000000u, 0xFFu),
    ROW(46, 0, 4, 4, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(47, 0, 8, 8, 24, 0xFF0000u, 0xFF00u, 0xFFu, 0u),
    ROW(48, 0, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(49, 0, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(50, 0, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(51, 0, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(52, 0, 8, 32, 32, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u),
    ROW(53, 0, 16, 16, 16, 0xFF00u, 0xFFu, 0u, 0u),
    ROW(54, 0, 32, 32, 16, 0xFF00u, 0xFFu, 0u, 0u),
};
// clang-format on
#undef ROW

// The fields hold nothing usable yet, and CopyFrom starts by freeing what the flags say is owned,
// so Reset has to come first.
x_bitmap::x_bitmap(const x_bitmap& src)
{
    Reset();
    CopyFrom(src);
}

x_bitmap::~x_bitmap()
{
    if ((m_Flags & XBMP_OWNS_DATA) && m_pData)
        x_free(m_pData);
    if ((m_Flags & XBMP_OWNS_CLUT) && m_ClutSize > 0 && m_pClut)
        x_free(m_pClut);
    Reset();
}

// CopyFrom empties the destination before it reads the source, so assigning a bitmap to itself
// would lose the image without this test.
x_bitmap& x_bitmap::operator=(const x_bitmap& src)
{
    if (this != &src)
        CopyFrom(src);
    return *this;
}

// Only forgets the pointers and frees nothing; KillBitmap is the form that releases owned memory.
void x_bitmap::Reset()
{
    m_pClut           = nullptr;
    m_pData           = nullptr;
    m_DataSize        = 0;
    m_ClutSize        = 0;
    m_Width           = 0;
    m_Height          = 0;
    m_PhysWidth       = 0;
    m_PhysHeight      = 0;
    m_VRAMID          = 0xFFFF;
    m_Flags           = 0;
    m_ClutCountMinus1 = 0;
    // -1 fails the range test in Valid, so SetPixelFormat binds no reader or writer for an empty
    // bitmap.
    m_Format          = -1;
    m_SetUp           = 0;
    m_NMips           = 0;
}

// Frees only the blocks whose ownership flag is set. The Reset that follows clears flags and
// pointers, so a second call finds nothing to free.
void x_bitmap::KillBitmap()
{
    if ((m_Flags & XBMP_OWNS_DATA) && m_pData)
        x_free(m_pData);
    if ((m_Flags & XBMP_OWNS_CLUT) && m_pClut)
        x_free(m_pClut);
    Reset();
}

// Takes the pointers as given and copies no pixels. Whatever the bitmap held before is not freed
// and its flags are only added to, so an owning bitmap needs KillBitmap first. With an ownership
// flag set, the block must come from the allocator that x_free serves.
void x_bitmap::SetupBitmap(s32 fmt, s32 width, s32 height, s32 physWidth, s32 physHeight, s32 ownsData, s32 dataSize,
                           void* data, s32 ownsClut, s32 clutSize, void* clut, s32 clutCount, s32 buildMips)
{
    m_Format          = (s8)fmt;
    m_Width           = (s16)width;
    m_Height          = (s16)height;
    m_PhysWidth       = (s16)physWidth;
    m_PhysHeight      = (s16)physHeight;
    m_pData           = data;
    m_DataSize        = dataSize;
    m_pClut           = clut;
    m_ClutSize        = clutSize;
    // The count is kept less one so that a full palette of 256 entries fits in a byte, as 255.
    m_ClutCountMinus1 = clut ? (u8)(clutCount - 1) : 0;
    m_SetUp           = 1;
    m_Flags |= XBMP_SET_UP;
    if (ownsData)
        m_Flags |= XBMP_OWNS_DATA;
    if (ownsClut)
        m_Flags |= XBMP_OWNS_CLUT;
    m_NMips = 0;
    // buildMips is both the switch and the greatest number of levels to add below level 0.
    if (buildMips && width >= 9 && height >= 9)
        BuildMips(buildMips, 0, 0, nullptr, 0);
}

void x_bitmap::SetupRenderTargetBitmap(s32 fmt, s32 width, s32 height)
{
    m_Format          = (s8)fmt;
    m_ClutCountMinus1 = 0;
    m_Width           = (s16)width;
    m_Height          = (s16)height;
    m_PhysWidth       = (s16)width;
    m_PhysHeight      = (s16)height;
    m_pData           = nullptr;
    m_pClut           = nullptr;
    m_DataSize        = 0;
    m_ClutSize        = 0;
    m_SetUp           = 1;
    m_Flags |= XBMP_SET_UP;
    m_NMips = 0;
}

// Makes a deep copy: the result owns its own pixel and palette blocks even when the source only
// borrowed its own. Both allocations are made before any field is filled, so a failure leaves the
// reset state behind.
void x_bitmap::CopyFrom(const x_bitmap& src)
{
    KillBitmap();
    // A copy that cannot get its memory stays empty rather than half made.
    void* data = x_fn_malloc(src.m_DataSize, __FILE__, __LINE__);
    void* clut = src.m_ClutSize != 0 ? x_fn_malloc(src.m_ClutSize, __FILE__, __LINE__) : nullptr;
    if (!data || (src.m_ClutSize != 0 && !clut))
    {
        x_free(data);
        x_free(clut);
        return;
    }
    m_DataSize = src.m_DataSize;
    m_pData    = data;
    if (src.m_pData && m_DataSize > 0)
        x_memcpy(m_pData, src.m_pData, m_DataSize);
    if (src.m_ClutSize != 0)
    {
        m_ClutSize = src.m_ClutSize;
        m_pClut    = clut;
        if (src.m_pClut && m_ClutSize > 0)
            x_memcpy(m_pClut, src.m_pClut, m_ClutSize);
    }
    // With a mip chain the size comes from the level 0 entry of the table. BuildMips makes that
    // level from the physical size, so width and physical width end up equal in the copy.
    if (src.m_NMips)
    {
        m_Width = m_PhysWidth = (s16)src.GetLevelWidth(0);
        m_Height = m_PhysHeight = (s16)src.GetLevelHeight(0);
    }
    else
    {
        m_Width      = src.m_Width;
        m_Height     = src.m_Height;
        m_PhysWidth  = src.m_PhysWidth;
        m_PhysHeight = src.m_PhysHeight;
    }
    m_ClutCountMinus1 = src.m_pClut ? src.m_ClutCountMinus1 : 255;
    m_SetUp           = src.m_SetUp;
    m_Format          = src.m_Format;
    m_NMips           = src.m_NMips;
    // The flags are built afresh, because ownership describes the new blocks and not the source's.
    // Only the listed bits are then carried over from the source.
    m_Flags           = XBMP_OWNS_DATA | XBMP_SET_UP;
    if (m_ClutSize > 0)
        m_Flags |= XBMP_OWNS_CLUT;
    m_Flags |= src.m_Flags & (0x4 | 0x40 | 0x20 | 0x8 | 0x80 | 0x100);
}

namespace
{
// Mip entries are read bytewise: a stored image's table need not be aligned.
x_bitmap_mip Mip(const x_bitmap& b, s32 level)
{
    x_bitmap_mip e;
    x_memcpy(&e, (const u8*)b.m_pData + level * (s32)sizeof(x_bitmap_mip), sizeof(e));
    return e;
}
} // namespace

// m_NMips counts the levels below level 0, so zero means there is no table and the size fields of
// the bitmap itself apply.
s32 x_bitmap::GetLevelWidth(s32 level) const { return m_NMips ? Mip(*this, level).width : m_Width; }
s32 x_bitmap::GetLevelHeight(s32 level) const { return m_NMips ? Mip(*this, level).height : m_Height; }
// Rows of a mip level are packed without padding, so its pitch is its width. Without a chain the
// pitch is the physical width, which may exceed the visible one.
s32 x_bitmap::GetLevelPitch(s32 level) const { return m_NMips ? Mip(*this, level).width : m_PhysWidth; }
u8* x_bitmap::GetLevelData(s32 level) const { return m_NMips ? (u8*)m_pData + Mip(*this, level).offset : (u8*)m_pData; }

// ---------------------------------------------------------------------------
// Generic pixel access: readers and writers exchange values through these
// module-wide fields, chosen once per SetPixelFormat.

namespace
{
typedef void (*Fn)();

// One source and one destination are bound at a time for the whole program. The pointers stay in
// use after SetPixelFormat returns, so both bitmaps must stay alive, and the call must be repeated
// when their data moves, the level changes or another user has bound its own.
const x_bitmap* SrcBitmap;
x_bitmap*       DstBitmap;
Fn              CR, CW, IR, IW;
u8 *            CR_Data, *CW_Data, *IR_Data, *IW_Data;
// These count elements, not bytes; each reader or writer scales them by its own element size. An
// index reader leaves its result in CR_T, where the colour reader picks it up.
s32             CR_T, CW_T, IR_T, IW_T;
u32             CR_C, CW_C;
s32             IR_I, IW_I;
s32             SrcMask[4], SrcShift[4], DstMask[4], DstShift[4];
s32             CR_X, CR_Y, CR_Pitch; // block formats address by pixel

// Two pixels share a byte and the even one is in the high half: for the byte 0xA3, pixel 0 is 10
// and pixel 1 is 3.
void IR_4()
{
    const u8 b = IR_Data[IR_T >> 1];
    IR_I = CR_T = (IR_T & 1) ? (b & 15) : (b >> 4);
}
void IR_8() { IR_I = CR_T = IR_Data[IR_T]; }
// Without a palette the pixel number itself goes on to the colour reader, which then addresses the
// pixels directly.
void IR_Direct() { IR_I = CR_T = IR_T; }

void CR_8() { CR_C = CR_Data[CR_T]; }
void CR_16() { CR_C = (u32)CR_Data[CR_T * 2] | (u32)CR_Data[CR_T * 2 + 1] << 8; }
// The first byte becomes the highest, the reverse of the 16- and 32-bit readers. The masks of the
// 24-bit rows rely on this, and CW_24 writes in the same order.
void CR_24()
{
    const u8* p = CR_Data + CR_T * 3;
    CR_C        = (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
}
void CR_32()
{
    const u8* p = CR_Data + CR_T * 4;
    CR_C        = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
// The 4-bit grey is shifted up without repeating its bits, so the brightest value, 15, reads as
// 240 and not 255.
void CR_I4()
{
    const u8  b = CR_Data[CR_T >> 1];
    const u32 v = ((CR_T & 1) ? (b & 15) : (b >> 4)) << 4;
    CR_C        = v << 16 | v << 8 | v;
}
void CR_I8()
{
    const u32 v = CR_Data[CR_T];
    CR_C        = v << 16 | v << 8 | v;
}

// DXT blocks: two 5-6-5 colours and 2-bit indices, expanded without bit
// replication; the in-between colours are computed in float and truncated.
inline u32 Expand565(u32 c, s32 ch) { return ch == 0 ? (c >> 8) & 0xF8 : ch == 1 ? ((c >> 5) & 63) * 4 : (c & 31) * 8; }

// Decodes the pixel at CR_X, CR_Y from one 8-byte colour block, with one selector byte for each
// row of four pixels. Where allowed, c1 >= c0 switches to three colours plus a transparent black.
// For channel values 248 and 0, selector 2 gives 496 / 3 = 165 in four-colour mode and 124 in
// three-colour mode.
u32 DxtColour(const u8* blk, bool threeAllowed, u32& alpha)
{
    const u32  c0    = (u32)blk[0] | (u32)blk[1] << 8;
    const u32  c1    = (u32)blk[2] | (u32)blk[3] << 8;
    const u32  sel   = (blk[4 + (CR_Y & 3)] >> (2 * (CR_X & 3))) & 3;
    const bool three = threeAllowed && c1 >= c0;
    alpha            = 255;
    u32 rgb[3];
    for (s32 ch = 0; ch < 3; ch++)
    {
        const u32 a = Expand565(c0, ch), b = Expand565(c1, ch);
        switch (sel)
        {
        case 0:
            rgb[ch] = a;
            break;
        case 1:
            rgb[ch] = b;
            break;
        case 2:
            rgb[ch] = three ? (u32)((f32)(a + b) * 0.5f) : (u32)((2.0f * a + b) / 3.0f);
            break;
        default:
            rgb[ch] = three ? 0 : (u32)((a + 2.0f * b) / 3.0f);
            break;
        }
    }
    if (three && sel == 3)
        alpha = 0;
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

// Blocks of 4 x 4 pixels are stored row by row. Pixel (5, 9) at pitch 16 lies in block 1 + 2 * 4 =
// 9, which starts at byte 72 when blocks take 8 bytes.
const u8* DxtBlock(s32 bytes)
{
    const s32 block = CR_X / 4 + (CR_Y / 4) * (CR_Pitch / 4);
    return CR_Data + block * bytes;
}

void CR_DXT1()
{
    u32       a;
    const u32 rgb = DxtColour(DxtBlock(8), true, a);
    CR_C          = a << 24 | rgb;
}

// The first 8 bytes hold 4 bits of alpha for each pixel, 16 bits to a row, and the colour block
// follows. The alpha is only shifted up, so the highest value, 15, reads as 240. Three-colour mode
// is switched off here whatever the order of the two colours.
void CR_DXT3()
{
    const u8* blk = DxtBlock(16);
    u32       unused;
    const u32 rgb = DxtColour(blk + 8, false, unused);
    const u32 row = (u32)blk[2 * (CR_Y & 3)] | (u32)blk[2 * (CR_Y & 3) + 1] << 8;
    CR_C          = ((row >> (4 * (CR_X & 3))) & 15) << 4 << 24 | rgb;
}

// Two end alphas are followed by sixteen 3-bit selectors in 6 bytes, gathered into one 64-bit
// value because a selector can straddle a byte. When a0 > a1 there are six blends: 255 and 0 with
// selector 2 give (6 * 255 + 3) / 7 = 219. Otherwise there are four blends, and selectors 6 and 7
// mean 0 and 255.
void CR_DXT5()
{
    const u8* blk = DxtBlock(16);
    u32       unused;
    const u32 rgb = DxtColour(blk + 8, false, unused);
    const u32 a0 = blk[0], a1 = blk[1];
    u64       bits = 0;
    for (s32 i = 0; i < 6; i++)
        bits |= (u64)blk[2 + i] << (8 * i);
    const u32 sel = (u32)(bits >> (3 * ((CR_X & 3) + 4 * (CR_Y & 3)))) & 7;
    u32       a;
    if (sel == 0)
        a = a0;
    else if (sel == 1)
        a = a1;
    else if (a1 < a0)
        a = ((8 - sel) * a0 + (sel - 1) * a1 + 3) / 7;
    else if (sel < 6)
        a = ((6 - sel) * a0 + (sel - 1) * a1 + 2) / 5;
    else
        a = sel == 6 ? 0 : 255;
    CR_C = a << 24 | rgb;
}

void CW_16()
{
    CW_Data[CW_T * 2]     = (u8)CW_C;
    CW_Data[CW_T * 2 + 1] = (u8)(CW_C >> 8);
}
void CW_24()
{
    u8* p = CW_Data + CW_T * 3;
    p[0]  = (u8)(CW_C >> 16);
    p[1]  = (u8)(CW_C >> 8);
    p[2]  = (u8)CW_C;
}
void CW_32()
{
    u8* p = CW_Data + CW_T * 4;
    p[0]  = (u8)CW_C;
    p[1]  = (u8)(CW_C >> 8);
    p[2]  = (u8)(CW_C >> 16);
    p[3]  = (u8)(CW_C >> 24);
}
void IW_4()
{
    // The other half of the byte belongs to the neighbouring pixel and must be kept.
    u8& b = IW_Data[IW_T >> 1];
    b     = (IW_T & 1) ? (u8)((b & 0xF0) | (IW_I & 15)) : (u8)((b & 0x0F) | (IW_I & 15) << 4);
}
void IW_8() { IW_Data[IW_T] = (u8)IW_I; }

// Palette order of the graphics chip: entries 8-15 and 16-23 of every 32
// are exchanged.
s32 Remap(s32 i)
{
    const s32 k = i & 31;
    if (k >= 8 && k < 16)
        return i + 8;
    if (k >= 16 && k < 24)
        return i - 8;
    return i;
}

u8* LevelBase(const x_bitmap& b, s32 level) { return b.GetLevelData(level); }

u8* ClutBase(const x_bitmap& b, s32 n)
{
    const s32 bits = x_bitmap::s_Format[(s32)b.m_Format][x_bitmap::FMT_COL_COLOR_BITS];
    return (u8*)b.m_pClut + n * b.m_ClutSize * bits / 8;
}

// Moves each masked field to the top of a byte; the low bits that a narrow field lacks stay zero,
// so a full 5-bit channel becomes 248. A format without an alpha mask reads as opaque.
void ToColor(color& out)
{
    u8 ch[4];
    for (int i = 0; i < 4; ++i)
    {
        const u32 v = CR_C & (u32)SrcMask[i];
        ch[i]       = (u8)(SrcShift[i] >= 0 ? v >> SrcShift[i] : v << -SrcShift[i]);
    }
    if (SrcMask[3] == 0)
        ch[3] = 255;
    out.Set(ch[0], ch[1], ch[2], ch[3]);
}

// The reverse of ToColor: low bits that do not fit the field are cut off. Bits that belong to no
// channel are written as ones, so a 5-5-5 pixel without alpha has bit 15 set.
u32 FromColor(const color& c)
{
    const u8 ch[4] = {c.r, c.g, c.b, c.a};
    u32      v = 0, all = 0;
    for (int i = 0; i < 4; ++i)
    {
        const u32 s = DstShift[i] >= 0 ? (u32)ch[i] << DstShift[i] : (u32)ch[i] >> -DstShift[i];
        v |= s & (u32)DstMask[i];
        all |= (u32)DstMask[i];
    }
    return v | ~all;
}

// Row 0 has no usable layout and -1 marks a reset bitmap; both are refused before the number is
// used as a table index.
bool Valid(s32 f) { return f > 0 && f < x_bitmap::FMT_END; }
} // namespace

// Binds both ends for the accessors below; dst and src may be the same bitmap. Every function
// pointer is cleared first, so a side with an invalid format, or a layout with no matching reader
// or writer, makes the later call do nothing instead of using a former binding.
void x_bitmap::SetPixelFormat(x_bitmap& dst, const x_bitmap& src, s8 dstClut, s8 srcClut, s8 level)
{
    CR = CW = IR = IW = nullptr;
    CR_Data = CW_Data = IR_Data = IW_Data = nullptr;
    CR_T = CW_T = IR_T = IW_T = 0;
    DstBitmap                 = &dst;
    SrcBitmap                 = &src;

    if (Valid(dst.m_Format))
    {
        const s32* row = s_Format[(s32)dst.m_Format];
        // In a paletted destination the colour writer points at the palette and the index writer
        // at the pixels. Pixels there have to be set with SetPixelIndex, and SetPixelColor is for
        // direct formats.
        CW_Data        = row[FMT_COL_PALETTED] ? ClutBase(dst, dstClut) : LevelBase(dst, level);
        IW_Data        = LevelBase(dst, level);
        switch (row[FMT_COL_COLOR_BITS])
        {
        case 16:
            CW = CW_16;
            break;
        case 24:
            CW = CW_24;
            break;
        case 32:
            CW = CW_32;
            break;
        }
        if (row[FMT_COL_BPP] == 4)
            IW = IW_4;
        else if (row[FMT_COL_BPP] == 8)
            IW = IW_8;
        for (int i = 0; i < 4; ++i)
        {
            DstMask[i]  = row[FMT_COL_RMASK + i];
            DstShift[i] = row[FMT_COL_RSHIFT + i];
        }
    }

    if (Valid(src.m_Format))
    {
        const s32* row = s_Format[(s32)src.m_Format];
        if (row[FMT_COL_PALETTED])
        {
            CR_Data = ClutBase(src, srcClut);
            IR_Data = LevelBase(src, level);
        }
        else
        {
            CR_Data = LevelBase(src, level);
            IR_Data = nullptr;
        }
        switch (row[FMT_COL_COLOR_BITS])
        {
        case 8:
            CR = CR_8;
            break;
        case 16:
            CR = CR_16;
            break;
        case 24:
            CR = CR_24;
            break;
        case 32:
            CR = CR_32;
            break;
        }
        switch (row[FMT_COL_BPP])
        {
        case 4:
            IR = IR_4;
            break;
        case 8:
            IR = IR_8;
            break;
        case 16:
        case 24:
        case 32:
            IR = IR_Direct;
            break;
        }
        // These formats have 4 or 8 bits per pixel but no palette, so the choice made above from
        // the table must be overridden: IR_4 and IR_8 would read through IR_Data, which is null
        // for them.
        switch (src.m_Format)
        {
        case FMT_I4:
            IR = IR_Direct;
            CR = CR_I4;
            break;
        case FMT_I8:
            IR = IR_Direct;
            CR = CR_I8;
            break;
        case FMT_DXT1:
            IR = IR_Direct;
            CR = CR_DXT1;
            break;
        case FMT_DXT2:
        case FMT_DXT3:
            IR = IR_Direct;
            CR = CR_DXT3;
            break;
        case FMT_DXT4:
        case FMT_DXT5:
            IR = IR_Direct;
            CR = CR_DXT5;
            break;
        }
        CR_Pitch = src.GetLevelPitch(level);
        for (int i = 0; i < 4; ++i)
        {
            SrcMask[i]  = row[FMT_COL_RMASK + i];
            SrcShift[i] = row[FMT_COL_RSHIFT + i];
        }
    }
}

// Runs the index reader, then the palette reorder, then the colour reader. The level given here
// only selects the pitch; the base address was fixed by SetPixelFormat, so both must name the same
// level.
void x_bitmap::GetPixelColor(color& out, s32 x, s32 y, s32 level)
{
    // The block readers find their pixel by x and y and ignore the element number.
    CR_X = x;
    CR_Y = y;
    IR_T = x + y * SrcBitmap->GetLevelPitch(level);
    CR_C = 0;
    if (IR)
        IR();
    if (SrcBitmap->IsPaletted() && (SrcBitmap->m_Flags & XBMP_CLUT_SWIZZLED))
        CR_T = Remap(CR_T);
    if (CR)
        CR();
    ToColor(out);
}

// Skips the index reader and hands the entry number straight to the colour reader. That reads a
// palette entry only when the bound source is paletted; for a direct format it would read a pixel.
void x_bitmap::GetClutColor(color& out, s32 index)
{
    if (SrcBitmap->m_Flags & XBMP_CLUT_SWIZZLED)
        index = Remap(index);
    CR_T = index;
    CR_C = 0;
    if (CR)
        CR();
    ToColor(out);
}

void x_bitmap::SetPixelColor(s32 x, s32 y, const color& c, s32 level)
{
    CW_C = FromColor(c);
    CW_T = x + y * DstBitmap->GetLevelPitch(level);
    if (CW)
        CW();
}

void x_bitmap::SetClutColor(s32 index, const color& c)
{
    CW_C = FromColor(c);
    CW_T = (DstBitmap->m_Flags & XBMP_CLUT_SWIZZLED) ? Remap(index) : index;
    if (CW)
        CW();
}

// Gives the index as stored, before any palette reorder, which matches what GetClutColor and
// SetClutColor take. For a format without stored indices the result is just the pixel's element
// number.
s32 x_bitmap::GetPixelIndex(s32 x, s32 y, s32 level)
{
    IR_T = x + y * SrcBitmap->GetLevelPitch(level);
    IR_I = 0;
    if (IR)
        IR();
    return IR_I;
}

// Has no effect on formats of 16 or more bits per pixel, which have no index writer.
void x_bitmap::SetPixelIndex(s32 x, s32 y, s32 index, s32 level)
{
    IW_T = x + y * DstBitmap->GetLevelPitch(level);
    IW_I = index;
    if (IW)
        IW();
}

// ---------------------------------------------------------------------------
// Stored images

void x_bitmap::SetDataPtr(void* data)
{
    // The palette must follow the pixels without a gap, as it does in a stored image.
    m_pData = data;
    if (m_ClutSize > 0)
        m_pClut = (u8*)data + m_DataSize;
}

// Copies the header only. The pixels and palette are used in place behind the image's header, so
// that memory must outlive the bitmap. Nothing is checked here; the form that takes a byte count
// does that first.
s32 x_bitmap::Load(void* image)
{
    if (image != this)
        x_memcpy(this, image, sizeof(x_bitmap));
    // Pointer values stored in an image mean nothing in this run, so they are worked out again
    // from where the image lies now.
    m_pData = (u8*)image + sizeof(x_bitmap);
    if (m_ClutSize > 0)
        m_pClut = (u8*)m_pData + m_DataSize;
    m_Flags &= 0x1FC;
    return 1;
}

s32 x_bitmap::Load(void* image, s32 bytes)
{
    if (!CheckStoredImage(image, bytes))
    {
        Reset();
        return 0;
    }
    return Load(image);
}

namespace
{
// Bytes a w x h level with row pitch `pitch` needs for every reader and
// writer that addresses it (pixel reads, the VRAM upload of w x h, a mip
// build of pitch x h).
s64 LevelNeed(s32 fmt, s64 w, s64 h, s64 pitch)
{
    const s64 bpp = x_bitmap::s_Format[fmt][x_bitmap::FMT_COL_BPP];
    if (fmt >= x_bitmap::FMT_DXT1 && fmt <= x_bitmap::FMT_DXT5)
    {
        const s64 block  = fmt == x_bitmap::FMT_DXT1 ? 8 : 16;
        // The number of the last block touched, plus one. An 8 x 8 level at pitch 8 gives 1 + 1 *
        // 2 + 1 = 4 blocks.
        const s64 blocks = (w - 1) / 4 + ((h - 1) / 4) * (pitch / 4) + 1;
        return blocks * block;
    }
    // Takes the largest of three extents, since the users address the level differently. For w 5,
    // h 3 and pitch 8 they are 21, 15 and 24; 24 elements of 4 bits need 12 bytes.
    s64 elements = (h - 1) * pitch + w;
    elements     = elements > w * h ? elements : w * h;
    elements     = elements > pitch * h ? elements : pitch * h;
    return (elements * bpp + 7) / 8;
}

// Counts the entries that must exist once the reorder is applied. Sixteen reordered indices reach
// entry 23, because 8-15 move to 16-23, so the limit is 24; for 256 the exchange stays inside and
// the limit is 256.
s32 RemapLimit(s32 entries, bool swizzled)
{
    if (!swizzled)
        return entries;
    s32 most = 0;
    for (s32 i = 0; i < entries; i++)
    {
        const s32 k = i & 31;
        const s32 r = (k >= 8 && k < 16) ? i + 8 : (k >= 16 && k < 24) ? i - 8 : i;
        most        = r + 1 > most ? r + 1 : most;
    }
    return most;
}
} // namespace

// Answers 1 only when the header's sizes, level table and palette all fit within the given bytes.
// The tests run in order, and each relies on the earlier ones: the format must be in range before
// it indexes s_Format, and the table must fit before its entries are read.
s32 x_bitmap::CheckStoredImage(const void* image, s32 bytes)
{
    if (!image || bytes < (s32)sizeof(x_bitmap))
        return 0;
    // The header is examined in an aligned local copy, and the image itself is not changed.
    x_bitmap h;
    x_memcpy(&h, image, sizeof(x_bitmap));
    // Only a look at the header: the copy owns nothing.
    h.m_Flags &= (u16) ~(XBMP_OWNS_DATA | XBMP_OWNS_CLUT);
    const s32 fmt = h.m_Format;
    s32       ok  = fmt > FMT_NULL && fmt < FMT_END && h.m_DataSize >= 0 && h.m_ClutSize >= 0 && h.m_NMips >= 0 &&
             h.m_NMips <= 15 && h.m_Width > 0 && h.m_Height > 0 &&
             (s64)sizeof(x_bitmap) + h.m_DataSize + h.m_ClutSize <= bytes;
    if (ok)
    {
        const s32* row = s_Format[fmt];
        if (h.m_NMips == 0)
        {
            // Both the visible and the physical rectangle have to fit, since the readers use the
            // first and a mip build walks the second.
            ok = h.m_PhysWidth > 0 && h.m_PhysHeight > 0 &&
                 LevelNeed(fmt, h.m_Width, h.m_Height, h.m_PhysWidth) <= h.m_DataSize &&
                 LevelNeed(fmt, h.m_PhysWidth, h.m_PhysHeight, h.m_PhysWidth) <= h.m_DataSize;
        }
        else
        {
            const s32 levels = h.m_NMips + 1;
            ok               = levels * (s32)sizeof(x_bitmap_mip) <= h.m_DataSize;
            for (s32 l = 0; ok && l < levels; l++)
            {
                x_bitmap_mip e;
                x_memcpy(&e, (const u8*)image + sizeof(x_bitmap) + l * sizeof(x_bitmap_mip), sizeof(e));
                // Offsets count from the start of the data block. Comparing them unsigned turns a
                // negative value into a huge one, which fails.
                ok = e.width > 0 && e.height > 0 && e.offset <= (u32)h.m_DataSize &&
                     (s64)e.offset + LevelNeed(fmt, e.width, e.height, e.width) <= h.m_DataSize;
            }
        }
        if (ok && row[FMT_COL_PALETTED])
        {
            // Every index the pixels can hold must name an entry, in the order
            // the readers look it up.
            const s32 entryBytes = row[FMT_COL_COLOR_BITS] / 8;
            // A 4-bit image with a reordered 32-bit palette needs 24 entries, so 96 bytes and not
            // 64.
            const s32 entries    = RemapLimit(1 << row[FMT_COL_BPP], (h.m_Flags & XBMP_CLUT_SWIZZLED) != 0);
            ok = h.m_ClutSize >= entries * entryBytes && h.m_ClutSize >= (h.m_ClutCountMinus1 + 1) * entryBytes;
        }
    }
    return ok;
}

// Covers the whole pitch and physical height, not just the visible part. Compressed sizes round up
// to whole blocks: 10 x 10 at 8 bytes a block is 3 * 3 * 8 = 72 bytes. An invalid format gives 0.
s32 x_bitmap::GetLevelBytes(s32 level) const
{
    if (m_Format <= FMT_NULL || m_Format >= FMT_END)
        return 0;
    const s32 w = GetLevelPitch(level);
    const s32 h = m_NMips ? GetLevelHeight(level) : m_PhysHeight;
    if (m_Format >= FMT_DXT1 && m_Format <= FMT_DXT5)
        return ((w + 3) / 4) * ((h + 3) / 4) * (m_Format == FMT_DXT1 ? 8 : 16);
    return (w * h * GetBPP() + 7) / 8;
}

// ---------------------------------------------------------------------------
// Mip chains

const u32 x_bitmap::mipTints[8] = {0xFF000000, 0x22FF0000, 0xCC770000, 0x00999900,
                                   0xFFFF0000, 0x0000FF00, 0xFFFFFF00, 0x7700AA00};

namespace
{
// The alignment must be a power of two, because -a then works as the mask: 130 to 16 is 145 & -16
// = 144.
s32 AlignUp(s32 v, s32 a) { return (v + a - 1) & -a; }

// Box filters over ARGB colours: every destination pixel averages a block of
// (sw / dw) x (sh / dh) source pixels.
void Build32BitMipDataSimple(const color* src, s32 sw, s32 sh, color* dst, s32 dw, s32 dh)
{
    // The destination may not be larger than the source, or area becomes 0 and the division fails.
    // Source columns and rows left over by the integer division are ignored: 9 pixels into 4 use
    // blocks of 2 and skip the last one.
    const s32 bw = sw / dw, bh = sh / dh, area = bw * bh;
    for (s32 y = 0; y < dh; y++)
        for (s32 x = 0; x < dw; x++)
        {
            u32 sum[4] = {0, 0, 0, 0};
            for (s32 j = 0; j < bh; j++)
                for (s32 i = 0; i < bw; i++)
                {
                    const color& c = src[(y * bh + j) * sw + x * bw + i];
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            dst[y * dw + x].Set((u8)(sum[0] / area), (u8)(sum[1] / area), (u8)(sum[2] / area), (u8)(sum[3] / area));
        }
}

// Colour averages leave out the pixels that do not show: graded alpha keeps
// its average, on/off alpha stays on or off by the majority.
void Build32BitMipData(const color* src, s32 sw, s32 sh, color* dst, s32 dw, s32 dh)
{
    // Works on blocks as the simple filter does, but sums visible and fully transparent pixels
    // apart. In a 2 x 2 block with alphas 255, 255, 255, 0 the average 191 gives an opaque pixel
    // coloured by the three visible ones. Two against two averages 127, so a tie becomes
    // transparent.
    const s32 bw = sw / dw, bh = sh / dh, area = bw * bh;
    for (s32 y = 0; y < dh; y++)
        for (s32 x = 0; x < dw; x++)
        {
            u32  alpha = 0, seen[3] = {0, 0, 0}, clear[3] = {0, 0, 0}, nSeen = 0, nClear = 0;
            bool graded = false;
            for (s32 j = 0; j < bh; j++)
                for (s32 i = 0; i < bw; i++)
                {
                    const color& c = src[(y * bh + j) * sw + x * bw + i];
                    alpha += c.a;
                    graded = graded || (c.a >= 1 && c.a <= 254);
                    u32* s = c.a > 0 ? seen : clear;
                    s[0] += c.r;
                    s[1] += c.g;
                    s[2] += c.b;
                    (c.a > 0 ? nSeen : nClear)++;
                }
            color& d = dst[y * dw + x];
            if (!graded && alpha / area < 128)
            {
                const u32 n = nClear ? nClear : 1;
                d.Set((u8)(clear[0] / n), (u8)(clear[1] / n), (u8)(clear[2] / n), 0);
                continue;
            }
            const u32 n = nSeen ? nSeen : 1;
            d.Set((u8)(seen[0] / n), (u8)(seen[1] / n), (u8)(seen[2] / n), graded ? (u8)(alpha / area) : 255);
        }
}
} // namespace

// Replaces the pixel block with one that holds a level table, a copy of level 0 and the filtered
// levels. On early returns and failed allocations the bitmap is left as it was.
void x_bitmap::BuildMips(s32 maxLevels, s32 align32, s32 tint, const u32* tintTable, s32 simpleFilter)
{
    if (m_Width < 9 || m_Height < 9)
        return;
    // A chain is built once, from plain pixels, in a format that can be written.
    if (m_NMips != 0 || !m_pData || m_Format <= FMT_NULL || m_Format >= FMT_END || m_PhysWidth < 9 || m_PhysHeight < 9)
        return;
    const s32* row      = s_Format[(s32)m_Format];
    const bool paletted = row[FMT_COL_PALETTED] != 0;
    const s32  bpp      = row[FMT_COL_BPP];
    if (paletted
            ? (bpp != 4 && bpp != 8) || !m_pClut
            : (m_Format >= FMT_DXT1 && m_Format <= FMT_DXT5) ||
                  (row[FMT_COL_COLOR_BITS] != 16 && row[FMT_COL_COLOR_BITS] != 24 && row[FMT_COL_COLOR_BITS] != 32))
        return;

    const s32 align = align32 ? 32 : 16;
    s32       w[16], h[16], offset[16], levels = 1;
    w[0] = m_PhysWidth;
    h[0] = m_PhysHeight;
    // Halves until the level limit is reached or a side is 8 or less. 64 x 32 with a limit of 5
    // gives 64 x 32, 32 x 16 and 16 x 8, so three levels and an m_NMips of 2.
    while (levels - 1 < maxLevels && levels < 16 && w[levels - 1] > 8 && h[levels - 1] > 8)
    {
        w[levels] = w[levels - 1] / 2;
        h[levels] = h[levels - 1] / 2;
        levels++;
    }
    if (levels == 1)
        return;
    // The table comes first, then the levels, each starting at a multiple of align from the start
    // of the block.
    s32 total = AlignUp(levels * (s32)sizeof(x_bitmap_mip), align);
    for (s32 l = 0; l < levels; l++)
    {
        offset[l] = total;
        total += AlignUp((w[l] * h[l] * bpp + 7) / 8, align);
    }

    u8*    buf = (u8*)x_fn_malloc(total, __FILE__, __LINE__);
    color* top = (color*)x_fn_malloc(w[0] * h[0] * (s32)sizeof(color), __FILE__, __LINE__);
    // Sized for level 1, the largest filtered level, and reused for the smaller ones.
    color* lvl = (color*)x_fn_malloc((w[1] * h[1]) * (s32)sizeof(color), __FILE__, __LINE__);
    color  clut[256];
    s32    clutCount = 0;
    if (!buf || !top || !lvl)
    {
        x_free(buf);
        x_free(top);
        x_free(lvl);
        return;
    }
    x_memset(buf, 0, total);

    // Decoding has to finish while m_pData still points at the plain pixels and m_NMips is 0;
    // afterwards the level functions look for a table.
    SetPixelFormat(*this, *this, 0, 0, 0);
    if (paletted)
    {
        clutCount = m_ClutCountMinus1 + 1;
        clutCount = clutCount < (1 << bpp) ? clutCount : (1 << bpp);
        for (s32 i = 0; i < clutCount; i++)
            GetClutColor(clut[i], i);
    }
    for (s32 y = 0; y < h[0]; y++)
        for (s32 x = 0; x < w[0]; x++)
            GetPixelColor(top[y * w[0] + x], x, y, 0);

    const s32 level0 = (w[0] * h[0] * bpp + 7) / 8;
    // Level 0 is copied in its stored form, so it loses nothing by conversion. If the old block is
    // shorter than the physical size needs, the rest stays zero from the clearing above.
    x_memcpy(buf + offset[0], m_pData, level0 < m_DataSize ? level0 : m_DataSize);
    for (s32 l = 0; l < levels; l++)
    {
        const x_bitmap_mip e = {(u32)offset[l], (s16)w[l], (s16)h[l]};
        x_memcpy(buf + l * sizeof(x_bitmap_mip), &e, sizeof(e));
    }

    // The new block and level count go in before the loop, because SetPixelFormat and the pitch
    // lookups find each level through the new table.
    void* old  = m_pData;
    m_pData    = buf;
    m_NMips    = (s8)(levels - 1);
    m_DataSize = total;
    // Each level is filtered from the full-size colours and not from the level above, so rounding
    // does not build up down the chain.
    for (s32 l = 1; l < levels; l++)
    {
        if (simpleFilter)
            Build32BitMipDataSimple(top, w[0], h[0], lvl, w[l], h[l]);
        else
            Build32BitMipData(top, w[0], h[0], lvl, w[l], h[l]);
        // The built-in table has eight entries, so deeper levels keep their colours. Red, green
        // and blue sit in the top three bytes and the lowest byte is not used: red 100 with a tint
        // of 255 becomes 177.
        if (tint && l < 8)
        {
            // Debugging aid: each level half-way towards its own colour.
            const u32 t = (tintTable ? tintTable : mipTints)[l];
            for (s32 i = 0; i < w[l] * h[l]; i++)
            {
                color& c = lvl[i];
                c.Set((u8)((c.r + (t >> 24)) / 2), (u8)((c.g + ((t >> 16) & 255)) / 2),
                      (u8)((c.b + ((t >> 8) & 255)) / 2), c.a);
            }
        }
        // The writers hold the base address of a single level, so they are bound again for each
        // one.
        SetPixelFormat(*this, *this, 0, 0, (s8)l);
        for (s32 y = 0; y < h[l]; y++)
            for (s32 x = 0; x < w[l]; x++)
            {
                const color& c = lvl[y * w[l] + x];
                if (paletted)
                    SetPixelIndex(x, y, FindBestColorInClut(c, clut, nullptr, clutCount), l);
                else
                    SetPixelColor(x, y, c, l);
            }
    }
    // Freed last and only when owned; a borrowed block stays with its owner.
    if (m_Flags & XBMP_OWNS_DATA)
        x_free(old);
    x_free(top);
    x_free(lvl);
}

s32 x_bitmap::FindBestColorInClut(const color& c, const color* clut, const vector3*, s32 count)
{
    // A fully transparent colour takes the first fully transparent entry whatever its RGB. If
    // there is none, the nearest-colour search below decides.
    if (c.a == 0)
        for (s32 i = 0; i < count; i++)
            if (clut[i].a == 0)
                return i;
    // When the palette has only alphas 0 and 255, transparent entries are barred from the search,
    // so a visible colour cannot turn into a hole because its RGB happens to match.
    bool twoLevel = true;
    for (s32 i = 0; i < count; i++)
        if (clut[i].a > 0 && clut[i].a < 255)
            twoLevel = false;
    // The start value lies above the largest possible distance, 4 * 255 * 255 = 260100, so the
    // first entry considered is accepted. With no entry to consider the result is 0.
    s32 best = 0x4000000, bestIndex = 0;
    for (s32 i = 0; i < count; i++)
    {
        if (twoLevel && clut[i].a == 0)
            continue;
        const s32 dr = c.r - clut[i].r, dg = c.g - clut[i].g, db = c.b - clut[i].b, da = c.a - clut[i].a;
        const s32 d = dr * dr + dg * dg + db * db + da * da;
        // Of equally near entries the later one wins. A distance below 5, such as a difference of
        // 1 in all four channels, ends the search at once.
        if (d <= best)
        {
            best      = d;
            bestIndex = i;
            if (d < 5)
                return i;
        }
    }
    return bestIndex;
}

// Hue comes out in radians from 0 up to a full turn, and value keeps the scale of the input. Black
// and greys have no hue and return 0 early, which also avoids dividing by a zero range.
void x_bitmap::RGBToHSV(f32 r, f32 g, f32 b, f32& hue, f32& saturation, f32& value)
{
    const f32 mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const f32 mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    value        = mx;
    saturation   = mx != 0.0f ? (mx - mn) / mx : 0.0f;
    if (saturation == 0.0f)
    {
        hue = 0.0f;
        return;
    }
    const f32 d = mx - mn;
    // The largest channel picks a base of 0, 2 or 4 sixths of a turn, and the other two move it by
    // up to one sixth either way. For (1, 0, 0.5) that is -0.5, or -0.524 radians, which the last
    // step wraps to 5.760.
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = 2.0f + (b - r) / d;
    else
        hue = 4.0f + (r - g) / d;
    hue *= 1.0471976f;
    if (hue < 0.0f)
        hue += 6.2831855f;
}
