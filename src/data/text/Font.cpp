/*
 * Loads bitmap fonts, queues text and draws the queue as batches of textured triangles. Every
 * print form ends in Queue, which settles text form and length, and BufferPrint then copies the
 * characters into one shared string buffer and adds an entry for position, colours, scale and
 * clipping. Render later walks the entries of one level and ActualPrint turns each into glyph
 * quads. Install must run before printing, or texts are dropped; a queued font must outlive its
 * entries, which keep only a pointer to it. Wide fonts add a map from 16-bit codes to glyph and
 * page material. Buffer, queue, view and batch arrays are static, shared by all fonts.
 */
#include "data/text/Font.h"

#include "base/Iff.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "data/RenderServices.h"
#include "data/text/TextId.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"

#include <cstdio>
#include <cstring>

view                       CFont::m_view;
// Holds the text of all queued entries back to back, without terminators; an entry's length
// follows from where the next one starts.
u8*                        CFont::m_stringBuffer       = nullptr;
s32                        CFont::m_stringBufferOffset = 0;
// Entries below m_entryListOffset are in use; the one at the offset holds only the end of the last
// text.
std::vector<CFont::CEntry> CFont::m_entryList;
s32                        CFont::m_entryListOffset = 0;
// The clip rectangle now set in the engine, kept so that entries with the same one need no new
// view; all zero stands for no clipping.
s32                        CFont::m_CurrentClipLeft = -1, CFont::m_CurrentClipTop = -1, CFont::m_CurrentClipRight = -1,
    CFont::m_CurrentClipBottom = -1;

namespace
{
const u32 kModeClipped   = 0x5353333; // 2D, textured, blended, no Z, clipped
const u32 kModeUnclipped = 0x5553333;

// One batch of glyphs, six vertices each.
vector3 s_Positions[CFont::BATCH_GLYPHS * 6];
// Parallel to the positions: one index means the same vertex in all three arrays.
vector2 s_UVs[CFont::BATCH_GLYPHS * 6];
color   s_Colors[CFont::BATCH_GLYPHS * 6];

void ScreenSize(s32& w, s32& h)
{
    int iw = 0, ih = 0;
    ENG_GetResolution(iw, ih);
    w = iw;
    h = ih;
}

// Clipped entries narrow the shared view, so it is widened again here before it is made active.
void FullScreenView()
{
    s32 w, h;
    ScreenSize(w, h);
    CFont::m_view.SetViewport(0, 0, w, h);
    ENG_SetActiveView(CFont::m_view);
}

// Wide text after a 0xFF byte lies at an odd address: codes are read by
// bytes.
u16 Code(const void* text, s32 i)
{
    u16 c;
    std::memcpy(&c, (const u8*)text + 2 * i, 2);
    return c;
}

// Counts codes, not bytes, up to the zero code that must end the text.
s32 WideLength(const void* text)
{
    s32 n = 0;
    while (Code(text, n))
        ++n;
    return n;
}
} // namespace

CFont::CFont(const char* name)
{
    Initialize();
    Load(name);
}

void CFont::Initialize()
{
    m_PageCount      = 0;
    m_pWideRecords   = nullptr;
    m_pWideMap       = nullptr;
    m_WideYOffset    = 0;
    m_pPageMaterials = nullptr;
    m_Material       = -1;
    m_GlyphCount     = 0;
    m_pRects         = nullptr;
    m_pSizes         = nullptr;
    m_Color          = color(255, 255, 255, 255);
    m_SecondColor    = color(255, 255, 255, 255);
}

// Safe to call on an empty font as well as a loaded one, and it ends by putting all fields back to
// their starting values. A wide font's m_Material repeats page 0's, so deleting the page materials
// already covers it.
void CFont::Destroy()
{
    if (IsWide())
        DestoryUni();
    else
        RenderServices::DeleteMaterial(m_Material);
    delete[] m_pWideRecords;
    delete[] m_pWideMap;
    delete[] m_pRects;
    delete[] m_pSizes;
    m_Name.clear();
    Initialize();
}

s32 CFont::LoadTexture(const char* name) const
{
    return RenderServices::LoadFontMaterial(GameServices::DataFileName(name));
}

bool CFont::Load(const char* name)
{
    Destroy();
    m_Name = name ? name : "";
    Iff iff;
    if (!iff.open(GameServices::DataFileName(m_Name.c_str()), 1))
        return false;
    const x_std::string keep(m_Name);
    const bool          ok = Load(iff, true);
    m_Name                 = keep;
    return ok;
}

