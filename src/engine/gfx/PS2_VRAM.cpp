/*
 * Prebuilds the DMA packets that upload a texture's palette and up to four mip levels into one of
 * two fixed slots of GS memory and then set the texture registers. Registering a bitmap claims an
 * index and builds one record per slot; activating it just appends a DMA call to that record, so
 * records and pixel data must stay in place until the DMA has read them. Raw mode instead places
 * 32-bit images one after another and can draw into them or copy a frame buffer there. A separate
 * reserve sets aside the end of memory after a short countdown.
 */
#include "engine/gfx/PS2_VRAM.h"

#include "base/x_bitmap.h"
#include "base/x_memfuncs.h"
#include "base/x_memory.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsRegs.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/arena.h"
#include "host/dma.h"
#include "host/gs.h"

// Block addresses (256 bytes each), indexed slot * 4 + level. The areas are packed: 13440 + 1024 =
// 14464, and slot 0's last level ends at 14784 + 64 = 14848, where its palette starts. Changing
// one entry means changing its neighbours and s_LevelAreaBlocks.
const s32 VRAM_MIP_POINTERS[8]  = {13440, 14464, 14720, 14784, 14912, 15936, 16192, 16256};
const s32 VRAM_CLUT_POINTERS[2] = {14848, 16320};

