/*
 * Decodes PNG and TGA pictures to plain pixels, turns pixels into the stored x_bitmap form and
 * reads that form back through the engine. A build starts in IMG_BuildStored, which checks the
 * options, scales alpha for the GS formats and hands over to BuildStoredImage. That takes one of
 * three routes: DXT blocks encoded here, grey levels packed here, or the engine's own pixel and
 * palette writers; all three end in Store, which lays header, data and palette in one buffer. The
 * engine's pixel calls name no bitmap: they work on the one last given to SetPixelFormat, so that
 * call has to come before each run of them.
 */
#include "lib/ImageWriter.h"

#include "base/x_memory.h"
#include "lib/ToolsCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace
{
// Indexed by the FMT_ value, so the order has to follow the enum exactly. A list that is too short
// would still compile and leave null pointers at its end, which the name search would then compare
// against.
const char* const s_Names[x_bitmap::FMT_END] = {
    "NULL",         "P4_RGB_565",   "P4_RGB_888",   "P4_URGB_8888", "P4_RGBU_8888", "P4_ARGB_8888", "P4_RGBA_8888",
    "P4_ABGR_8888", "P4_UBGR_8888", "P4_RGBA_5551", "P4_ARGB_1555", "P4_RGBU_5551", "P4_URGB_1555", "P4_ABGR_1555",
    "P4_UBGR_1555", "P8_RGB_565",   "P8_RGB_888",   "P8_URGB_8888", "P8_RGBU_8888", "P8_ARGB_8888", "P8_RGBA_8888",
    "P8_ABGR_8888", "P8_UBGR_8888", "P8_RGBA_5551", "P8_ARGB_1555", "P8_RGBU_5551", "P8_URGB_1555", "P8_ABGR_1555",
    "P8_UBGR_1555", "16_RGB_565",   "16_ARGB_4444", "16_RGBA_4444", "16_ARGB_1555", "16_RGBA_5551", "16_URGB_1555",
    "16_RGBU_5551", "16_ABGR_1555", "16_UBGR_1555", "24_RGB_888",   "24_ARGB_8565", "32_RGBU_8888", "32_URGB_8888",
    "32_ARGB_8888", "32_RGBA_8888", "32_ABGR_8888", "32_BGRA_8888", "I4",           "I8",           "DXT1",
    "DXT2",         "DXT3",         "DXT4",         "DXT5",         "16_RG_88",     "32_UURG_8888",
};

const s32* Row(int f) { return x_bitmap::s_Format[f]; }
// Relies on the DXT values standing next to each other in the enum.
bool       IsDxt(int f) { return f >= x_bitmap::FMT_DXT1 && f <= x_bitmap::FMT_DXT5; }
// Works because 16 is a power of two: 16 stays 16, and 17 becomes 32 & ~15 = 32.
int        RoundUp16(int v) { return (v + 15) & ~15; }

// A bitmap over a buffer it owns, so that the engine's writers can fill it.
struct Owned
{
    x_bitmap b;
    // The buffers come from the engine's allocator because the bitmap takes them over; this struct
    // has no destructor of its own. With clutBytes 0 the palette pointer stays null and the bitmap
    // is told it owns none.
    Owned(int fmt, int w, int h, int dataBytes, int clutBytes, int clutCount)
    {
        void* data = x_fn_malloc(dataBytes, __FILE__, __LINE__);
        // The zero fill is needed: the 4-bit grey route ORs nibbles into these bytes, and the
        // padding between DXT levels is not written later.
        std::memset(data, 0, dataBytes);
        void* clut = nullptr;
        if (clutBytes)
        {
            clut = x_fn_malloc(clutBytes, __FILE__, __LINE__);
            std::memset(clut, 0, clutBytes);
        }
        b.SetupBitmap(fmt, w, h, w, h, 1, dataBytes, data, clut != nullptr, clutBytes, clut, clutCount, 0);
    }
};

// Pixels of a w x h image at 4 x 4 block (bx, by), edges repeated.
void Block(const ImagePixels& img, int bx, int by, unsigned char rgba[64])
{
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
        {
            // Clamping to the last column and row fills blocks that hang over the edge. In a
            // picture 6 pixels wide, block 1 covers columns 4 to 7 and reads 4, 5, 5, 5.
            const int      sx = std::min(bx * 4 + x, img.width - 1), sy = std::min(by * 4 + y, img.height - 1);
            const color&   c = img.pixels[sy * img.width + sx];
            unsigned char* p = rgba + 4 * (y * 4 + x);
            p[0]             = c.r;
            p[1]             = c.g;
            p[2]             = c.b;
            p[3]             = c.a;
        }
}

// Cuts the low bits off instead of rounding, so 255, 255, 255 gives 0xFFFF and 8, 4, 8 gives
// 0x0821.
u16 To565(int r, int g, int b) { return (u16)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

// DXT1 with see-through pixels: a three-colour block (c0 <= c1), index 3 clear.
void EncodeDxt1Clear(unsigned char* out, const unsigned char rgba[64])
{
    // The range starts inside out, so the first opaque pixel sets both ends. Pixels with alpha
    // below 128 are left out, since they take index 3 and their colour would stretch the range for
    // nothing.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; i++)
        if (rgba[4 * i + 3] >= 128)
            for (int ch = 0; ch < 3; ch++)
            {
                lo[ch] = std::min(lo[ch], (int)rgba[4 * i + ch]);
                hi[ch] = std::max(hi[ch], (int)rgba[4 * i + ch]);
            }
    // With no opaque pixel the range is still inside out. Both ends become black, and equal ends
    // still select the three-colour mode, so the block comes out fully clear.
    if (lo[0] > hi[0])
        lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    u16 c0 = To565(lo[0], lo[1], lo[2]), c1 = To565(hi[0], hi[1], hi[2]);
    if (c0 > c1)
        std::swap(c0, c1);
    // Widens a 565 channel by shifting alone, so a full red of 31 becomes 248 and not 255. The
    // result serves to choose the nearest index below and is not stored.
    auto expand = [](u16 c, int ch) {
        return ch == 0 ? (c >> 8) & 0xF8 : ch == 1 ? ((c >> 5) & 63) * 4 : (c & 31) * 8;
    };
    int pal[3][3];
    for (int ch = 0; ch < 3; ch++)
    {
        pal[0][ch] = expand(c0, ch);
        pal[1][ch] = expand(c1, ch);
        // In three-colour mode index 2 is the midpoint of the ends: 0 and 248 give 124.
        pal[2][ch] = (int)((pal[0][ch] + pal[1][ch]) * 0.5f);
    }
    // Both end colours go out low byte first, ahead of the four index bytes.
    out[0] = (u8)c0;
    out[1] = (u8)(c0 >> 8);
    out[2] = (u8)c1;
    out[3] = (u8)(c1 >> 8);
    for (int y = 0; y < 4; y++)
    {
        // One byte holds a row, leftmost pixel in the lowest two bits: indices 0, 1, 2, 3 pack to
        // 0xE4.
        u8 bits = 0;
        for (int x = 0; x < 4; x++)
        {
            const unsigned char* p   = rgba + 4 * (y * 4 + x);
            int                  sel = 3;
            if (p[3] >= 128)
            {
                // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so an opaque
                // pixel gets one of the indices 0 to 2. On a tie the lower index stays.
                int best = 1 << 30;
                for (int k = 0; k < 3; k++)
                {
                    int d = 0;
                    for (int ch = 0; ch < 3; ch++)
                        d += (p[ch] - pal[k][ch]) * (p[ch] - pal[k][ch]);
                    if (d < best)
                    {
                        best = d;
                        sel  = k;
                    }
                }
            }
            bits |= (u8)(sel << (2 * x));
        }
        out[4 + y] = bits;
    }
}

// One level in a DXT format.
void EncodeDxt(int fmt, const ImagePixels& img, unsigned char* out)
{
    // Block counts round up, so a 5 x 5 level takes 2 x 2 blocks. Blocks are written row by row,
    // and OUT must have room for DxtLevelBytes of the level.
    const int bw = (img.width + 3) / 4, bh = (img.height + 3) / 4;
    for (int by = 0; by < bh; by++)
        for (int bx = 0; bx < bw; bx++)
        {
            unsigned char rgba[64];
            Block(img, bx, by, rgba);
            if (fmt == x_bitmap::FMT_DXT1)
            {
                // A single pixel with alpha below 128 moves the whole block to the three-colour
                // encoder; blocks without one keep the finer four-colour mode.
                bool clear = false;
                for (int i = 0; i < 16; i++)
                    clear = clear || rgba[4 * i + 3] < 128;
                if (clear)
                    EncodeDxt1Clear(out, rgba);
                else
                    stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
                out += 8;
                continue;
            }
            // With its alpha argument set, stb writes all 16 bytes: 8 of interpolated alpha, then
            // the 8 colour bytes that the code further down looks at.
            if (fmt == x_bitmap::FMT_DXT4 || fmt == x_bitmap::FMT_DXT5)
                stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
            else
            {
                // Explicit 4-bit alpha, then the colour block.
                for (int y = 0; y < 4; y++)
                {
                    // Keeps the top four bits of each alpha, leftmost pixel in the lowest nibble:
                    // 255, 0, 128, 16 become 0x180F, stored as 0F 18.
                    u16 row = 0;
                    for (int x = 0; x < 4; x++)
                        row |= (u16)((rgba[4 * (y * 4 + x) + 3] >> 4) << (4 * x));
                    out[2 * y]     = (u8)row;
                    out[2 * y + 1] = (u8)(row >> 8);
                }
                stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
            }
            // The colour part always reads with four colours here.
            unsigned char* c  = out + 8;
            // A reader that chose the mode by comparing the ends, as DXT1 does, would take c0 < c1
            // for three colours. Exchanging the ends and remapping the indices gives the same
            // picture with c0 above c1.
            const u16      c0 = (u16)(c[0] | c[1] << 8), c1 = (u16)(c[2] | c[3] << 8);
            if (c0 < c1)
            {
                std::swap(c[0], c[2]);
                std::swap(c[1], c[3]);
                for (int y = 0; y < 4; y++)
                {
                    // The remap turns a row of indices 0, 1, 2, 3 (0xE4) into 1, 0, 3, 2 (0xB1).
                    u8 bits = c[4 + y], flipped = 0;
                    for (int x = 0; x < 4; x++)
                    {
                        // With the ends exchanged 0 and 1 swap, and so do 2 and 3.
                        flipped |= (u8)((((bits >> (2 * x)) & 3) ^ 1) << (2 * x));
                    }
                    c[4 + y] = flipped;
                }
            }
            out += 16;
        }
}

int DxtLevelBytes(int fmt, int w, int h)
{
    // Has to agree with what EncodeDxt writes. A 5 x 5 level takes 4 blocks: 32 bytes in DXT1, 64
    // in the other formats.
    return ((w + 3) / 4) * ((h + 3) / 4) * (fmt == x_bitmap::FMT_DXT1 ? 8 : 16);
}

// The levels of SRC as the engine's mip builder makes them (from a 32-bit
// copy), for formats it cannot write itself.
std::vector<ImagePixels> MipLevels(const ImagePixels& src, int mips)
{
    // The order of steps matters: level 0 is filled first, then BuildMips derives the smaller
    // levels from it, then each level is read back.
    Owned t(x_bitmap::FMT_32_ARGB_8888, src.width, src.height, src.width * src.height * 4, 0, 0);
    x_bitmap::SetPixelFormat(t.b, t.b, 0, 0, 0);
    for (int y = 0; y < src.height; y++)
        for (int x = 0; x < src.width; x++)
            x_bitmap::SetPixelColor(x, y, src.pixels[y * src.width + x], 0);
    if (mips > 0)
        t.b.BuildMips(mips);
    // Sized by what the builder made, which may be fewer levels than asked for; the extra one is
    // the full-size level.
    std::vector<ImagePixels> levels(t.b.m_NMips + 1);
    for (int l = 0; l <= t.b.m_NMips; l++)
    {
        ImagePixels& p = levels[l];
        p.width        = t.b.GetLevelWidth(l);
        p.height       = t.b.GetLevelHeight(l);
        p.pixels.resize(p.width * p.height);
        // Selects the level that the GetPixelColor calls below read from, so it has to be repeated
        // for each one.
        x_bitmap::SetPixelFormat(t.b, t.b, 0, 0, (s8)l);
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++)
                x_bitmap::GetPixelColor(p.pixels[y * p.width + x], x, y, l);
    }
    return levels;
}

void Store(const x_bitmap& b, std::vector<unsigned char>& out)
{
    x_bitmap h;
    // The fields are copied one by one so that b's buffer pointers stay out of the file. The
    // ownership flags are masked off because the stored pixels and palette belong to whatever
    // buffer the file is loaded into.
    h.m_DataSize        = b.m_DataSize;
    h.m_ClutSize        = b.m_ClutSize;
    h.m_Width           = b.m_Width;
    h.m_Height          = b.m_Height;
    h.m_PhysWidth       = b.m_PhysWidth;
    h.m_PhysHeight      = b.m_PhysHeight;
    h.m_Flags           = (u16)(b.m_Flags & ~(XBMP_OWNS_DATA | XBMP_OWNS_CLUT));
    h.m_ClutCountMinus1 = b.m_pClut ? b.m_ClutCountMinus1 : 0;
    h.m_Format          = b.m_Format;
    h.m_SetUp           = 1;
    h.m_NMips           = b.m_NMips;
    // The palette has no offset of its own: it starts right after m_DataSize bytes of pixels, so
    // that field must match the block copied below. The header is the in-memory struct, byte for
    // byte, which ties the format to the layout of x_bitmap.
    out.resize(sizeof(x_bitmap) + b.m_DataSize + b.m_ClutSize);
    std::memcpy(out.data(), (const void*)&h, sizeof(x_bitmap));
    h.Reset();
    std::memcpy(out.data() + sizeof(x_bitmap), b.m_pData, b.m_DataSize);
    if (b.m_ClutSize)
        std::memcpy(out.data() + sizeof(x_bitmap) + b.m_DataSize, b.m_pClut, b.m_ClutSize);
}

bool BuildStoredImage(const ImagePixels& src, const ImageOptions& opt, std::vector<unsigned char>& out,
                      std::string& error);
} // namespace