// The bytes of the current chunk to read into room for at most "room".
static int ChunkBytes(Iff& iff, int room)
{
    // Reading is bounded both ways: a 100-byte chunk with room for 63 gives 63, and a negative
    // length gives 0.
    const int length = iff.chunkLength();
    return length < 0 ? 0 : (length < room ? length : room);
}

// Reads glyph sizes first, because their number fixes the length of the rectangle and wide-record
// arrays. The name is held aside since Destroy clears it.
bool CFont::Load(Iff& iff, bool loadTextures)
{
    const x_std::string name(m_Name);
    Destroy();
    m_Name      = name;
    m_LoadError = "";
    if (!iff.seekForm("Font"))
    {
        m_LoadError = "no Font form";
        return false;
    }
    // Without this chunk the font loads with 0 glyphs; DrawGlyph and MeasureGlyph then find no
    // glyph to stand in either.
    if (iff.seekChunk("WDHT"))
    {
        // Each size is two 4-byte floats, so a 2048-byte chunk holds 256 glyphs; a remainder under
        // 8 bytes is dropped.
        m_GlyphCount = iff.chunkLength() / 8;
        m_pSizes     = new CSize[m_GlyphCount];
        iff.readMisc(m_pSizes, m_GlyphCount * 8);
        iff.exitChunk();
        // Sizes are pixels of a texture page; anything else would be drawn
        // at coordinates no conversion can hold.
        for (s32 i = 0; i < m_GlyphCount; i++)
        {
            const CSize& size = m_pSizes[i];
            // Written as a negated range test so that a NaN, for which every comparison is false,
            // is refused too.
            if (!(size.width >= 0.0f && size.width <= (f32)MAX_GLYPH_SIZE && size.height >= 0.0f &&
                  size.height <= (f32)MAX_GLYPH_SIZE))
            {
                char why[96];
                std::snprintf(why, sizeof why, "glyph %d is %g x %g pixels (0 to %d allowed)", (int)i,
                              (double)size.width, (double)size.height, (int)MAX_GLYPH_SIZE);
                // Logged before Destroy, which clears m_Name; the error text is stored after it.
                GameServices::LogWarning("Font %s not loaded: %s", m_Name.c_str(), why);
                Destroy();
                m_LoadError = why;
                return false;
            }
        }
    }
    m_pRects = new CRect[m_GlyphCount];
    std::memset((void*)m_pRects, 0, sizeof(CRect) * (size_t)m_GlyphCount);
    if (iff.seekChunk("UV"))
    {
        // A chunk of another length is read as far as it goes (the rest 0).
        iff.readMisc(m_pRects, ChunkBytes(iff, (int)m_GlyphCount * 16));
        iff.exitChunk();
    }
    LoadUni(&iff, loadTextures);
    if (!IsWide() && iff.seekChunk("Txtr"))
    {
        // The name is as long as its chunk (terminated within it or not).
        char texture[TEXTURE_NAME_SIZE] = {};
        iff.readMisc(texture, ChunkBytes(iff, TEXTURE_NAME_SIZE - 1));
        iff.exitChunk();
        m_TextureName = texture;
        if (loadTextures)
            m_Material = LoadTexture(texture);
    }
    iff.exitForm();
    return true;
}

// Fills the wide part of a font: records, page materials and the map used in drawing. With too few
// glyphs or no such chunk it returns with nothing changed, and the caller looks for a single
// texture instead.
void CFont::LoadUni(Iff* iff, bool loadTextures)
{
    if (m_GlyphCount < WIDE_GLYPH_MINIMUM || !iff->seekChunk("UNI"))
        return;
    m_pWideRecords = new CWideRecord[m_GlyphCount];
    // The reader moves on with each call, so the order is fixed: offset, records, page count, then
    // a length and a name for each page.
    iff->readMisc(m_WideYOffset);
    iff->readMisc(m_pWideRecords, m_GlyphCount * 4);
    iff->readMisc(m_PageCount);
    // One slot exists even with no pages, so that page 0 can be used as the fallback everywhere.
    m_pPageMaterials    = new s32[m_PageCount ? m_PageCount : 1];
    m_pPageMaterials[0] = -1;
    for (u32 page = 0; page < m_PageCount; page++)
    {
        u16 length = 0;
        iff->readMisc(length);
        // Names longer than the buffer are cut; the rest is passed over.
        char      name[PAGE_NAME_SIZE] = {};
        const u32 keep                 = length < PAGE_NAME_SIZE - 1 ? length : PAGE_NAME_SIZE - 1;
        iff->readMisc(name, (int)keep);
        for (u32 skip = keep; skip < length; skip++)
        {
            char c;
            iff->readMisc(c);
        }
        m_pPageMaterials[page] = loadTextures ? LoadTexture(name) : -1;
        if (page == 0)
            m_TextureName = name;
    }
    iff->exitChunk();
    m_Material = m_pPageMaterials[0];

    // One entry for each possible 16-bit code, so drawing can index it with any code and needs no
    // range check or search.
    m_pWideMap         = new CWideMapEntry[65536];
    s32       material = -1;
    const u16 missing  = FindUnicode(GLYPH_MISSING, &material);
    for (u32 code = 0; code < 65536; code++)
        m_pWideMap[code] = CWideMapEntry{missing, (u8)material, 0};
    // A record with a page number out of range uses page 0. When two records share a code the
    // later one stays in the map.
    for (s32 i = 0; i < m_GlyphCount; i++)
    {
        const CWideRecord& r = m_pWideRecords[i];
        m_pWideMap[r.code]   = CWideMapEntry{(u16)i, (u8)m_pPageMaterials[r.page < m_PageCount ? r.page : 0], 0};
    }
}