namespace
{
// Sizes of the level areas of a slot, in blocks.
const s32 s_LevelAreaBlocks[4] = {1024, 256, 64, 64};

u32             s_RegisteredTextures[VRAM_MAX_TEXTURES];
const x_bitmap* s_RegisteredOwner[VRAM_MAX_TEXTURES]; // which bitmap holds each index
// Zero for an index whose record uploads no levels, such as a render target; VRAM_IsActivatable
// then refuses it.
u8              s_HasChain[VRAM_MAX_TEXTURES];
// 4-bit pixels in the GS's nibble order (first pixel low), made at
// registration: the bitmap keeps its own order (first pixel high).
u8* s_Nibbles[VRAM_MAX_TEXTURES];
// Two records per texture, at index * 2 + slot. Each holds a palette packet, four level packets
// and an activation packet, run in that order as one DMA subroutine.
u8 (&s_RegisteredTexturePackets)[VRAM_MAX_TEXTURES * 2][VRAM_RECORD_BYTES] =
    HOST_ArenaStatic<u8[VRAM_MAX_TEXTURES * 2][VRAM_RECORD_BYTES]>(); // read by DMA
// The texture index last activated on each context, -1 for none.
s32 g_s_CurrentContext_VRAMIDs[2] = {-1, -1};
// The bitmap on each material stage, for the stages past the two contexts.
static const x_bitmap* s_StageBitmaps[VRAM_MAX_STAGES] = {};
s32                    s_TextureFunction[2]            = {0, 0};

// Raw mode.
s32                                  s_PS2_VRAM_Raw_Enabled;
s32                                  s_PS2_VRAM_SetRawModeOn_HiRes;
// The next free block: raw images are placed upwards from here and are not freed one by one.
s32                                  s_PS2_VRAM_Raw_RegisteredTexture_Top;
PS2_VRAM_Raw_RegisteredTexture_Type* s_RawList;
s32                                  s_RawCount;
s32                                  s_RawCapacity;

// Reserve.
s32 s_BufferReservedWidth, s_BufferReservedHeight, s_BufferReservedWithDepthBuffer;
s32 s_BufferReservedDepth = 32;
// Calls of PS2_VRAM_ActuallyReserve left before a new request takes effect.
s32 s_BufferReservedWait;
s32 s_BufferReserved;
s32 s_BufferReservedAddress;

s32 Bpp(const x_bitmap& b) { return x_bitmap::s_Format[(s32)b.m_Format][x_bitmap::FMT_COL_BPP]; }

// Rounds up to the next power of two and stops at 10: 100 gives 7, 64 gives 6, 1 gives 0.
s32 Log2Up(s32 v)
{
    s32 n = 0;
    while ((1 << n) < v && n < 10)
        n++;
    return n;
}

// Buffer widths count in units of 64 pixels and never drop below 1: 256 gives 4, 32 gives 1.
s32 BufferWidth(s32 w) { return w / 64 > 0 ? w / 64 : 1; }

bool ValidFormat(s32 f) { return f > x_bitmap::FMT_NULL && f < x_bitmap::FMT_END; }

// Level L's size; 0 x 0 for levels the bitmap does not have.
void LevelSize(const x_bitmap& b, s32 level, s32& w, s32& h)
{
    w = h = 0;
    // m_NMips counts the levels after the base, so level m_NMips itself still exists.
    if (b.m_NMips ? level <= b.m_NMips : level == 0)
    {
        w = b.GetLevelWidth(level);
        h = b.GetLevelHeight(level);
    }
}

// The image transfer part shared by palette and level packets.
void BuildUploadPacket(u8* pkt, bool flush, s32 dbp, s32 bw, s32 psm, s32 tw, s32 th, s32 qwc, const void* data)
{
    // The first 128 bytes are the CNT tag and its 7 quadwords: VIF codes, GIF tag, four register
    // writes and the IMAGE tag. The REF tag at 128 then pulls in the pixels. Both tag kinds go on
    // to the tag that follows, so packets laid end to end run in sequence.
    x_memset(pkt, 0, VRAM_PACKET_BYTES);
    VRAM_SetTag(pkt, DMA_TAG_CNT, 7, nullptr);
    u32* vif = (u32*)(pkt + 16);
    vif[2]   = flush ? VIF_CODE_FLUSH : VIF_CODE_NOP;
    // DIRECT spans both tags: 1 GIF tag, 4 writes and 1 IMAGE tag make 6 quadwords, and the
    // referenced data adds qwc.
    vif[3]   = VIF_CODE_DIRECT | (u32)(6 + qwc);
    u64* q   = (u64*)(pkt + 32);
    q[0]     = VRAM_GifTag(4, true, GIFTAG_FLG_PACKED, 1, false, 0);
    q[1]     = GIFTAG_REG_AD;
    // The upload takes its pixels from the DMA data, so just the destination half matters here.
    q[2]     = GS_BitBltBuf(dbp, bw, psm, dbp, bw, psm);
    q[3]     = GS_BITBLTBUF;
    q[4]     = 0;
    q[5]     = GS_TRXPOS;
    q[6]     = (u64)(tw & 0xFFF) | (u64)(th & 0xFFF) << 32;
    q[7]     = GS_TRXREG;
    q[8]     = 0;
    q[9]     = GS_TRXDIR;
    q[10]    = VRAM_GifTag(qwc, true, GIFTAG_FLG_IMAGE, 0, false, 0);
    q[11]    = 0;
    VRAM_SetTag(pkt + 128, DMA_TAG_REF, (u16)qwc, (void*)data);
}

// A packet that only passes the chain on.
void BuildPassThrough(u8* pkt)
{
    // Takes the same space as an upload packet, with zero quadwords that VIF1 reads as NOPs, so
    // the fixed offsets within a record hold for textures without a palette or levels.
    x_memset(pkt, 0, VRAM_PACKET_BYTES);
    VRAM_SetTag(pkt, DMA_TAG_CNT, 7, nullptr);
    VRAM_SetTag(pkt + 128, DMA_TAG_CNT, 0, nullptr);
}

void BuildPalettePacket(u8* pkt, const x_bitmap& b, s32 slot)
{
    const s32 bpp = Bpp(b);
    // A palette pointer without a size (as a stored image without palette
    // keeps it) is not sent.
    if ((bpp != 4 && bpp != 8) || !b.m_pClut || b.m_ClutSize <= 0)
    {
        BuildPassThrough(pkt);
        return;
    }
    // 256 or 16 32-bit entries; never more than the palette holds.
    s32 qwc = bpp == 8 ? 64 : 4;
    // The palette size is in bytes: 100 bytes allow 6 quadwords, although a 256-entry palette asks
    // for 64.
    if (b.m_ClutSize / 16 < qwc)
        qwc = b.m_ClutSize / 16;
    // This packet leads the record, so its FLUSH makes VIF1 wait for earlier drawing before the
    // slot's memory is overwritten.
    BuildUploadPacket(pkt, true, VRAM_CLUT_POINTERS[slot], 1, GS_PSMCT32, bpp == 8 ? 16 : 8, bpp == 8 ? 16 : 2, qwc,
                      b.m_pClut);
}

void BuildLevelPacket(u8* pkt, const x_bitmap& b, s32 slot, s32 level)
{
    s32 w, h;
    LevelSize(b, level, w, h);
    const s32 bpp = Bpp(b);
    s32       psm = GetFormat(b.m_Format);
    // Bits to quadwords: 64 x 64 at 8 bits is 32768 / 128 = 256. The 64-bit product keeps large
    // sizes from overflowing.
    s32       qwc = (s32)((s64)w * h * bpp / 128);
    s32       tw = w, th = h;
    // The same bytes are sent as a smaller rectangle of 32-bit pixels. An 8-bit 128 x 128 level
    // goes as 64 x 64, and a 4-bit one as 64 x 32: 2048 pixels of 4 bytes are its 8192 bytes.
    // Levels too small for this keep their own format.
    if (b.m_Flags & XBMP_UPLOAD_AS_32)
    {
        if (bpp == 8 && w >= 16)
        {
            tw  = w / 2;
            th  = h / 2;
            psm = GS_PSMCT32;
        }
        else if (bpp == 4 && w >= 32 && h >= w / 2)
        {
            tw  = w <= 128 ? h / 2 : w / 2;
            th  = w <= 128 ? w / 4 : h / 4;
            psm = GS_PSMCT32;
        }
    }
    // A level the bitmap lacks has w = 0, which makes both qwc and the available size 0, so its
    // packet carries no pixels.
    const u8* data = w ? b.GetLevelData(level) : (const u8*)b.m_pData;
    // The upload reads no further than the pixel data goes.
    const s32 avail = w ? (s32)(((const u8*)b.m_pData + b.m_DataSize - data) / 16) : 0;
    if (qwc > avail)
        qwc = avail > 0 ? avail : 0;
    // The swapped copy mirrors the whole pixel block, so the level keeps its byte offset. The
    // lookup goes through m_VRAMID, which has to be set before this runs.
    if (s_Nibbles[b.m_VRAMID] && psm == GS_PSMT4)
        data = s_Nibbles[b.m_VRAMID] + (data - (const u8*)b.m_pData);
    BuildUploadPacket(pkt, false, VRAM_MIP_POINTERS[slot * 4 + level], BufferWidth(tw), psm, tw, th, qwc, data);
}

// Builds the record's last packet: it flushes the texture cache and sets TEX1, TEX0 and the mip
// addresses. Its RET tag takes the DMA back to the display list behind the call. The registers
// written are those of the first context for either slot.
void BuildActivatePacket(u8* pkt, const x_bitmap& b, s32 slot, s32 filterMode)
{
    x_memset(pkt, 0, 128);
    VRAM_SetTag(pkt, DMA_TAG_RET, 7, nullptr);
    u32* vif = (u32*)(pkt + 16);
    vif[2]   = VIF_CODE_FLUSH;
    vif[3]   = VIF_CODE_DIRECT | 6;
    u64* q   = (u64*)(pkt + 32);
    q[0]     = VRAM_GifTag(5, true, GIFTAG_FLG_PACKED, 1, false, 0);
    q[1]     = GIFTAG_REG_AD;

    const s32* row  = x_bitmap::s_Format[(s32)b.m_Format];
    const s32  bpp  = row[x_bitmap::FMT_COL_BPP];
    // A slot has room for three levels after the base, so more mips are ignored; filter mode 0
    // uses the base alone.
    const s32  mxl  = filterMode ? (b.m_NMips < 3 ? b.m_NMips : 3) : 0;
    const s32  mmin = filterMode == 2 ? 5 : 4;
    s32        w0, h0;
    LevelSize(b, 0, w0, h0);

    // A size that is not a power of two is rounded up here, so the texture space can be larger
    // than the image.
    u64 tex0 = GS_Tex0(VRAM_MIP_POINTERS[slot * 4], BufferWidth(w0), GetFormat(b.m_Format), Log2Up(w0), Log2Up(h0),
                       row[x_bitmap::FMT_COL_AMASK] != 0, s_TextureFunction[slot]);
    if (bpp < 32)
        tex0 |= GS_Tex0Clut(VRAM_CLUT_POINTERS[slot], GS_PSMCT32, 0, 0, 1);
    u64 mip1 = 0;
    // MIPTBP1 packs 20 bits per level, a 14-bit address and a 6-bit width: level 1 at bit 0, level
    // 2 at bit 20, level 3 at bit 40. Missing levels stay zero.
    for (s32 l = 1; l <= 3; l++)
    {
        s32 w, h;
        LevelSize(b, l, w, h);
        if (w)
            mip1 |= ((u64)VRAM_MIP_POINTERS[slot * 4 + l] | (u64)BufferWidth(w) << 14) << (20 * (l - 1));
    }
    q[2]  = 0;
    q[3]  = GS_TEXFLUSH;
    // K = -40 has four fraction bits and means -2.5, which moves the level choice towards the
    // larger levels.
    q[4]  = GS_Tex1(0, mxl, 1, mmin, 0, 0, -40);
    q[5]  = GS_TEX1_1;
    q[6]  = tex0;
    q[7]  = GS_TEX0_1;
    q[8]  = mip1;
    q[9]  = GS_MIPTBP1_1;
    q[10] = 0;
    q[11] = GS_MIPTBP2_1;
}

// Packets of this module in the display list: CNT tag, NOP NOP FLUSH
// DIRECT n + 1, a PACKED A+D GIF tag of n writes; returns the writes.
u64* InternalHeader(s32 n)
{
    // For n = 3 this takes 96 bytes, a CNT of 5 quadwords and a DIRECT of 4. The caller must fill
    // all n value and address pairs, since the sizes are already fixed.
    u8* p = DList.Reserve(48 + 16 * n);
    VRAM_SetTag(p, DMA_TAG_CNT, (u16)(2 + n), nullptr);
    DList.ChainTag((_sceDmaTag*)p);
    u32* vif = (u32*)(p + 16);
    vif[0]   = VIF_CODE_NOP;
    vif[1]   = VIF_CODE_NOP;
    vif[2]   = VIF_CODE_FLUSH;
    vif[3]   = VIF_CODE_DIRECT | (u32)(n + 1);
    u64* q   = (u64*)(p + 32);
    q[0]     = VRAM_GifTag(n, true, GIFTAG_FLG_PACKED, 1, false, 0);
    q[1]     = GIFTAG_REG_AD;
    return q + 2;
}

void SendTexFlush()
{
    u64* ad = InternalHeader(1);
    ad[0]   = 0;
    ad[1]   = GS_TEXFLUSH;
}

// Writes the same wrap setting to both contexts.
void SendClamp(u64 clamp)
{
    u64* ad = InternalHeader(3);
    ad[0]   = 0;
    ad[1]   = GS_TEXFLUSH;
    ad[2]   = clamp;
    ad[3]   = GS_CLAMP_1;
    ad[4]   = clamp;
    ad[5]   = GS_CLAMP_2;
}

void ClearRawList() { s_RawCount = 0; }

void FreeNibbles(s32 index)
{
    // Clearing the pointer matters: BuildLevelPacket takes any non-null entry as the copy for that
    // index.
    x_free(s_Nibbles[index]);
    s_Nibbles[index] = nullptr;
}

// False when the copy cannot be made.
bool MakeNibbles(const x_bitmap& b, s32 index)
{
    // Formats that need no swapped copy count as success, so registration goes on.
    if (Bpp(b) != 4 || GetFormat(b.m_Format) != GS_PSMT4 || (b.m_Flags & XBMP_UPLOAD_AS_32) || b.m_DataSize <= 0)
        return true;
    u8* copy = (u8*)x_fn_malloc(b.m_DataSize, __FILE__, __LINE__);
    if (!copy)
        return false;
    const u8* src = (const u8*)b.m_pData;
    // Swaps the two pixels of each byte: 0x12 becomes 0x21. Later changes to the bitmap's pixels
    // do not reach this copy.
    for (s32 i = 0; i < b.m_DataSize; i++)
        copy[i] = (u8)(src[i] << 4 | src[i] >> 4);
    s_Nibbles[index] = copy;
    return true;
}

bool GrowRawList(s32 capacity)
{
    // The list never shrinks here. If the allocation fails, the old list and its capacity remain
    // valid.
    if (capacity <= s_RawCapacity)
        return true;
    PS2_VRAM_Raw_RegisteredTexture_Type* list = (PS2_VRAM_Raw_RegisteredTexture_Type*)x_fn_malloc(
        capacity * (s32)sizeof(PS2_VRAM_Raw_RegisteredTexture_Type), __FILE__, __LINE__);
    if (!list)
        return false;
    if (s_RawCount)
        x_memcpy(list, s_RawList, s_RawCount * (s32)sizeof(*list));
    x_free(s_RawList);
    s_RawList     = list;
    s_RawCapacity = capacity;
    return true;
}
} // namespace