int IMG_FormatByName(const std::string& name)
{
    std::string n = name;
    // The cast to unsigned char is required, since std::toupper is undefined for negative values
    // and plain char may be signed.
    for (char& c : n)
        c = (char)std::toupper((unsigned char)c);
    // Done after upper-casing, so "fmt_dxt1" loses its prefix too.
    if (n.rfind("FMT_", 0) == 0)
        n = n.substr(4);
    // Starts at 1 so that "NULL" counts as unknown.
    for (int f = 1; f < x_bitmap::FMT_END; f++)
        if (n == s_Names[f])
            return f;
    return -1;
}

// The range check matters to IMG_Describe, which passes on the format number of a header as it
// finds it.
const char* IMG_FormatName(int f) { return f >= 0 && f < x_bitmap::FMT_END ? s_Names[f] : "?"; }

bool IMG_AlphaOnGsScale(int f)
{
    return f == x_bitmap::FMT_32_ABGR_8888 || f == x_bitmap::FMT_P8_ABGR_8888 || f == x_bitmap::FMT_P4_ABGR_8888;
}

// Adding 127 before dividing rounds to the nearest: 255 gives 128 and 128 gives 64. The lowest
// non-zero alpha, 1, stays 1, so a faint pixel does not vanish.
u8 IMG_AlphaToGs(u8 a) { return u8((a * 128 + 127) / 255); }