// The map keeps a material's low byte only; the material manager's ids
// run past 255, so the byte names the page material it came from.
s32 CFont::PageMaterial(u8 low) const
{
    // A material id of 300 is kept in the map as 44 (300 - 256); the search finds the page whose
    // id ends in that byte and gives back 300. With no match the byte itself is returned.
    for (u32 page = 0; page < m_PageCount; page++)
        if ((u8)m_pPageMaterials[page] == low)
            return m_pPageMaterials[page];
    return low;
}

void CFont::DestoryUni()
{
    for (u32 page = 0; page < m_PageCount; page++)
        RenderServices::DeleteMaterial(m_pPageMaterials[page]);
    delete[] m_pPageMaterials;
    m_pPageMaterials = nullptr;
    m_PageCount      = 0;
}

// Searches the records one by one for a code and falls back to '?'. The line feed comes back as 10
// with the material left alone, so a caller must have set that beforehand.
u16 CFont::FindUnicode(u16 code, s32* material) const
{
    if (code == 10)
        return 10;
    if (!IsWide())
        return GLYPH_MISSING;
    for (s32 i = 0; i < m_GlyphCount; i++)
        if (m_pWideRecords[i].code == code)
        {
            if (material)
            {
                const u8 page = m_pWideRecords[i].page;
                *material     = m_pPageMaterials[page < m_PageCount ? page : 0];
            }
            return (u16)i;
        }
    // A font without a '?' record has nothing to stand in: its own slot 63
    // and page 0, rather than searching for '?' for ever.
    if (code == GLYPH_MISSING)
    {
        if (material)
            *material = m_pPageMaterials[0];
        return GLYPH_MISSING;
    }
    // Recurses at most once: the second call asks for '?' and is either found or ends in the block
    // above.
    return FindUnicode(GLYPH_MISSING, material);
}

// Tries the glyph itself, then the plain character that stands for it, then '?'. It gives -1 when
// the font has not even that, and the caller must then skip the character.
s32 CFont::DrawGlyph(s32 glyph) const
{
    if (glyph < m_GlyphCount)
        return glyph;
    const s32 plain = (u8)CTextId::NormalCharacter((char)glyph);
    if (plain < m_GlyphCount)
        return plain;
    GameServices::LogWarning("Unprintable character 'x%02x'", glyph);
    return GLYPH_MISSING < m_GlyphCount ? GLYPH_MISSING : -1;
}

// Gives -1 when neither the glyph nor '?' exists; the measuring loops count that as width 0.
s32 CFont::MeasureGlyph(s32 glyph) const
{
    if (glyph < m_GlyphCount)
        return glyph;
    return GLYPH_MISSING < m_GlyphCount ? GLYPH_MISSING : -1;
}

// One glyph's height serves for all lines; a font too small to have that glyph gets 0, so its
// lines do not move down.
f32 CFont::LineHeight() const { return GLYPH_LINE < m_GlyphCount ? m_pSizes[GLYPH_LINE].height : 0.0f; }

// Printing.

void CFont::PrintString(f32 x, f32 y, const char* text, f32 sx, f32 sy, s32 left, s32 top, s32 right, s32 bottom) const
{
    PrintString(x, y, text, m_Color, sx, sy, left, top, right, bottom, &m_SecondColor);
}