s32 GetFormat(s32 f)
{
    switch (f)
    {
    case 3:
    case 5:
    case 7:
    case 8:
        return GS_PSMT4;
    case 17:
    case 19:
    case 21:
    case 22:
        return GS_PSMT8;
    case 36:
    case 37:
        return GS_PSMCT16;
    case 53:
        return -1;
    default:
        return GS_PSMCT32;
    }
}

// Unlike Log2Up this takes exact powers from 4 to 1024: 256 gives 8, while 300 and 2 give 0.
s32 GetLog2(s32 v)
{
    for (s32 n = 2; n <= 10; n++)
        if (v == 1 << n)
            return n;
    return 0;
}

// Forgets every registration and frees the swapped copies, but does not touch the m_VRAMID of the
// bitmaps. The raw list is emptied and keeps its memory.
void VRAM_Init()
{
    x_memset(s_RegisteredTextures, 0, sizeof(s_RegisteredTextures));
    x_memset(s_RegisteredOwner, 0, sizeof(s_RegisteredOwner));
    x_memset(s_HasChain, 0, sizeof(s_HasChain));
    for (s32 i = 0; i < VRAM_MAX_TEXTURES; i++)
        FreeNibbles(i);
    g_s_CurrentContext_VRAMIDs[0] = g_s_CurrentContext_VRAMIDs[1] = -1;
    x_memset(s_StageBitmaps, 0, sizeof(s_StageBitmaps));
    s_TextureFunction[0] = s_TextureFunction[1] = 0;
    s_PS2_VRAM_Raw_Enabled                      = 0;
    s_PS2_VRAM_SetRawModeOn_HiRes               = 0;
    s_PS2_VRAM_Raw_RegisteredTexture_Top        = VRAM_SLOT_1;
    ClearRawList();
    s_BufferReservedWidth = s_BufferReservedHeight = s_BufferReservedWithDepthBuffer = 0;
    s_BufferReservedDepth                                                            = 32;
    s_BufferReservedWait = s_BufferReserved = s_BufferReservedAddress = 0;
}