// Values above 128 are clamped to opaque, as they would pass 255. Going back, 64 gives (16320 +
// 64) / 128 = 128.
u8 IMG_AlphaFromGs(u8 a) { return a >= 128 ? 255 : u8((a * 255 + 64) / 128); }

namespace
{
// The fewest bytes a whole PNG or TGA file of W x H pixels can take. The
// decoder reads past the end of a file cut short as zeros, so without this a
// few bytes would decode to a large blank picture.
size_t PictureLeastBytes(const std::vector<unsigned char>& b, int w, int h)
{
    // Widened before multiplying, so a large claimed size cannot overflow an int.
    const size_t pixels = (size_t)w * (size_t)h;
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG", 4) == 0)
    {
        // One bit a pixel and a filter byte a row, at deflate's best ratio
        // (258-byte copies of about two bits each).
        const size_t raw = (size_t)h * (1 + ((size_t)w + 7) / 8);
        // Eight bytes of signature plus the best case of the data: 258 bytes for two bits is 1032
        // to 1. A 4096 x 4096 picture has 4096 * 513 raw bytes and so needs at least 8 + 2036 =
        // 2044.
        return 8 + raw / 1032;
    }
    // 18 bytes is the fixed TGA header. Returning it here makes the caller refuse the file and
    // keeps the reads up to b[16] inside the buffer.
    if (b.size() < 18)
        return 18;
    // These are TGA header fields: b[0] is the length of the id text, b[1] tells of a colour map,
    // b[2] is the image type (8 and up are run-length coded), b[5] to b[7] give the map's length
    // and entry bits, b[16] the bits of a pixel. A map of 256 entries of 24 bits adds 768 bytes.
    const size_t idBytes      = b[0];
    const bool   mapped       = b[1] == 1;
    const bool   runs         = b[2] >= 8;
    const size_t paletteBytes = mapped ? (size_t)(b[5] | b[6] << 8) * (((size_t)b[7] + 7) / 8) : 0;
    const size_t pixelBytes   = ((size_t)b[16] + 7) / 8;
    // A run packet is a count byte and one pixel for up to 128 pixels.
    const size_t data = runs ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    return 18 + idBytes + paletteBytes + data;
}
} // namespace