namespace
{
// The internal record of the argument forms: no view, no level, no mirror.
CFont::CPrintParameters Parameters(f32 x, f32 y, color c1, color c2, f32 sx, f32 sy, s32 left, s32 top, s32 right,
                                   s32 bottom)
{
    CFont::CPrintParameters p;
    p.flags    = CFont::PRINT_COLOR | CFont::PRINT_SCALE | CFont::PRINT_CLIP | CFont::PRINT_LEVEL;
    p.x        = x;
    p.y        = y;
    p.color1   = c1;
    p.color2   = c2;
    p.scaleX   = sx;
    p.scaleY   = sy;
    p.clipLeft = left, p.clipTop = top, p.clipRight = right, p.clipBottom = bottom;
    return p;
}
} // namespace

void CFont::PrintString(f32 x, f32 y, const char* text, color c, f32 sx, f32 sy, s32 left, s32 top, s32 right,
                        s32 bottom, const color* second) const
{
    Queue(text, Parameters(x, y, c, second ? *second : c, sx, sy, left, top, right, bottom));
}

void CFont::PrintString(f32 x, f32 y, const char* text, color c, s32 count, f32 sx, f32 sy, s32 left, s32 top,
                        s32 right, s32 bottom, const color* second) const
{
    if (!text)
        return;
    CPrintParameters p = Parameters(x, y, c, second ? *second : c, sx, sy, left, top, right, bottom);
    p.flags |= PRINT_LENGTH;
    const bool wide  = (u8)text[0] == 0xFF;
    const s32  whole = wide ? WideLength(text + 1) : (s32)std::strlen(text);
    // The count may shorten the text but not run past its end: 10 for "abc" becomes 3. For wide
    // text both numbers are codes. A negative count stays negative and is dropped when the text is
    // buffered.
    p.length         = count < whole ? count : whole;
    Queue(text, p);
}

void CFont::PrintString(const view& v, f32 x, f32 y, const char* text, f32 sx, f32 sy, s32 left, s32 top, s32 right,
                        s32 bottom, const color* c1, const color* c2) const
{
    int l, t, r, b;
    const_cast<view&>(v).GetViewport(l, t, r, b);
    // The viewport's corner is added here and the view is not passed on, so NextEntry does not add
    // it a second time.
    Queue(text, Parameters(x + (f32)l, y + (f32)t, c1 ? *c1 : m_Color, c2 ? *c2 : m_SecondColor, sx, sy, left, top,
                           right, bottom));
}

// Builds a full record from one where only some fields are marked as set; what is not marked takes
// the font's own colour or the record's defaults.
void CFont::PrintString(const char* text, const CPrintParameters& in) const
{
    CPrintParameters p;
    p.flags  = PRINT_COLOR | PRINT_SCALE | PRINT_CLIP | PRINT_LEVEL | (in.flags & (PRINT_VIEW | PRINT_WIDE));
    p.x      = in.x;
    p.y      = in.y;
    p.color1 = in.flags & PRINT_COLOR ? in.color1 : m_Color;
    // A text given one colour is drawn plain in it; the font's second colour is not mixed in.
    p.color2 = in.flags & PRINT_SECOND_COLOR ? in.color2 : p.color1;
    if (in.flags & PRINT_SCALE)
    {
        p.scaleX = in.scaleX;
        p.scaleY = in.scaleY;
    }
    if (in.flags & PRINT_CLIP)
    {
        p.clipTop = in.clipTop, p.clipBottom = in.clipBottom, p.clipLeft = in.clipLeft, p.clipRight = in.clipRight;
    }
    p.pView  = in.flags & PRINT_VIEW ? in.pView : nullptr;
    p.level  = in.flags & PRINT_LEVEL ? in.level : nullptr;
    p.mirror = in.mirror;
    if ((in.flags & PRINT_LENGTH) || !text)
    {
        p.flags |= PRINT_LENGTH;
        p.length = in.length;
    }
    Queue(text, p);
}

// Chooses the text form and length, then queues.
void CFont::Queue(const char* text, CPrintParameters p) const
{
    // Wide text is known by the flag or by a leading 0xFF byte. With the flag the codes start at
    // the pointer itself; with the byte they start one further on, at an address that may be odd.
    const bool  wide  = (p.flags & PRINT_WIDE) || (text && (u8)text[0] == 0xFF);
    const char* codes = !text ? nullptr : (p.flags & PRINT_WIDE) ? text : (u8)text[0] == 0xFF ? text + 1 : nullptr;
    if (!(p.flags & PRINT_LENGTH))
    {
        p.flags |= PRINT_LENGTH;
        p.length = !text ? 0 : wide ? WideLength(codes) : (s32)std::strlen(text);
    }
    if (wide)
        BufferPrint(this, (const u16*)codes, p);
    else
        BufferPrint(this, text, p);
}