void VRAM_NewVramChain() {}

// The end of each chain also advances the reserve countdown.
void VRAM_EndVramChain() { PS2_VRAM_ActuallyReserve(); }

void VRAM_Register(x_bitmap& bitmap) { PS2_VRAM_Register(bitmap, 0); }

// Claims the first free index and builds both slot records. The bitmap's address is kept as the
// owner and its pixels and palette are referenced by DMA, so it must not move or be freed while
// registered.
void PS2_VRAM_Register(x_bitmap& b, s32 filterMode)
{
    if (!ValidFormat(b.m_Format))
        return;
    // Levels must fit their areas of the upload slot, or they would overwrite
    // the next area; such a texture stays unregistered.
    for (s32 l = 0; l < 4; l++)
    {
        // Level 0 has 1024 blocks or 262144 bytes: 512 x 512 at 8 bits or 256 x 256 at 32 bits
        // just fits, 512 x 512 at 32 bits does not.
        s32 w, h;
        LevelSize(b, l, w, h);
        if ((s64)w * h * Bpp(b) / 8 > (s64)s_LevelAreaBlocks[l] * 256)
            return;
    }
    s32 index = 0;
    while (index < VRAM_MAX_TEXTURES && s_RegisteredTextures[index])
        index++;
    // With a full table or no memory for the swapped copy, nothing has been claimed yet and the
    // bitmap stays unregistered.
    if (index == VRAM_MAX_TEXTURES || !MakeNibbles(b, index))
        return;
    s_RegisteredTextures[index] = 1;
    s_RegisteredOwner[index]    = &b;
    // Must come before the packets are built, because BuildLevelPacket finds the swapped pixels by
    // this id.
    b.m_VRAMID                  = (u16)index;
    const bool levels           = b.m_Format != x_bitmap::FMT_16_RG_88;
    s_HasChain[index]           = levels;
    for (s32 slot = 0; slot < 2; slot++)
    {
        u8* rec = s_RegisteredTexturePackets[index * 2 + slot];
        x_memset(rec, 0, VRAM_RECORD_BYTES);
        BuildPalettePacket(rec, b, slot);
        for (s32 l = 0; l < 4; l++)
        {
            if (levels)
                BuildLevelPacket(rec + VRAM_PACKET_BYTES * (1 + l), b, slot, l);
            else
                BuildPassThrough(rec + VRAM_PACKET_BYTES * (1 + l));
        }
        BuildActivatePacket(rec + VRAM_ACTIVATE_OFFSET, b, slot, filterMode);
        ((_sceDmaTag*)rec)->id                           = DMA_TAG_CNT;
        ((_sceDmaTag*)rec)->qwc                          = 7;
        ((_sceDmaTag*)(rec + VRAM_ACTIVATE_OFFSET))->id  = DMA_TAG_RET;
        ((_sceDmaTag*)(rec + VRAM_ACTIVATE_OFFSET))->qwc = 7;
    }
}

void VRAM_UnRegister(x_bitmap& b)
{
    if (b.m_VRAMID == VRAM_NO_ID)
        return;
    const s32 index = b.m_VRAMID;
    b.m_VRAMID      = VRAM_NO_ID;
    // A stale id (copied or loaded with the image) frees nobody else's index.
    if (index < VRAM_MAX_TEXTURES && s_RegisteredOwner[index] == &b)
    {
        s_RegisteredTextures[index] = 0;
        s_RegisteredOwner[index]    = nullptr;
        s_HasChain[index]           = 0;
        FreeNibbles(index);
        // A context still naming this index would otherwise hand out an activation packet for a
        // texture that is gone.
        for (s32 s = 0; s < 2; s++)
            if (g_s_CurrentContext_VRAMIDs[s] == index)
                g_s_CurrentContext_VRAMIDs[s] = -1;
    }
    // The raw list holds bitmap pointers, and this bitmap may be among them.
    ClearRawList();
}