bool IMG_DecodePicture(const std::vector<unsigned char>& bytes, const std::string& name, ImagePixels& out,
                       std::string& error)
{
    // Sizes are checked before decoding: a short file that claims a huge
    // picture would otherwise decode to that many blank pixels.
    int w = 0, h = 0, n = 0;
    // stb takes the length as an int, so the size test has to come first; the || keeps the cast
    // from running on a longer buffer. This call reads the header and allocates no picture.
    if (bytes.size() > (size_t)INT32_MAX || !stbi_info_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &n))
    {
        error = "cannot read " + name + ": " + (bytes.size() > (size_t)INT32_MAX ? "too large" : stbi_failure_reason());
        return false;
    }
    if (w > IMG_MAX_SIDE || h > IMG_MAX_SIDE)
    {
        error = "cannot read " + name + ": " + std::to_string(w) + " x " + std::to_string(h) + " is larger than " +
                std::to_string(IMG_MAX_SIDE) + " on a side";
        return false;
    }
    if (bytes.size() < PictureLeastBytes(bytes, w, h))
    {
        error = "cannot read " + name + ": " + std::to_string(bytes.size()) + " bytes are too few for a " +
                std::to_string(w) + " x " + std::to_string(h) + " picture (cut short?)";
        return false;
    }
    // The last argument asks for four channels whatever the file holds, so the copy below can step
    // by 4. Pictures without alpha come back opaque.
    unsigned char* p = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &n, 4);
    if (!p)
    {
        error = "cannot read " + name + ": " + stbi_failure_reason();
        return false;
    }
    out.width  = w;
    out.height = h;
    out.pixels.resize((size_t)w * h);
    for (size_t i = 0; i < out.pixels.size(); i++)
        out.pixels[i].Set(p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]);
    stbi_image_free(p);
    return true;
}