void CFont::Install()
{
    x_free(m_stringBuffer);
    // Aligned to 4 so that an even offset into the buffer is also a valid address for 16-bit
    // codes.
    m_stringBuffer = (u8*)x_fn_malloc_aligned(STRING_BUFFER_SIZE, 4, __FILE__, __LINE__);
    std::memset(m_stringBuffer, 0, STRING_BUFFER_SIZE);
    m_stringBufferOffset = 0;
    // The list must not be empty: NextEntry takes an empty one to mean that there is no queue.
    m_entryList.assign(ENTRY_STEP, CEntry{});
    m_entryListOffset = 0;
    s32 w, h;
    ScreenSize(w, h);
    m_view.SetZLimits(0.5f, 10000.0f);
    m_view.SetViewport(0, 0, w, h);
}

void CFont::Remove()
{
    x_free(m_stringBuffer);
    m_stringBuffer       = nullptr;
    m_stringBufferOffset = 0;
    // Swapping with an empty vector gives the memory back, which a plain clear need not do.
    std::vector<CEntry>().swap(m_entryList);
    m_entryListOffset = 0;
}

// The output needs room for one code more than the text has bytes; the count returned leaves out
// the closing zero. Bytes from 0x80 up are sign-extended, so 0xE9 becomes 0xFFE9.
s32 CFont::AsciiToUnicode(const char* text, u16* out)
{
    s32 n = 0;
    for (; text[n]; n++)
        out[n] = (u16)(s16)(s8)text[n];
    out[n] = 0;
    return n;
}

namespace
{
// The next queue entry, filled but for its text; null when there is no
// queue. The queue keeps one entry beyond the last used one.
CFont::CEntry* NextEntry(const CFont* font, const CFont::CPrintParameters& p)
{
    if (CFont::m_entryList.empty())
        return nullptr;
    // Grows while the last free entry is still there, because EndEntry writes to the one after
    // this. With 8 entries and offset 7, 7 + 1 reaches 8 and the list is enlarged. Growing may
    // move the entries, so a pointer returned earlier must not be kept.
    if ((size_t)CFont::m_entryListOffset + 1 >= CFont::m_entryList.size())
        CFont::m_entryList.resize(CFont::m_entryList.size() + CFont::ENTRY_STEP, CFont::CEntry{});
    CFont::CEntry& e = CFont::m_entryList[(size_t)CFont::m_entryListOffset];
    e.font           = font;
    e.x              = p.x;
    e.y              = p.y;
    e.start          = (u32)CFont::m_stringBufferOffset;
    e.color1         = p.color1;
    e.color2         = p.color2;
    e.scaleX         = p.scaleX;
    e.scaleY         = p.scaleY;
    e.clipTop        = p.clipTop;
    e.clipBottom     = p.clipBottom;
    e.clipLeft       = p.clipLeft;
    e.clipRight      = p.clipRight;
    e.level          = p.level;
    e.unused         = 0;
    e.pending        = 1;
    e.mirror         = p.mirror;
    if ((p.flags & CFont::PRINT_VIEW) && p.pView)
    {
        // Only the corner of the viewport is used, to shift the text; its size neither scales nor
        // clips.
        int l, t, r, b;
        const_cast<view*>(p.pView)->GetViewport(l, t, r, b);
        e.x += (f32)l;
        e.y += (f32)t;
    }
    return &e;
}

void EndEntry()
{
    // Closes the entry once its text is in the buffer: the next entry's start doubles as this
    // one's end. With a start of 10 and 5 bytes copied, 15 is stored here.
    ++CFont::m_entryListOffset;
    CFont::m_entryList[(size_t)CFont::m_entryListOffset].start = (u32)CFont::m_stringBufferOffset;
}
} // namespace

void CFont::BufferPrint(const CFont* font, const char* text, const CPrintParameters& p)
{
    if (font && font->IsWide() && text)
    {
        // Widened into a buffer of 264 codes; longer texts are cut to fit.
        u16       codes[CONVERSION_CODES];
        // Leaves one code for the closing zero, so at most 263 are taken over. The loop also stops
        // at the end of the text if the given length is too long.
        const s32 n = p.length < CONVERSION_CODES - 1 ? p.length : CONVERSION_CODES - 1;
        s32       i = 0;
        for (; i < n && text[i]; i++)
            codes[i] = (u16)(s16)(s8)text[i];
        codes[i]           = 0;
        CPrintParameters q = p;
        q.length           = i;
        BufferPrint(font, codes, q);
        return;
    }
    // Narrow text may not start with a zero byte, which leaves that byte free to mark wide entries
    // in the buffer. A text that does not fit is dropped whole.
    if (!font || !text || !text[0] || p.length <= 0 || !m_stringBuffer ||
        m_stringBufferOffset + p.length > STRING_BUFFER_SIZE)
        return;
    // Must come before the copy, since it records the current buffer offset as the start of the
    // text.
    if (!NextEntry(font, p))
        return;
    std::memcpy(m_stringBuffer + m_stringBufferOffset, text, (size_t)p.length);
    m_stringBufferOffset += p.length;
    EndEntry();
}