// The owner check rejects a bitmap whose id was copied from another one or was given away since.
xbool VRAM_IsActivatable(const x_bitmap& b)
{
    const s32 index = b.m_VRAMID;
    return index < VRAM_MAX_TEXTURES && s_RegisteredTextures[index] && s_RegisteredOwner[index] == &b &&
           s_HasChain[index];
}

u8* VRAM_GetSlotRecord(s32 index, s32 slot)
{
    // Checks the ranges alone; a record is returned even for an index with no texture.
    if (index < 0 || index >= VRAM_MAX_TEXTURES || slot < 0 || slot > 1)
        return nullptr;
    return s_RegisteredTexturePackets[index * 2 + slot];
}

void VRAM_Activate(const x_bitmap& b, f32)
{
    if (!VRAM_IsActivatable(b))
        return;
    DList.LinkDmaCall((_sceDmaTag*)s_RegisteredTexturePackets[b.m_VRAMID * 2]);
}

void VRAM_ActivateMultiple(s32 count, x_bitmap** bitmaps, f32)
{
    if (count > 2)
        count = 2;
    // Both records write the same first-context registers, so going downwards leaves bitmap 0 in
    // force. Bitmap 1 is uploaded to its own slot and can be switched to through its activation
    // packet.
    for (s32 i = count - 1; i >= 0; i--)
    {
        if (!bitmaps[i] || !VRAM_IsActivatable(*bitmaps[i]))
            continue;
        g_s_CurrentContext_VRAMIDs[i] = bitmaps[i]->m_VRAMID;
        DList.LinkDmaCall((_sceDmaTag*)s_RegisteredTexturePackets[bitmaps[i]->m_VRAMID * 2 + i]);
    }
}

// Returns just the register part of the record, for switching between textures already uploaded
// without sending their pixels again. Null when the slot has no current texture.
void* VRAM_GetVramActivatePacket(s32 slot)
{
    if (slot < 0 || slot > 1 || g_s_CurrentContext_VRAMIDs[slot] < 0)
        return nullptr;
    return s_RegisteredTexturePackets[g_s_CurrentContext_VRAMIDs[slot] * 2 + slot] + VRAM_ACTIVATE_OFFSET;
}

void SetTextureFunction2Decal(s32 slot, x_bitmap* b)
{
    if (!b || slot < 0 || slot > 1 || !VRAM_IsActivatable(*b))
        return;
    // TEX0 is the seventh 64-bit value after the 32 bytes of tag and VIF codes: 32 + 6 * 8 = 80.
    // The edit of bits 35 and 36 stays in the record, so it holds for later activations too, and
    // for calls already in the list that the DMA has not read.
    u64* tex0 = (u64*)(s_RegisteredTexturePackets[b->m_VRAMID * 2 + slot] + VRAM_ACTIVATE_OFFSET + 80);
    *tex0     = (*tex0 & ~(3ull << 35)) | 1ull << 35;
}

// Takes an index without building a record: with s_HasChain at 0, the activation calls pass over
// this bitmap. When the table is full, the bitmap is left unchanged.
void VRAM_RegisterDefaultRenderTarget(x_bitmap& b, int, int, int)
{
    for (s32 i = 0; i < VRAM_MAX_TEXTURES; i++)
        if (!s_RegisteredTextures[i])
        {
            s_RegisteredTextures[i] = 1;
            s_RegisteredOwner[i]    = &b;
            s_HasChain[i]           = 0;
            b.m_VRAMID              = (u16)i;
            return;
        }
}

void VRAM_RegisterRenderTarget(x_bitmap&, int) {}
void VRAM_UnRegisterRenderTarget(x_bitmap&) {}

void VRAM_ActivateStage(const x_bitmap& b, int stage)
{
    if (stage < 0 || stage >= VRAM_MAX_STAGES)
        return;
    // Remembered even when the bitmap cannot be activated, so later passes can ask for it.
    s_StageBitmaps[stage] = &b;
    // The GS has two texture contexts: stages past them are drawn in later
    // passes, which set their texture themselves.
    if (stage < 2 && VRAM_IsActivatable(b))
    {
        g_s_CurrentContext_VRAMIDs[stage] = b.m_VRAMID;
        DList.LinkDmaCall((_sceDmaTag*)s_RegisteredTexturePackets[b.m_VRAMID * 2 + stage]);
    }
}

void VRAM_DeactivateStage(int stage)
{
    if (stage < 0 || stage >= VRAM_MAX_STAGES)
        return;
    // Only the bookkeeping changes; nothing is added to the display list.
    s_StageBitmaps[stage] = nullptr;
    if (stage < 2)
        g_s_CurrentContext_VRAMIDs[stage] = -1;
}

const x_bitmap* VRAM_GetStageBitmap(int stage)
{
    return stage >= 0 && stage < VRAM_MAX_STAGES ? s_StageBitmaps[stage] : nullptr;
}
void PS2_VRAM_SetFrameBufferTextureForShadows() {}
int  VRAM_GetRenderTargetBitmapFormat() { return x_bitmap::FMT_P8_ABGR_8888; }
int  VRAM_GetRenderTargetSuggestedWidth() { return 256; }
int  VRAM_GetRenderTargetSuggestedHeight() { return 256; }