bool IMG_ReadPicture(const std::string& path, ImagePixels& out, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(path, bytes))
    {
        error = "cannot read " + path;
        return false;
    }
    return IMG_DecodePicture(bytes, path, out, error);
}

bool IMG_WritePng(const std::string& path, const ImagePixels& image)
{
    // Hands the colours over as raw bytes, so color has to be exactly four bytes in the order red,
    // green, blue, alpha.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

std::vector<color> IMG_Quantise(const std::vector<color>& pixels, int count)
{
    // Colours are counted by their packed value, so two that differ in alpha alone are distinct.
    // The map is sorted, which makes the palette independent of where the pixels lie.
    std::map<u32, u32> seen;
    for (const color& c : pixels)
        seen[c.GetU32()]++;
    std::vector<color> pal;
    // Few enough colours are returned exactly, in order of packed value. The result may be shorter
    // than COUNT, and is empty for no pixels.
    if ((int)seen.size() <= count)
    {
        for (auto& e : seen)
        {
            color c;
            c.SetU32(e.first);
            pal.push_back(c);
        }
        return pal;
    }
    // Median cut over the distinct colours, weighted by how often they occur.
    struct Entry
    {
        u8  ch[4];
        u32 n;
    };
    std::vector<Entry> all;
    for (auto& e : seen)
        all.push_back({{(u8)e.first, (u8)(e.first >> 8), (u8)(e.first >> 16), (u8)(e.first >> 24)}, e.second});
    struct Box
    {
        // A half-open stretch of all. The boxes split the whole list between them without overlap,
        // and none is empty.
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, all.size()}};
    auto             range = [&](const Box& b, int& axis)
    {
        // Returns the widest spread of a single channel in the box and stores that channel in
        // axis. Starting at -1 lets channel 0 set axis even when the spread is zero; ties stay
        // with the lower channel.
        int best = -1;
        for (int ch = 0; ch < 4; ch++)
        {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; i++)
            {
                lo = std::min(lo, (int)all[i].ch[ch]);
                hi = std::max(hi, (int)all[i].ch[ch]);
            }
            if (hi - lo > best)
            {
                best = hi - lo;
                axis = ch;
            }
        }
        return best;
    };
    while ((int)boxes.size() < count)
    {
        // Each round splits the box with the widest spread, however few pixels it stands for.
        // Boxes of one colour score 0 and are passed over.
        int    bestRange = 0, bestAxis = 0;
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); i++)
        {
            int axis = 0, r = boxes[i].end - boxes[i].begin > 1 ? range(boxes[i], axis) : 0;
            if (r > bestRange)
            {
                bestRange = r;
                bestAxis  = axis;
                pick      = i;
            }
        }
        if (pick == boxes.size())
            break;
        Box b = boxes[pick];
        // Sorts just this box's own stretch, so the bounds held by the other boxes stay valid.
        std::sort(all.begin() + b.begin, all.begin() + b.end,
                  [&](const Entry& x, const Entry& y) { return x.ch[bestAxis] < y.ch[bestAxis]; });
        // Finds the weighted middle. Counts 6, 1, 1 cut after the first colour, since 6 * 2
        // already passes the total of 8; counts 1, 1, 6 cut before the third.
        u64 total = 0, half = 0;
        for (size_t i = b.begin; i < b.end; i++)
            total += all[i].n;
        size_t mid = b.begin;
        while (mid < b.end - 1 && (half += all[mid].n) * 2 < total)
            mid++;
        mid         = std::max(mid + 1, b.begin + 1);
        // Together with the line above this leaves at least one colour on both sides; an empty box
        // would divide by zero when averaged.
        mid         = std::min(mid, b.end - 1);
        boxes[pick] = {b.begin, mid};
        boxes.push_back({mid, b.end});
    }
    for (const Box& b : boxes)
    {
        // The palette entry is the mean of the box weighted by pixel count, rounded down.
        u64 sum[4] = {0, 0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; i++)
        {
            for (int ch = 0; ch < 4; ch++)
                sum[ch] += (u64)all[i].ch[ch] * all[i].n;
            n += all[i].n;
        }
        pal.push_back(color((u8)(sum[0] / n), (u8)(sum[1] / n), (u8)(sum[2] / n), (u8)(sum[3] / n)));
    }
    return pal;
}