void CFont::BufferPrint(const CFont* font, const u16* text, const CPrintParameters& p)
{
    if (!font || !text || !Code(text, 0) || p.length <= 0 || !m_stringBuffer)
        return;
    if (!font->IsWide())
    {
        x_printf("CFont::BufferPrint - Cannot render wide text with standard font\n");
        return;
    }
    // Counts the marker and one possible pad byte on top of the codes, the most an entry can take.
    if (m_stringBufferOffset + 2 + 2 * p.length > STRING_BUFFER_SIZE)
        return;
    if (!NextEntry(font, p))
        return;
    // A zero byte marks the entry as wide, and a 0xFF follows if needed to bring the codes to an
    // even offset. From offset 10 the marker goes to 10, the pad to 11 and the codes to 12; from
    // 11 the marker goes to 11 and the codes again to 12. ActualPrint finds the codes by the same
    // rule, so both must change together.
    m_stringBuffer[m_stringBufferOffset++] = 0;
    if (m_stringBufferOffset & 1)
        m_stringBuffer[m_stringBufferOffset++] = 0xFF;
    std::memcpy(m_stringBuffer + m_stringBufferOffset, text, (size_t)p.length * 2);
    m_stringBufferOffset += 2 * p.length;
    EndEntry();
}

// Draws the waiting entries that belong to one level, in the order they were queued. A flush then
// empties the whole queue, including entries of other levels that have not been drawn.
void CFont::Render(const CLevel* level, s32 flush)
{
    const auto Flush = []
    {
        if (m_stringBuffer)
            std::memset(m_stringBuffer, 0, STRING_BUFFER_SIZE);
        m_stringBufferOffset = 0;
        m_entryListOffset    = 0;
    };
    if (m_entryListOffset == 0)
    {
        if (flush)
            Flush();
        return;
    }
    RenderServices::DeactivateFog();
    // No clipping is stored as zeros, so -1 makes the first unclipped entry set view and mode
    // anew.
    m_CurrentClipLeft = m_CurrentClipTop = m_CurrentClipRight = m_CurrentClipBottom = -1;
    ENG_SetActiveView(m_view);
    const u32 mode = s_DrawMode;
    DRAW_SetMode(kModeClipped);
    s32 material = -1;
    for (s32 i = 0; i < m_entryListOffset; i++)
    {
        CEntry& e = m_entryList[(size_t)i];
        if (!e.font || !e.pending || e.level != level)
            continue;
        // Entries in a row with the same material share one activation. ActualPrint gets the
        // variable by reference, since wide text can change the material between pages and the
        // next comparison must see the last one.
        if (e.font->m_Material != material)
        {
            material = e.font->m_Material;
            RenderServices::ActivateMaterial(material, 0.0f);
        }
        e.font->ActualPrint(e, (s32)(m_entryList[(size_t)i + 1].start - e.start), material);
        // Without a flush the entry stays in the list; this keeps a later call from drawing it
        // twice.
        e.pending = 0;
    }
    DRAW_SetMode(mode);
    FullScreenView();
    if (flush)
        Flush();
}