// Only the value 1 leaves an axis's bit clear: (1, 1) gives 0, (1, 0) gives 4 and (0, 0) gives 5,
// the value that the shadow call sends.
void VRAM_SetWrapMode(s32 u, s32 v) { SendClamp((u64)((u != 1 ? 1 : 0) | (v == 1 ? 0 : 4))); }

void PS2_VRAM_SendClampRegsForShadows() { SendClamp(5); }

// ---------------------------------------------------------------------------
// Raw mode

void PS2_VRAM_ReserveRawTextureList(int entries) { GrowRawList(entries); }

void PS2_VRAM_ReleaseRawTextureList()
{
    x_free(s_RawList);
    s_RawList     = nullptr;
    s_RawCount    = 0;
    // With the capacity at 0, the next placement allocates a new list.
    s_RawCapacity = 0;
}

void PS2_VRAM_SetRawModeOn(s32 hiRes)
{
    // A second call is ignored while raw mode is on, even with another hiRes value.
    if (s_PS2_VRAM_Raw_Enabled)
        return;
    // Each of the two chain ends also counts the reserve wait down by one.
    VRAM_EndVramChain();
    VRAM_NewVramChain();
    VRAM_EndVramChain();
    s_PS2_VRAM_SetRawModeOn_HiRes = hiRes;
    SendTexFlush();
    s_PS2_VRAM_Raw_Enabled               = 1;
    // Every raw session starts placing from a fixed address again; hiRes 1 selects a different
    // start.
    s_PS2_VRAM_Raw_RegisteredTexture_Top = hiRes == 1 ? VRAM_DEPTH_BUFFER : VRAM_SLOT_1;
}

void PS2_VRAM_SetRawModeOff()
{
    if (!s_PS2_VRAM_Raw_Enabled)
        return;
    s_PS2_VRAM_SetRawModeOn_HiRes = 0;
    SendTexFlush();
    VRAM_NewVramChain();
    VRAM_EndVramChain();
    VRAM_NewVramChain();
    s_PS2_VRAM_Raw_Enabled = 0;
    // The placements end with the session, so a bitmap gets a new address the next time.
    ClearRawList();
}

s32 PS2_VRAM_IsRawModeOn() { return s_PS2_VRAM_Raw_Enabled; }
s32 PS2_VRAM_GetRawTop() { return s_PS2_VRAM_Raw_RegisteredTexture_Top; }

void PS2_VRAM_RegisterRawTexture(x_bitmap* b)
{
    if (s_PS2_VRAM_Raw_Enabled && b)
        s_PS2_VRAM_FindOrRegisterRawTexture(b);
}

// Returns the block address of a bitmap and places it on first use. A repeated call finds the same
// address, which lets drawing into a bitmap and texturing from it meet in the same memory.
s32 s_PS2_VRAM_FindOrRegisterRawTexture(x_bitmap* b)
{
    for (s32 i = 0; i < s_RawCount; i++)
        if (s_RawList[i].bitmap == b)
            return (s32)s_RawList[i].address;
    s32 w = b->GetLevelWidth(0), h = b->GetLevelHeight(0);
    if (s_PS2_VRAM_SetRawModeOn_HiRes)
    {
        w *= 2;
        h *= 2;
    }
    // Four bytes per pixel in 256-byte blocks: 256 x 256 takes 1024 blocks, or 4096 when high
    // resolution doubles both sides.
    const s64 blocks = (s64)w * h * 4 / 256;
    const s32 top    = s_PS2_VRAM_Raw_RegisteredTexture_Top;
    if (w <= 0 || h <= 0 || top + blocks > VRAM_END)
        return VRAM_RAW_NO_ROOM;
    // The capacity goes 8, 16, 32 and so on. A failure returns before the top moves, so no memory
    // is claimed.
    if (s_RawCount == s_RawCapacity && !GrowRawList(s_RawCapacity ? s_RawCapacity * 2 : 8))
        return VRAM_RAW_NO_ROOM;
    s_RawList[s_RawCount].address = (u32)top;
    s_RawList[s_RawCount].bitmap  = b;
    s_RawCount++;
    s_PS2_VRAM_Raw_RegisteredTexture_Top = top + (s32)blocks;
    return top;
}

void PS2_VRAM_SetRawTexture(x_bitmap* b, s32 alpha)
{
    if (!s_PS2_VRAM_Raw_Enabled || !b)
        return;
    const s32 address = s_PS2_VRAM_FindOrRegisterRawTexture(b);
    if (address == VRAM_RAW_NO_ROOM)
        return;
    s32 w = b->GetLevelWidth(0), h = b->GetLevelHeight(0);
    if (s_PS2_VRAM_SetRawModeOn_HiRes)
    {
        w *= 2;
        h *= 2;
    }
    // The width must be at least 64 and both sides powers of two up to 1024, since w / 64 and
    // GetLog2 give 0 otherwise.
    const u64 tex0 = GS_Tex0(address, w / 64, GS_PSMCT32, GetLog2(w), GetLog2(h), alpha > 0, 0);
    // Both contexts get the same texture, so it applies whichever one the drawing uses.
    u64*      ad   = InternalHeader(5);
    ad[0]          = 0;
    ad[1]          = GS_TEXFLUSH;
    ad[2]          = 0x121;
    ad[3]          = GS_TEX1_1;
    ad[4]          = tex0;
    ad[5]          = GS_TEX0_1;
    ad[6]          = 0x121;
    ad[7]          = GS_TEX1_2;
    ad[8]          = tex0;
    ad[9]          = GS_TEX0_2;
}