bool IMG_BuildStored(const ImagePixels& src, const ImageOptions& opt, std::vector<unsigned char>& out,
                     std::string& error)
{
    const int f = opt.format;
    // Has to come before Row, which indexes the format table without a check.
    if (f <= x_bitmap::FMT_NULL || f >= x_bitmap::FMT_END)
    {
        error = "unknown format";
        return false;
    }
    if (src.width <= 0 || src.height <= 0 || src.width > 4096 || src.height > 4096)
    {
        error = "picture must be 1 to 4096 pixels across and down";
        return false;
    }
    const s32* row      = Row(f);
    const int  bpp      = row[x_bitmap::FMT_COL_BPP];
    const bool paletted = row[x_bitmap::FMT_COL_PALETTED] != 0;
    if (opt.swizzleClut && !(paletted && bpp == 8))
    {
        error = "--swizzle-clut needs an 8-bit indexed format";
        return false;
    }
    if (opt.mips < 0 || opt.mips > IMG_MAX_MIPS)
    {
        error = "mip levels must be 0 to " + std::to_string(IMG_MAX_MIPS);
        return false;
    }
    // Levels halve while both sides are above 8 pixels.
    if (opt.mips > 0 && (src.width < 9 || src.height < 9))
    {
        error = "a " + std::to_string(src.width) + "x" + std::to_string(src.height) +
                " picture has no mip levels: each side must be at least 9 pixels";
        return false;
    }
    if (IMG_AlphaOnGsScale(f))
    {
        // Scaled on a copy, and before anything is built, so that palette choice and mip levels
        // work with the alpha values that get stored.
        ImagePixels scaled = src;
        for (color& c : scaled.pixels)
            c.a = IMG_AlphaToGs(c.a);
        return BuildStoredImage(scaled, opt, out, error);
    }
    return BuildStoredImage(src, opt, out, error);
}