void CFont::ActualPrint(const CEntry& e, s32 textBytes, s32& material) const
{
    s32 sw, sh;
    ScreenSize(sw, sh);
    f32 left = 0, top = 0, right = (f32)sw, bottom = (f32)sh;
    // Four zeros mean no clipping, and the whole screen then serves as the bounds for skipping
    // glyphs.
    if (!e.clipTop && !e.clipBottom && !e.clipLeft && !e.clipRight)
    {
        if (m_CurrentClipLeft || m_CurrentClipTop || m_CurrentClipRight || m_CurrentClipBottom)
        {
            m_CurrentClipLeft = m_CurrentClipTop = m_CurrentClipRight = m_CurrentClipBottom = 0;
            FullScreenView();
            DRAW_SetMode(kModeUnclipped);
        }
    }
    else
    {
        left   = (f32)e.clipLeft;
        top    = (f32)e.clipTop;
        right  = (f32)e.clipRight;
        bottom = (f32)e.clipBottom;
        if (e.clipLeft != m_CurrentClipLeft || e.clipTop != m_CurrentClipTop || e.clipRight != m_CurrentClipRight ||
            e.clipBottom != m_CurrentClipBottom)
        {
            m_CurrentClipLeft   = e.clipLeft;
            m_CurrentClipTop    = e.clipTop;
            m_CurrentClipRight  = e.clipRight;
            m_CurrentClipBottom = e.clipBottom;
            m_view.SetViewport(e.clipLeft, e.clipTop, e.clipRight, e.clipBottom);
            ENG_SetActiveView(m_view);
            DRAW_SetMode(kModeClipped);
        }
    }

    color     c1 = e.color1, c2 = e.color2;
    const f32 alpha = GameServices::LevelAlphaFactor(e.level);
    if (e.level && alpha != 1.0f)
    {
        // The fraction is cut off: a full alpha of 255 at a factor of 0.5 gives 127.
        c1.a = (u8)(s32)(c1.a * alpha);
        c2.a = (u8)(s32)(c2.a * alpha);
    }

    const u8*  text = m_stringBuffer + e.start;
    const u16* wide = nullptr;
    s32        n    = textBytes;
    if (textBytes > 0 && text[0] == 0)
    {
        if (!IsWide())
            return;
        u32 at = e.start + 1;
        if (at & 1)
            ++at;
        wide = (const u16*)(m_stringBuffer + at);
        // Works with or without the pad: 3 codes take 8 bytes with it and 7 without, and (8 - 1) /
        // 2 and (7 - 1) / 2 both give 3.
        n    = (textBytes - 1) / 2;
    }

    s32        count = 0;
    const auto Draw  = [&]
    {
        if (count)
            DRAW_2DTriangles(count * 6, s_Positions, s_Colors, s_UVs, nullptr, 1);
        count = 0;
    };
    f32 x = e.x, y = e.y;
    for (s32 k = 0; k < n; k++)
    {
        // Mirrored text is read from its end while x still moves right: "AB" is drawn as B, then
        // A, each with its left and right texture edges swapped below.
        const s32 i    = e.mirror ? n - 1 - k : k;
        const u32 code = wide ? wide[i] : text[i];
        s32       glyph;
        if (wide)
        {
            const CWideMapEntry& m = m_pWideMap[code];
            if (m.material != (u8)material)
            {
                // The glyphs collected so far belong to the old page and must be drawn before the
                // material changes.
                Draw();
                material = PageMaterial(m.material);
                RenderServices::ActivateMaterial(material, 0.0f);
            }
            glyph = m.glyph;
        }
        else
            glyph = (s32)code;
        if (glyph == 10)
        {
            // A new line starts at the entry's own x and moves down by the scaled line height.
            x = e.x;
            y += e.scaleY * LineHeight();
            continue;
        }
        glyph = DrawGlyph(glyph);
        if (glyph < 0)
            continue;
        const f32 w = e.scaleX * m_pSizes[glyph].width, h = e.scaleY * m_pSizes[glyph].height;
        CRect     r = m_pRects[glyph];
        if (e.mirror)
        {
            const f32 t = r.left;
            r.left      = r.right;
            r.right     = t;
        }
        // Only glyphs wholly outside the bounds are skipped; one that touches or crosses an edge
        // is drawn. The pen moves on either way, so the visible rest keeps its place.
        if (!(x > right || x + w < left || y > bottom || y + h < top))
        {
            const f32 yt = code >= 256 ? y + m_WideYOffset : y;
            vector3*  p  = s_Positions + count * 6;
            vector2*  uv = s_UVs + count * 6;
            color*    c  = s_Colors + count * 6;
            // Two triangles make the quad, sharing the corners at top left and bottom right. The
            // upper corners take the first colour and the lower ones the second, which gives a
            // vertical blend when they differ.
            p[0] = vector3(x, yt, 1.0f), uv[0] = vector2(r.left, r.top), c[0] = c1;
            p[1] = vector3(x + w, yt, 1.0f), uv[1] = vector2(r.right, r.top), c[1] = c1;
            p[2] = vector3(x + w, yt + h, 1.0f), uv[2] = vector2(r.right, r.bottom), c[2] = c2;
            p[3] = p[0], uv[3] = uv[0], c[3] = c1;
            p[4] = p[2], uv[4] = uv[2], c[4] = c2;
            p[5] = vector3(x, yt + h, 1.0f), uv[5] = vector2(r.left, r.bottom), c[5] = c2;
            // Draws as soon as the arrays are full and sets the count back to 0, so the next glyph
            // cannot write past their end.
            if (++count == BATCH_GLYPHS)
                Draw();
        }
        x += w;
    }
    // Sends the last, partly filled batch; with nothing collected it does nothing.
    Draw();
}