namespace
{

// Drawing goes into W x H pixels at ADDRESS, centred on the GS's coordinate
// space.
void RedirectDrawing(s32 address, s32 w, s32 h, bool setFormat)
{
    // The frame base counts pages of 32 blocks, so the address should be a multiple of 32. These
    // settings last until the two custom flags are cleared.
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 1);
    PS2_SetContextEntry(PS2_CS_FRAME_BASE, address / 32);
    PS2_SetContextEntry(PS2_CS_FRAME_WIDTH, w);
    if (setFormat)
        PS2_SetContextEntry(PS2_CS_FRAME_FORMAT, GS_PSMCT32);
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 1);
    // Offsets are in sixteenths of a pixel: a width of 256 gives (2048 - 128) * 16 = 30720.
    PS2_SetContextEntry(PS2_CS_OFFSET_X, (2048 - w / 2) * 16);
    PS2_SetContextEntry(PS2_CS_OFFSET_Y, (2048 - h / 2) * 16);
    PS2_SetContextEntry(PS2_CS_SCISSOR_X, 0);
    PS2_SetContextEntry(PS2_CS_SCISSOR_Y, 0);
    PS2_SetContextEntry(PS2_CS_SCISSOR_W, w);
    PS2_SetContextEntry(PS2_CS_SCISSOR_H, h);
    PS2_ApplyDisplayChanges(0);
}

// The frame buffer as 140 pages of 64 x 32, each drawn as one sprite onto
// its share of the target.
void BufferToTexture(s32 source, s32 address, s32 w, s32 h, f32 r, f32 g, f32 b, f32 a, s32 frontFix)
{
    // Blending computes (A - B) * C + D; with A and B equal the source colour passes through
    // unchanged.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendFix, RenderState::Enable, 128);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::ZTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Apply();
    // For other alphas B and D become zero, so the source colour is scaled by its alpha.
    if (a != 1.0f)
    {
        RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
        RenderState::Set(RenderState::BlendB, RenderState::Zero);
        RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
        RenderState::Set(RenderState::BlendD, RenderState::Zero);
        RenderState::Set(RenderState::BlendFix, RenderState::Enable, frontFix);
        RenderState::Apply();
    }
    RedirectDrawing(address, w, h, true);

    // The same origin as in RedirectDrawing, so the sprites start at the target's top left pixel.
    // Ten columns of 64 and 14 rows of 32 cover 640 x 448; for a 256 wide target each column is
    // 25.6 pixels.
    const s32 ox = (2048 - w / 2) * 16, oy = (2048 - h / 2) * 16;
    const f32 cw = (f32)w / 10.0f, ch = (f32)h / 14.0f;
    const u32 cr = (u32)(s32)(128.0f * r), cg = (u32)(s32)(128.0f * g), cb = (u32)(s32)(128.0f * b);
    const u32 ca = (u32)(s32)(128.0f * a) / 2;
    // One sprite takes 208 bytes: the tag and 12 quadwords, of which DIRECT passes 11 (GIF tag, 3
    // writes, GIF tag, 2 vertices of 3).
    u8*       p  = DList.Reserve(140 * 208);
    for (s32 row = 0; row < 14; row++)
        for (s32 col = 0; col < 10; col++, p += 208)
        {
            VRAM_SetTag(p, DMA_TAG_CNT, 12, nullptr);
            DList.ChainTag((_sceDmaTag*)p);
            u32* vif = (u32*)(p + 16);
            vif[0]   = VIF_CODE_NOP;
            vif[1]   = VIF_CODE_NOP;
            vif[2]   = VIF_CODE_FLUSH;
            vif[3]   = VIF_CODE_DIRECT | 11;
            u64* q   = (u64*)(p + 32);
            q[0]     = VRAM_GifTag(3, true, GIFTAG_FLG_PACKED, 1, false, 0);
            q[1]     = GIFTAG_REG_AD;
            q[2]     = 0;
            q[3]     = GS_TEXFLUSH;
            q[4]     = 0x121;
            q[5]     = GS_TEX1_1;
            // Each page is a 64 x 32 texture of its own, 32 blocks after the last: row 1, column 2
            // starts 12 * 32 = 384 blocks in.
            q[6]     = GS_Tex0(source + (col + 10 * row) * 32, 1, GS_PSMCT32, 6, 5, 1, 0);
            q[7]     = GS_TEX0_1;
            q[8]     = VRAM_GifTag(2, true, GIFTAG_FLG_PACKED, 3, true, 0x15E);
            q[9]     = GIFTAG_REG_UV | GIFTAG_REG_RGBAQ << 4 | GIFTAG_REG_XYZ2 << 8;
            u32* v   = (u32*)(q + 10);
            for (s32 k = 0; k < 2; k++, v += 12)
            {
                v[0]  = k ? 64 << 4 : 0;
                v[1]  = k ? 32 << 4 : 0;
                v[2]  = 0;
                v[3]  = 0;
                v[4]  = cr;
                v[5]  = cg;
                v[6]  = cb;
                v[7]  = ca;
                // Computed from col + k, so one sprite's right edge and the next one's left edge
                // round to the same value: 25.6 * 16 becomes 409 in both, leaving no gap.
                v[8]  = (u32)(ox + (s32)(16.0f * ((f32)(col + k) * cw)));
                v[9]  = (u32)(oy + (s32)(16.0f * ((f32)(row + k) * ch)));
                v[10] = 1;
                v[11] = 0;
            }
        }
    // Ends the redirection, but the blend, test and depth states set above remain for the caller
    // to replace.
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 0);
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 0);
    PS2_ApplyDisplayChanges(0);
}

// The odd or even state selects the buffer, and FrontBuffer returns the other one.
s32 BackBuffer() { return PS2FRAMEBUFF_GetOddEven() ? VRAM_FRAME_BUFFER_1 : VRAM_FRAME_BUFFER_0; }
s32 FrontBuffer() { return PS2FRAMEBUFF_GetOddEven() ? VRAM_FRAME_BUFFER_0 : VRAM_FRAME_BUFFER_1; }