namespace
{
bool BuildStoredImage(const ImagePixels& src, const ImageOptions& opt, std::vector<unsigned char>& out,
                      std::string& error)
{
    const int  f        = opt.format;
    const s32* row      = Row(f);
    const int  bpp      = row[x_bitmap::FMT_COL_BPP];
    const bool paletted = row[x_bitmap::FMT_COL_PALETTED] != 0;
    const int  w = src.width, h = src.height;

    if (IsDxt(f))
    {
        std::vector<ImagePixels> levels = MipLevels(src, opt.mips);
        const int                n      = (int)levels.size();
        // With more than one level the data open with a table of 8 bytes a level, padded to 16.
        // Three DXT1 levels of 64, 32 and 16 pixels square give a 32-byte table, levels at 32,
        // 2080 and 2592, and 2720 bytes in all. A single level has neither table nor padding.
        int                      total  = n > 1 ? RoundUp16(n * 8) : 0;
        std::vector<int>         offset(n);
        for (int l = 0; l < n; l++)
        {
            offset[l] = total;
            total += n > 1 ? RoundUp16(DxtLevelBytes(f, levels[l].width, levels[l].height))
                           : DxtLevelBytes(f, levels[l].width, levels[l].height);
        }
        Owned t(f, w, h, total, 0, 0);
        u8*   data = (u8*)t.b.m_pData;
        for (int l = 0; l < n; l++)
        {
            if (n > 1)
            {
                // The entry must be exactly 8 bytes. Its offset counts from the start of the data,
                // table included.
                const x_bitmap_mip e = {(u32)offset[l], (s16)levels[l].width, (s16)levels[l].height};
                std::memcpy(data + 8 * l, &e, 8);
            }
            EncodeDxt(f, levels[l], data + offset[l]);
        }
        // Rows of blocks: the pitch is the width rounded up to whole blocks.
        t.b.m_PhysWidth  = (s16)((w + 3) & ~3);
        t.b.m_PhysHeight = (s16)((h + 3) & ~3);
        t.b.m_NMips      = (s8)(n - 1);
        Store(t.b, out);
        return true;
    }

    if (!paletted && row[x_bitmap::FMT_COL_COLOR_BITS] < 16)
    {
        if (opt.mips)
        {
            error = "intensity formats have no mip levels";
            return false;
        }
        // Intensity: the grey level of each pixel.
        Owned t(f, w, h, (w * h * bpp + 7) / 8, 0, 0);
        u8*   data = (u8*)t.b.m_pData;
        for (int i = 0; i < w * h; i++)
        {
            const color& c = src.pixels[i];
            // The weights add up to 256, so white stays exactly 255 after the shift.
            const int    v = (c.r * 77 + c.g * 150 + c.b * 29) >> 8;
            // At 4 bits the even pixel takes the high nibble and the odd one the low: 0x90 and
            // 0x3F pack to 0x93. The index runs on across rows, so with an odd width two rows
            // share a byte.
            if (bpp == 8)
                data[i] = (u8)v;
            else
                data[i / 2] |= (u8)(i & 1 ? v >> 4 : v & 0xF0);
        }
        Store(t.b, out);
        return true;
    }

    // 16 or 256 entries; 256 of 32 bits take 1024 bytes.
    const int entries   = paletted ? 1 << bpp : 0;
    const int clutBytes = entries * row[x_bitmap::FMT_COL_COLOR_BITS] / 8;
    Owned     t(f, w, h, (w * h * bpp + 7) / 8, clutBytes, entries);
    // Set ahead of SetPixelFormat and SetClutColor, so the engine has the flag when the palette is
    // written.
    if (opt.swizzleClut)
        t.b.m_Flags |= XBMP_CLUT_SWIZZLED;
    x_bitmap::SetPixelFormat(t.b, t.b, 0, 0, 0);
    if (paletted)
    {
        std::vector<color> pal = IMG_Quantise(src.pixels, entries);
        for (int i = 0; i < (int)pal.size(); i++)
            x_bitmap::SetClutColor(i, pal[i]);
        // Stored less one so that 256 entries fit in a byte. The picture has at least one pixel,
        // so the palette is not empty here.
        t.b.m_ClutCountMinus1 = (u8)(pal.size() - 1);
        // Exact colours first: the engine's search stops at the first entry
        // that is merely close.
        std::map<u32, int> memo;
        // emplace keeps the first index when two averaged palette entries turn out to be the same
        // colour.
        for (int i = 0; i < (int)pal.size(); i++)
            memo.emplace(pal[i].GetU32(), i);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                const color& c  = src.pixels[y * w + x];
                auto         it = memo.find(c.GetU32());
                // The search through the palette runs once for each distinct colour; its answer is
                // kept for later pixels.
                if (it == memo.end())
                    it =
                        memo.emplace(c.GetU32(), x_bitmap::FindBestColorInClut(c, pal.data(), nullptr, (s32)pal.size()))
                            .first;
                x_bitmap::SetPixelIndex(x, y, it->second, 0);
            }
    }
    else
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                x_bitmap::SetPixelColor(x, y, src.pixels[y * w + x], 0);
    if (opt.mips > 0)
    {
        // Runs after the full-size level and the palette are complete, since the smaller levels
        // are derived from them. Getting none at all is an error, not a silent image without
        // levels.
        t.b.BuildMips(opt.mips);
        if (!t.b.m_NMips)
        {
            error = "mip levels could not be built";
            return false;
        }
    }
    Store(t.b, out);
    return true;
}

} // namespace