// Measuring.

f32 CFont::Width(const char* text) const { return Width(text, 0x7FFFFFFF); }

// Adds unscaled glyph widths until the count or the end of the text is reached; a null text
// measures 0.
f32 CFont::Width(const char* text, s32 count) const
{
    if (!text)
        return 0;
    if ((u8)text[0] == 0xFF)
    {
        // The wide form adds half a unit per code; a wide text in a narrow
        // string is summed by glyph widths alone.
        f32 w = 0;
        for (s32 i = 0; i < count && Code(text + 1, i); i++)
        {
            const s32 g = MeasureGlyph(WideGlyph(Code(text + 1, i)));
            w += g >= 0 ? m_pSizes[g].width : 0;
        }
        return w;
    }
    f32 w = 0;
    for (s32 i = 0; i < count && text[i]; i++)
    {
        const s32 g = MeasureGlyph((u8)text[i]);
        w += g >= 0 ? m_pSizes[g].width : 0;
    }
    return w;
}

f32 CFont::Width(const u16* text) const { return Width(text, 0x7FFFFFFF); }

f32 CFont::Width(const u16* text, s32 count) const
{
    f32 w = 0;
    for (s32 i = 0; text && i < count && text[i]; i++)
    {
        const s32 g = MeasureGlyph(WideGlyph(text[i]));
        // Three codes whose glyphs are 8 wide measure 3 * 8.5 = 25.5. A code without a glyph still
        // adds its half unit.
        w += (g >= 0 ? m_pSizes[g].width : 0) + 0.5f;
    }
    return w;
}

void CFont::GetSize(const char* text, f32& width, f32& height) const
{
    width = height = 0;
    if (!text)
        return;
    if ((u8)text[0] == 0xFF)
    {
        GetWideSize(text + 1, width, height);
        return;
    }
    f32 line = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '\n')
        {
            height += LineHeight();
            width = line > width ? line : width;
            line  = 0;
            continue;
        }
        const s32 g = MeasureGlyph((u8)*p);
        line += g >= 0 ? m_pSizes[g].width : 0;
    }
    // The last line has no line feed behind it, so it is compared and counted here.
    width = line > width ? line : width;
    height += LineHeight();
}

void CFont::GetSize(const u16* text, f32& width, f32& height) const { GetWideSize(text, width, height); }

void CFont::GetWideSize(const void* text, f32& width, f32& height) const
{
    width = height = 0;
    if (!text)
        return;
    f32 line = 0;
    // Reads through Code because the text may start at an odd address, just after a 0xFF byte.
    for (s32 i = 0; Code(text, i); ++i)
    {
        const s32 glyph = WideGlyph(Code(text, i));
        if (glyph == 10)
        {
            height += LineHeight();
            width = line > width ? line : width;
            line  = 0;
            continue;
        }
        const s32 g = MeasureGlyph(glyph);
        line += g >= 0 ? m_pSizes[g].width : 0;
    }
    width = line > width ? line : width;
    height += LineHeight();
}

void CFont::GetSize(const char* text, f32& width, f32& height, f32 sx, f32 sy) const
{
    GetSize(text, width, height);
    width *= sx;
    height *= sy;
}

void CFont::GetSize(const u16* text, f32& width, f32& height, f32 sx, f32 sy) const
{
    GetSize(text, width, height);
    width *= sx;
    height *= sy;
}

void CFont::GetSize(const char* text, const view& v, f32& width, f32& height) const
{
    GetSize(text, v, width, height, 1, 1);
}

void CFont::GetSize(const char* text, const view& v, f32& width, f32& height, f32 sx, f32 sy) const
{
    GetSize(text, width, height, sx, sy);
    int l, t, r, b;
    const_cast<view&>(v).GetViewport(l, t, r, b);
    s32 sw, sh;
    ScreenSize(sw, sh);
    // Scales the size by the share of the screen the viewport covers: a 320-wide viewport on a
    // 640-wide screen halves the width. Without a valid screen size the result is left unscaled,
    // which also avoids a division by zero.
    if (sw > 0 && sh > 0)
    {
        width *= (f32)(r - l) / (f32)sw;
        height *= (f32)(b - t) / (f32)sh;
    }
}