// The placement and size of a raw bitmap; false when it has no room.
bool RawTarget(x_bitmap& b, s32& address, s32& w, s32& h)
{
    if (!s_PS2_VRAM_Raw_Enabled)
        return false;
    // Places the bitmap if it has no address yet, so a copy can be its first use.
    address = s_PS2_VRAM_FindOrRegisterRawTexture(&b);
    if (address == VRAM_RAW_NO_ROOM)
        return false;
    w = b.GetLevelWidth(0);
    h = b.GetLevelHeight(0);
    if (s_PS2_VRAM_SetRawModeOn_HiRes)
    {
        w *= 2;
        h *= 2;
    }
    return true;
}
} // namespace

void PS2_VRAM_SetRawRenderTarget(x_bitmap* b)
{
    if (!s_PS2_VRAM_Raw_Enabled || !b)
        return;
    const s32 address = s_PS2_VRAM_FindOrRegisterRawTexture(b);
    if (address == VRAM_RAW_NO_ROOM)
        return;
    // Leaves the frame format entry as it is, unlike the buffer copies.
    RedirectDrawing(address, b->GetLevelWidth(0), b->GetLevelHeight(0), false);
}

void PS2_VRAM_SetRawRenderTarget(PS2_VRAM_Raw_Buffer_Type type, u32 mask, s32 force)
{
    // Works for the frame buffer type alone; force 1 allows it outside raw mode.
    if ((!s_PS2_VRAM_Raw_Enabled && force != 1) || type != PS2_VRAM_RAW_FRAMEBUFFER)
        return;
    // Ends a redirection: the custom flags are cleared and the stored base, width and format are
    // set back as well.
    PS2_SetContextEntry(PS2_CS_CUSTOM_ZBUF, 0);
    PS2_SetContextEntry(PS2_CS_ZBUF_BASE, 280);
    PS2_SetContextEntry(PS2_CS_ZBUF_FORMAT, 0);
    PS2_SetContextEntry(PS2_CS_CUSTOM_FRAME, 0);
    PS2_SetContextEntry(PS2_CS_FRAME_BASE, 0);
    PS2_SetContextEntry(PS2_CS_FRAME_WIDTH, 640);
    PS2_SetContextEntry(PS2_CS_FRAME_FORMAT, GS_PSMCT32);
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, (s32)mask);
    RenderState::Apply();
    PS2_SetContextEntry(PS2_CS_CUSTOM_OFFSET_SCISSOR, 0);
    PS2_ApplyDisplayChanges(0);
}

void VRAM_BackbufferToTexture(s32 address, s32 w, s32 h, f32 r, f32 g, f32 b, f32 a, s32 force)
{
    if (s_PS2_VRAM_Raw_Enabled || force == 1)
        BufferToTexture(BackBuffer(), address, w, h, r, g, b, a, 63);
}

void VRAM_FrontbufferToTexture(s32 address, s32 w, s32 h, f32 r, f32 g, f32 b, f32 a, s32 force)
{
    if (s_PS2_VRAM_Raw_Enabled || force == 1)
        BufferToTexture(FrontBuffer(), address, w, h, r, g, b, a, 100);
}

void VRAM_BackbufferToTexture(x_bitmap& bitmap, f32 r, f32 g, f32 b, f32 a)
{
    s32 address, w, h;
    // RawTarget has already checked raw mode, so the call below can pass force as 1.
    if (RawTarget(bitmap, address, w, h))
        VRAM_BackbufferToTexture(address, w, h, r, g, b, a, 1);
}

void VRAM_FrontbufferToTexture(x_bitmap& bitmap, f32 r, f32 g, f32 b, f32 a)
{
    s32 address, w, h;
    if (RawTarget(bitmap, address, w, h))
        VRAM_FrontbufferToTexture(address, w, h, r, g, b, a, 1);
}

// ---------------------------------------------------------------------------
// Reserve

void PS2_VRAM_Reserve(s32 w, s32 h, s32 depthBuffer, s32 is16)
{
    const s32 depth = is16 == 1 ? 16 : 32;
    // Repeating the current request does not restart the countdown, so it may be made every frame.
    if (w == s_BufferReservedWidth && h == s_BufferReservedHeight && depthBuffer == s_BufferReservedWithDepthBuffer &&
        depth == s_BufferReservedDepth)
        return;
    s_BufferReservedWidth           = w;
    s_BufferReservedHeight          = h;
    s_BufferReservedWithDepthBuffer = depthBuffer;
    s_BufferReservedDepth           = depth;
    // The new size takes effect at the third VRAM_EndVramChain from here; until then the reserve
    // does not count as in use.
    s_BufferReservedWait            = 3;
}

void PS2_VRAM_ActuallyReserve()
{
    if (s_BufferReservedWait > 0)
        s_BufferReservedWait--;
    if (s_BufferReservedWait == 0)
    {
        // 256 x 256 at 32 bits is 1024 blocks, and 2048 with a depth buffer of the same size. The
        // area ends at VRAM_END, so a larger request starts lower.
        s32 blocks = s_BufferReservedWidth * s_BufferReservedHeight * s_BufferReservedDepth / 8 / 256;
        if (s_BufferReservedWithDepthBuffer)
            blocks *= 2;
        s_BufferReserved        = blocks;
        s_BufferReservedAddress = VRAM_END - blocks;
    }
}

// A request with width 0 gives the reserve up.
bool PS2_VRAM_IsReserveInUse() { return s_BufferReservedWait == 0 && s_BufferReservedWidth > 0; }

s32 PS2_VRAM_GetReservedAddress() { return PS2_VRAM_IsReserveInUse() ? s_BufferReservedAddress : 0; }