bool IMG_DecodeStored(std::vector<unsigned char>& file, int level, ImagePixels& out, std::string& error)
{
    x_bitmap b;
    // After loading, b refers to pixels inside FILE, so the vector must not be resized or freed
    // before the Reset on either way out.
    if (!b.Load(file.data(), (s32)file.size()))
    {
        error = "not a whole stored image";
        return false;
    }
    if (level < 0 || level > b.m_NMips)
    {
        b.Reset();
        error = "no such mip level";
        return false;
    }
    out.width  = b.GetLevelWidth(level);
    out.height = b.GetLevelHeight(level);
    out.pixels.resize((size_t)out.width * out.height);
    x_bitmap::SetPixelFormat(b, b, 0, 0, (s8)level);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            x_bitmap::GetPixelColor(out.pixels[y * out.width + x], x, y, level);
    b.Reset(); // the file buffer holds the pixels
    return true;
}

std::string IMG_Describe(const x_bitmap& b)
{
    char buf[512];
    // The palette count is tested by size first, because a stored count of 0 would otherwise print
    // as one entry.
    std::snprintf(
        buf, sizeof(buf),
        "format      %d %s\nsize        %d x %d\nstored      %d x %d\ndata bytes  %d\npalette     %d bytes, %d "
        "entries\nflags       0x%04X\nmip levels  %d\nvram id     0x%04X\nset up      %d\n",
        b.m_Format, IMG_FormatName(b.m_Format), b.m_Width, b.m_Height, b.m_PhysWidth, b.m_PhysHeight, b.m_DataSize,
        b.m_ClutSize, b.m_ClutSize ? b.m_ClutCountMinus1 + 1 : 0, b.m_Flags, b.m_NMips, b.m_VRAMID, b.m_SetUp);
    std::string s = buf;
    if (IMG_AlphaOnGsScale(b.m_Format))
        s += "alpha       0 to 128 (128 opaque, as the GS reads it)\n";
    for (int l = 1; l <= b.m_NMips && b.m_NMips > 0; l++)
    {
        std::snprintf(buf, sizeof(buf), "  level %d   %d x %d\n", l, b.GetLevelWidth(l), b.GetLevelHeight(l));
        s += buf;
    }
    return s;
}
