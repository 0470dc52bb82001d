/*
 * Tests how bitmaps are registered as textures, uploaded into GS memory and selected for drawing.
 * Registering gives a bitmap an index and builds one packet record for each of two slots.
 * Activating adds a DMA call to such a record, and the record's final RET tag leads back to the
 * display list. Some tests read the record bytes directly, while others send the list to the
 * emulated DMA and GS and inspect pixels and traced register writes. The fixture rebuilds memory,
 * both lists and the VRAM state for each test, so indices start again from 0.
 */
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "engine/gfx/PS2_GsRegs.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "host/gs.h"
#include "support/ArenaBuffer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
typedef x_bitmap B;

// Offsets within a slot record.
enum
{
    // A record holds the palette transfer, four level transfers and the register packet. Each
    // transfer takes 144 bytes, so the registers start at 144 + 4 * 144 = 720. The offsets from
    // BITBLTBUF to REFTAG count from the start of a transfer, those from TEX1 on from the start of
    // the record.
    PAL       = 0,
    LEVEL0    = 144,
    ACTIVATE  = 720,
    BITBLTBUF = 48,
    TRXREG    = 80,
    IMAGETAG  = 112,
    REFTAG    = 128,
    TEX1      = ACTIVATE + 64,
    TEX0      = ACTIVATE + 80,
    MIPTBP1   = ACTIVATE + 96,
};

// Copies the eight bytes out, so the record needs no u64 alignment.
u64 At(const u8* p, s32 offset)
{
    u64 v;
    memcpy(&v, p + offset, 8);
    return v;
}
// Returns n bits of v starting at bit lo. The result is 32 bits wide, and n must stay below 64 for
// the shift to be defined.
u32 VramBits(u64 v, int lo, int n) { return (u32)((v >> lo) & ((1ull << n) - 1)); }

// A bitmap that owns its pixels (and a 256- or 16-entry palette).
struct Tex
{
    x_bitmap b;
    // Builds the pixels and, for a paletted format, the palette from the format table. An 8-bit
    // texture gets 1 << 8 = 256 entries, which at 32 bits each take 1024 bytes. The memory comes
    // from x_fn_malloc, so a Tex can only be made between x_MemoryInit and x_MemoryKill.
    Tex(s32 fmt, s32 w, s32 h, u16 flags = 0, s32 mips = 0)
    {
        const s32* row   = B::s_Format[fmt];
        const s32  bytes = w * h * row[B::FMT_COL_BPP] / 8;
        u8*        data  = (u8*)x_fn_malloc(bytes, __FILE__, __LINE__);
        // Since 7 is odd, 256 bytes in a row are all different, so a misplaced upload shows up in
        // the pixel checks.
        for (s32 i = 0; i < bytes; i++)
            data[i] = (u8)(i * 7 + 3);
        void* clut = nullptr;
        s32   cb = 0, entries = 0;
        if (row[B::FMT_COL_PALETTED])
        {
            entries = 1 << row[B::FMT_COL_BPP];
            cb      = entries * row[B::FMT_COL_COLOR_BITS] / 8;
            clut    = x_fn_malloc(cb, __FILE__, __LINE__);
            for (s32 i = 0; i < cb / 4; i++)
                ((u32*)clut)[i] = 0x80000000u | (u32)i * 0x010203;
        }
        b.SetupBitmap(fmt, w, h, w, h, 1, bytes, data, clut != nullptr, cb, clut, entries, mips);
        b.m_Flags |= flags;
    }
};

class Vram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The memory manager is started before everything else here and TearDown stops it last.
        x_MemoryInit();
        HOST_DmaResetAll();
        HOST_GsReset();
        DList.Init(0x10000);
        GifList.Init(0x100);
        VRAM_Init();
    }
    void TearDown() override
    {
        PS2_VRAM_ReleaseRawTextureList();
        DList.Kill();
        GifList.Kill();
        HOST_DmaResetAll();
        x_MemoryKill();
    }
    // Closes the list with an end tag and sends the current half. A failed ASSERT leaves only this
    // function; the calling test goes on.
    static void Send()
    {
        AddDMAEnd();
        sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), DList.m_CurrentHalf);
        ASSERT_EQ(HOST_DmaErrors(), 0);
    }
    // Collects the CALL tags by walking back from the newest tag. Inserting at the front restores
    // the order in which they were added.
    static std::vector<const _sceDmaTag*> Calls()
    {
        std::vector<const _sceDmaTag*> v;
        for (const _sceDmaTag* t = DList.m_LastTag; t; t = t->link)
            if (t->id == DMA_TAG_CALL)
                v.insert(v.begin(), t);
        return v;
    }
    // Gives the last value written to a register since tracing began, or all ones if it was not
    // written. HOST_GsTraceStart has to come before the Send that is to be examined.
    static u64 LastWrite(u32 reg)
    {
        u64 v = ~0ull;
        for (const HostGsTraceEntry& e : HOST_GsTrace())
            if (e.addr == reg)
                v = e.data;
        return v;
    }
};
} // namespace

TEST_F(Vram, PacketsOfAn8BitTexture)
{
    Tex t(B::FMT_P8_ABGR_8888, 256, 256);
    VRAM_Register(t.b);
    ASSERT_EQ(t.b.m_VRAMID, 0);
    for (s32 slot = 0; slot < 2; slot++)
    {
        const u8* r = VRAM_GetSlotRecord(0, slot);
        EXPECT_EQ(r[3], DMA_TAG_CNT);
        // Seven quadwords follow the tag, which brings the chain to the next tag at 16 + 7 * 16 =
        // 128, the REFTAG offset.
        EXPECT_EQ(*(const u16*)r, 7);
        // Palette: 16 x 16 PSMCT32 at the slot's palette area, 64 quadwords.
        EXPECT_EQ(VramBits(At(r, BITBLTBUF), 32, 14), (u32)VRAM_CLUT_POINTERS[slot]);
        EXPECT_EQ(VramBits(At(r, TRXREG), 0, 12), 16u);
        EXPECT_EQ(VramBits(At(r, TRXREG), 32, 12), 16u);
        EXPECT_EQ(VramBits(At(r, IMAGETAG), 0, 15), 64u);
        EXPECT_EQ(r[REFTAG + 3], DMA_TAG_REF);
        EXPECT_EQ(*(const u32*)(r + REFTAG + 4), t.b.m_pClut.Address());
        // DIRECT counts what goes on to the GS: the 6 quadwords from offset 32 to 128 and the 64
        // quadwords of palette that the REF tag brings in.
        EXPECT_EQ(*(const u32*)(r + 28), VIF_CODE_DIRECT | (6 + 64));
        // Level 0: buffer width 4, PSMT8, 4096 quadwords of the pixels.
        const u64 blt = At(r, LEVEL0 + BITBLTBUF);
        EXPECT_EQ(VramBits(blt, 32, 14), (u32)VRAM_MIP_POINTERS[slot * 4]);
        EXPECT_EQ(VramBits(blt, 48, 6), 4u);
        EXPECT_EQ(VramBits(blt, 56, 6), (u32)GS_PSMT8);
        // 256 * 256 bytes / 16 = 4096 quadwords.
        EXPECT_EQ(*(const u16*)(r + LEVEL0 + REFTAG), 4096);
        EXPECT_EQ(*(const u32*)(r + LEVEL0 + REFTAG + 4), t.b.m_pData.Address());
        // Levels 1-3 transfer nothing.
        for (s32 l = 1; l < 4; l++)
        {
            // Unused levels stay in the record as empty transfers, so the chain runs through the
            // same layout whatever the number of levels.
            EXPECT_EQ(At(r, LEVEL0 + 144 * l + TRXREG), 0u);
            EXPECT_EQ(*(const u16*)(r + LEVEL0 + 144 * l + REFTAG), 0);
        }
        EXPECT_EQ(r[ACTIVATE + 3], DMA_TAG_RET);
        const u64 tex0 = At(r, TEX0);
        EXPECT_EQ(VramBits(tex0, 0, 14), (u32)VRAM_MIP_POINTERS[slot * 4]);
        EXPECT_EQ(VramBits(tex0, 14, 6), 4u);
        EXPECT_EQ(VramBits(tex0, 20, 6), (u32)GS_PSMT8);
        // Width and height are stored as powers of two: 256 is 1 << 8.
        EXPECT_EQ(VramBits(tex0, 26, 4), 8u);
        EXPECT_EQ(VramBits(tex0, 30, 4), 8u);
        EXPECT_EQ(VramBits(tex0, 34, 1), 1u);
        EXPECT_EQ(VramBits(tex0, 37, 14), (u32)VRAM_CLUT_POINTERS[slot]);
        EXPECT_EQ(VramBits(tex0, 61, 3), 1u);
        EXPECT_EQ(At(r, MIPTBP1), 0u);
    }
    // An intensity image keeps whatever palette word its file held: no
    // palette is sent from it.
    ArenaBuffer<u8> pixels(16 * 16);
    x_bitmap        i8;
    // The bitmap only borrows the pixels. The buffer is declared first and so outlives it.
    i8.SetupBitmap(B::FMT_I8, 16, 16, 16, 16, 0, (s32)pixels.bytes(), pixels.data(), 0, 0, nullptr, 0, 0);
    i8.m_pClut.SetAddress(0x1234);
    VRAM_Register(i8);
    const u8* r = VRAM_GetSlotRecord(i8.m_VRAMID, 0);
    EXPECT_EQ(r[REFTAG + 3], DMA_TAG_CNT);
    EXPECT_EQ(*(const u16*)(r + REFTAG), 0);
    // The made-up address is taken out again before the bitmap goes out of scope.
    i8.m_pClut = nullptr;
}

TEST_F(Vram, FormatsPaletteAndTextureRegisters)
{
    struct
    {
        s32 fmt, w, h;
        // The buffer width counts 64 pixels and is at least 1, so a 32-wide texture has 1 and a
        // 128-wide one 2. clutPacket is the palette size in quadwords: 16 entries of 4 bytes make
        // 4, and 0 means no palette is sent.
        u32 psm, tcc, tbw, clutPacket;
    } cases[] = {
        {B::FMT_32_ABGR_8888, 64, 64, GS_PSMCT32, 1, 1, 0}, {B::FMT_32_URGB_8888, 64, 64, GS_PSMCT32, 0, 1, 0},
        {B::FMT_32_ABGR_8888, 32, 8, GS_PSMCT32, 1, 1, 0},  {B::FMT_16_ABGR_1555, 128, 16, GS_PSMCT16, 1, 2, 0},
        {B::FMT_P4_ABGR_8888, 256, 16, GS_PSMT4, 1, 4, 4},  {B::FMT_P8_URGB_8888, 16, 16, GS_PSMT8, 0, 1, 64},
    };
    for (auto c : cases)
    {
        Tex t(c.fmt, c.w, c.h);
        VRAM_Register(t.b);
        const u8* r = VRAM_GetSlotRecord(t.b.m_VRAMID, 0);
        if (c.clutPacket)
            EXPECT_EQ(VramBits(At(r, IMAGETAG), 0, 15), c.clutPacket);
        else
        {
            // Pass-through: the second tag is an empty CNT.
            EXPECT_EQ(r[REFTAG + 3], DMA_TAG_CNT);
            EXPECT_EQ(*(const u16*)(r + REFTAG), 0);
            EXPECT_EQ(At(r, BITBLTBUF), 0u);
        }
        const u64 tex0 = At(r, TEX0);
        EXPECT_EQ(VramBits(tex0, 20, 6), c.psm) << c.fmt;
        EXPECT_EQ(VramBits(tex0, 34, 1), c.tcc) << c.fmt;
        EXPECT_EQ(VramBits(tex0, 14, 6), c.tbw) << c.fmt;
        // The CLUT load field is also 1 for the 16-bit format, although it sends no palette.
        EXPECT_EQ(VramBits(tex0, 61, 3), c.fmt == B::FMT_16_ABGR_1555 || c.clutPacket ? 1u : 0u) << c.fmt;
        VRAM_UnRegister(t.b);
    }
    // This format has no GS pixel mode.
    EXPECT_EQ(GetFormat(B::FMT_16_RG_88), -1);
}

TEST_F(Vram, UploadAs32Sizes)
{
    struct
    {
        s32 fmt, w, h;
        // The size and mode of the transfer, not of the texture. The byte count stays the same:
        // 128 x 64 at 8 bits is 8192 bytes, as is 64 x 32 at 32 bits. The last two cases are
        // uploaded in their own size and mode despite the flag.
        u32 tw, th, psm;
    } cases[] = {
        {B::FMT_P8_ABGR_8888, 128, 64, 64, 32, GS_PSMCT32},   {B::FMT_P4_ABGR_8888, 128, 128, 64, 32, GS_PSMCT32},
        {B::FMT_P4_ABGR_8888, 256, 128, 128, 32, GS_PSMCT32}, {B::FMT_P8_ABGR_8888, 8, 8, 8, 8, GS_PSMT8},
        {B::FMT_P4_ABGR_8888, 64, 16, 64, 16, GS_PSMT4},
    };
    for (auto c : cases)
    {
        Tex t(c.fmt, c.w, c.h, XBMP_UPLOAD_AS_32);
        VRAM_Register(t.b);
        const u8* r = VRAM_GetSlotRecord(t.b.m_VRAMID, 0);
        EXPECT_EQ(VramBits(At(r, LEVEL0 + TRXREG), 0, 12), c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(VramBits(At(r, LEVEL0 + TRXREG), 32, 12), c.th) << c.w << "x" << c.h;
        EXPECT_EQ(VramBits(At(r, LEVEL0 + BITBLTBUF), 56, 6), c.psm);
        // The texture registers keep the texture's own mode.
        EXPECT_EQ(VramBits(At(r, TEX0), 20, 6), (u32)GetFormat(c.fmt));
        VRAM_UnRegister(t.b);
    }
}

TEST_F(Vram, FilterModesAndMipPointers)
{
    Tex t(B::FMT_32_ABGR_8888, 256, 256, 0, 8);
    // Eight is passed and five comes back. The record has room for level 0 and three more, hence
    // the MXL of 3 below.
    ASSERT_EQ(t.b.m_NMips, 5);
    PS2_VRAM_Register(t.b, 2);
    const u8* r    = VRAM_GetSlotRecord(t.b.m_VRAMID, 1);
    const u64 tex1 = At(r, TEX1);
    EXPECT_EQ(VramBits(tex1, 2, 3), 3u);       // MXL
    EXPECT_EQ(VramBits(tex1, 5, 1), 1u);       // MMAG linear
    EXPECT_EQ(VramBits(tex1, 6, 3), 5u);       // MMIN
    // K is a signed 12-bit number with 4 fraction bits: 0xFD8 is -40, and -40 / 16 = -2.5.
    EXPECT_EQ(VramBits(tex1, 32, 12), 0xFD8u); // K = -2.5
    const u64 mip = At(r, MIPTBP1);
    // The levels follow each other in slot 1 from block 14912. Level 0 takes 256 * 256 * 4 / 256 =
    // 1024 blocks, which puts level 1 at 15936; its 256 blocks lead to 16192 and the 64 of level 2
    // to 16256.
    EXPECT_EQ(VramBits(mip, 0, 14), 15936u);
    EXPECT_EQ(VramBits(mip, 14, 6), 2u);
    EXPECT_EQ(VramBits(mip, 20, 14), 16192u);
    EXPECT_EQ(VramBits(mip, 34, 6), 1u);
    EXPECT_EQ(VramBits(mip, 40, 14), 16256u);
    EXPECT_EQ(VramBits(mip, 54, 6), 1u);
    EXPECT_EQ(*(const u16*)(r + LEVEL0 + 144 * 3 + REFTAG), 32 * 32 * 32 / 128);

    Tex m(B::FMT_32_ABGR_8888, 64, 64, 0, 8);
    PS2_VRAM_Register(m.b, 1);
    // Mode 1 picks the nearest mip level (4), where mode 2 above blends between two (5).
    EXPECT_EQ(VramBits(At(VRAM_GetSlotRecord(m.b.m_VRAMID, 0), TEX1), 6, 3), 4u);
    // Registering again rewrites the record, now without mip levels.
    VRAM_Register(m.b);
    EXPECT_EQ(VramBits(At(VRAM_GetSlotRecord(m.b.m_VRAMID, 0), TEX1), 2, 3), 0u);
}

TEST_F(Vram, ActivationUploadsIntoTheSlotAndSetsRegisters)
{
    Tex t32(B::FMT_32_ABGR_8888, 64, 32);
    Tex t8(B::FMT_P8_ABGR_8888, 64, 16);
    Tex t4(B::FMT_P4_ABGR_8888, 32, 8);
    VRAM_Register(t32.b);
    VRAM_Register(t8.b);
    VRAM_Register(t4.b);
    // Tracing starts before the first Send, since LastWrite sees only what was traced.
    HOST_GsTraceStart();

    VRAM_Activate(t32.b);
    Send();
    const u32* px = (const u32*)t32.b.m_pData;
    for (u32 y = 0; y < 32; y += 5)
        for (u32 x = 0; x < 64; x += 3)
            ASSERT_EQ(HOST_GsReadPixel(VRAM_SLOT_0, 1, GS_PSMCT32, x, y), px[y * 64 + x]);
    EXPECT_EQ(LastWrite(GS_TEX0_1), At(VRAM_GetSlotRecord(t32.b.m_VRAMID, 0), TEX0));

    // Two at once: the second goes to slot 1 first, the first to slot 0 last.
    DList.Switch();
    GifList.Switch();
    x_bitmap* both[3] = {&t8.b, &t4.b, &t32.b};
    // Three are offered but there are two slots, so t32 is left out. Slot 0 is filled last so that
    // its texture is the one left selected, as the TEX0 check below confirms.
    VRAM_ActivateMultiple(3, both);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0]->addr, VRAM_GetSlotRecord(t4.b.m_VRAMID, 1));
    EXPECT_EQ(Calls()[1]->addr, VRAM_GetSlotRecord(t8.b.m_VRAMID, 0));
    // Points past the transfers to the register part, which selects the texture already in that
    // slot without uploading it.
    EXPECT_EQ(VRAM_GetVramActivatePacket(1), VRAM_GetSlotRecord(t4.b.m_VRAMID, 1) + ACTIVATE);
    EXPECT_EQ(VRAM_GetVramActivatePacket(2), nullptr);
    Send();
    const u8* p8 = (const u8*)t8.b.m_pData;
    for (u32 y = 0; y < 16; y += 3)
        for (u32 x = 0; x < 64; x += 7)
            ASSERT_EQ(HOST_GsReadPixel(VRAM_SLOT_0, 1, GS_PSMT8, x, y), p8[y * 64 + x]);
    const u8* p4 = (const u8*)t4.b.m_pData;
    // Row 3 begins at byte 3 * 32 / 2 = 48. The even pixel is expected in the high half of a byte,
    // the odd one in the low half.
    for (u32 x = 0; x < 32; x++)
        ASSERT_EQ(HOST_GsReadPixel(VRAM_SLOT_1, 1, GS_PSMT4, x, 3),
                  (u32)(p4[(3 * 32 + x) / 2] >> (x & 1 ? 0 : 4)) & 15);
    const u32* c8 = (const u32*)t8.b.m_pClut;
    // A 256-entry palette lies 16 wide in GS memory, so entry 17 is at (1, 1).
    for (u32 i = 0; i < 256; i += 17)
        EXPECT_EQ(HOST_GsReadPixel(VRAM_CLUT_POINTERS[0], 1, GS_PSMCT32, i % 16, i / 16), c8[i]);
    // A 16-entry palette is 8 wide: (5, 1) is entry 8 + 5 = 13.
    EXPECT_EQ(HOST_GsReadPixel(VRAM_CLUT_POINTERS[1], 1, GS_PSMCT32, 5, 1), ((const u32*)t4.b.m_pClut)[13]);
    EXPECT_EQ(LastWrite(GS_TEX0_1), At(VRAM_GetSlotRecord(t8.b.m_VRAMID, 0), TEX0));

    DList.Switch();
    GifList.Switch();
    VRAM_ActivateMultiple(0, both);
    EXPECT_TRUE(Calls().empty());

    SetTextureFunction2Decal(0, &t8.b);
    // Decal is written only into the record of the slot named; the record for slot 1 still
    // modulates.
    EXPECT_EQ(VramBits(At(VRAM_GetSlotRecord(t8.b.m_VRAMID, 0), TEX0), 35, 2), 1u);
    EXPECT_EQ(VramBits(At(VRAM_GetSlotRecord(t8.b.m_VRAMID, 1), TEX0), 35, 2), 0u);
    HOST_GsTraceStop();
}

TEST_F(Vram, RegistrationTableReuseAndStaleIds)
{
    // Held by pointer so that each bitmap keeps its address when the vector grows. All of them
    // borrow one buffer of 8 * 8 * 4 = 256 bytes.
    std::vector<std::unique_ptr<x_bitmap>> many;
    ArenaBuffer<u8>                        pixels(64 * 4);
    for (s32 i = 0; i < VRAM_MAX_TEXTURES; i++)
    {
        many.emplace_back(new x_bitmap);
        many.back()->SetupBitmap(B::FMT_32_ABGR_8888, 8, 8, 8, 8, 0, (s32)pixels.bytes(), pixels.data(), 0, 0, nullptr,
                                 0, 0);
        VRAM_Register(*many.back());
        ASSERT_EQ(many.back()->m_VRAMID, i);
    }
    x_bitmap extra;
    extra.SetupBitmap(B::FMT_32_ABGR_8888, 8, 8, 8, 8, 0, (s32)pixels.bytes(), pixels.data(), 0, 0, nullptr, 0, 0);
    extra.m_VRAMID = 77; // left over, e.g. as stored in its file
    // The table is full, so registering changes nothing and the old number stays in the bitmap.
    // Index 77 belongs to many[77], and that is why extra cannot be activated.
    VRAM_Register(extra);
    EXPECT_EQ(extra.m_VRAMID, 77);
    EXPECT_FALSE(VRAM_IsActivatable(extra));
    VRAM_Activate(extra);
    EXPECT_TRUE(Calls().empty());
    // Unregistering through the stale id frees nobody else's index.
    VRAM_UnRegister(extra);
    EXPECT_EQ(extra.m_VRAMID, VRAM_NO_ID);
    EXPECT_TRUE(VRAM_IsActivatable(*many[77]));

    // A freed index is the next one handed out; its old owner can no longer
    // reach it.
    VRAM_UnRegister(*many[100]);
    EXPECT_EQ(many[100]->m_VRAMID, VRAM_NO_ID);
    VRAM_Register(extra);
    EXPECT_EQ(extra.m_VRAMID, 100);
    // Puts the old number back by hand. Index 100 now belongs to extra, so activating through it
    // must add no call.
    many[100]->m_VRAMID = 100;
    VRAM_Activate(*many[100]);
    EXPECT_TRUE(Calls().empty());
    VRAM_Activate(extra);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0]->addr, VRAM_GetSlotRecord(100, 0));

    // A copy does not carry the registration.
    x_bitmap copy(*many[5]);
    EXPECT_EQ(copy.m_VRAMID, VRAM_NO_ID);
    // many[100] still carries 100 here, but extra owns that index and gives it back itself
    // afterwards.
    for (auto& b : many)
        VRAM_UnRegister(*b);
    VRAM_UnRegister(extra);
}

TEST_F(Vram, ThingsThatCannotBeActivated)
{
    ArenaBuffer<u8> pixels(16 * 16 * 2);
    x_bitmap        rg, target, huge;
    rg.SetupBitmap(B::FMT_16_RG_88, 16, 16, 16, 16, 0, (s32)pixels.bytes(), pixels.data(), 0, 0, nullptr, 0, 0);
    // A format the GS lacks still gets an index; it is refused only when activated.
    VRAM_Register(rg);
    EXPECT_EQ(rg.m_VRAMID, 0);
    VRAM_RegisterDefaultRenderTarget(target, 0, 0, 0);
    EXPECT_EQ(target.m_VRAMID, 1);
    // 1024 x 512 32-bit would spill out of its 1024-block area.
    huge.SetupRenderTargetBitmap(B::FMT_32_ABGR_8888, 1024, 512);
    // It needs 1024 * 512 * 4 / 256 = 8192 blocks, so registration itself is refused and no index
    // is used.
    VRAM_Register(huge);
    EXPECT_EQ(huge.m_VRAMID, VRAM_NO_ID);
    VRAM_Activate(rg);
    VRAM_Activate(target);
    VRAM_Activate(huge);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(VRAM_GetRenderTargetBitmapFormat(), B::FMT_P8_ABGR_8888);
}

TEST_F(Vram, WrapModeAndClampPackets)
{
    struct
    {
        s32 u, v;
        // The low two bits hold the mode for u and the next two that for v, with 0 for repeat and
        // 1 for clamp. Wrapping u alone gives 1 << 2 = 4. Arguments other than 1 clamp, as the
        // last case shows with 2 and 7.
        u64 clamp;
    } cases[] = {{1, 1, 0}, {0, 0, 5}, {1, 0, 4}, {0, 1, 1}, {2, 7, 5}};
    HOST_GsTraceStart();
    for (auto c : cases)
    {
        DList.Switch();
        GifList.Switch();
        VRAM_SetWrapMode(c.u, c.v);
        // Switching halves for each case makes this the size of one call: 6 quadwords.
        EXPECT_EQ(DList.m_Cursor - DList.m_CurrentHalf, 96);
        Send();
        EXPECT_EQ(LastWrite(GS_CLAMP_1), c.clamp);
        EXPECT_EQ(LastWrite(GS_CLAMP_2), c.clamp);
    }
    DList.Switch();
    GifList.Switch();
    PS2_VRAM_SendClampRegsForShadows();
    Send();
    EXPECT_EQ(LastWrite(GS_CLAMP_2), 5u);
    HOST_GsTraceStop();
}

TEST_F(Vram, RawPlacement)
{
    x_bitmap a, b, big;
    a.SetupRenderTargetBitmap(B::FMT_32_ABGR_8888, 128, 128);
    b.SetupRenderTargetBitmap(B::FMT_32_ABGR_8888, 128, 128);
    big.SetupRenderTargetBitmap(B::FMT_32_ABGR_8888, 256, 256);
    PS2_VRAM_RegisterRawTexture(&a); // raw mode off: nothing
    EXPECT_EQ(PS2_VRAM_GetRawTop(), VRAM_SLOT_1);

    PS2_VRAM_SetRawModeOn(0);
    // Placement goes upwards from slot 1: 128 * 128 * 4 / 256 = 256 blocks lead to 15168, and the
    // 1024 of big to 16192. Another 256 would end at 16448, past block 16384. Asking again for a
    // placed texture returns its old address.
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&a), 14912);
    EXPECT_EQ(PS2_VRAM_GetRawTop(), 15168);
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&a), 14912);
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&big), 15168);
    // Past the end of GS memory: refused, and the top stays.
    EXPECT_EQ(PS2_VRAM_GetRawTop(), 16192);
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&b), VRAM_RAW_NO_ROOM);
    EXPECT_EQ(PS2_VRAM_GetRawTop(), 16192);

    // Selecting a raw texture: TEX0 of both contexts at its address.
    DList.Switch();
    GifList.Switch();
    PS2_VRAM_SetRawTexture(&a, 1);
    HOST_GsTraceStart();
    Send();
    const u64 tex0 = LastWrite(GS_TEX0_2);
    EXPECT_EQ(VramBits(tex0, 0, 14), 14912u);
    EXPECT_EQ(VramBits(tex0, 14, 6), 2u);
    // Width as a power of two: 128 is 1 << 7.
    EXPECT_EQ(VramBits(tex0, 26, 4), 7u);
    EXPECT_EQ(VramBits(tex0, 34, 1), 1u);
    EXPECT_EQ(LastWrite(GS_TEX1_1), 0x121u);
    HOST_GsTraceStop();

    PS2_VRAM_SetRawModeOff();
    PS2_VRAM_SetRawModeOn(1);
    // Turning raw mode off dropped the earlier placement, and the argument 1 makes placement start
    // at the depth buffer instead of slot 1. The top then moves by 1024 although the texture fills
    // only 256 blocks.
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&a), VRAM_DEPTH_BUFFER);
    EXPECT_EQ(PS2_VRAM_GetRawTop(), VRAM_DEPTH_BUFFER + 1024);
    // Unregistering any texture forgets the raw placements.
    x_bitmap t;
    t.SetupRenderTargetBitmap(B::FMT_32_ABGR_8888, 8, 8);
    VRAM_RegisterDefaultRenderTarget(t, 0, 0, 0);
    VRAM_UnRegister(t);
    // b goes where the top already stood, so forgetting placements does not move the top back.
    EXPECT_EQ(s_PS2_VRAM_FindOrRegisterRawTexture(&b), VRAM_DEPTH_BUFFER + 1024);
    PS2_VRAM_SetRawModeOff();
}

TEST_F(Vram, ReservedAreaTakesEffectAfterThreeFrames)
{
    PS2_VRAM_Reserve(256, 256, 1, 0);
    VRAM_EndVramChain();
    VRAM_EndVramChain();
    // Two of the three frames have passed. Had this call restarted the count, the next one would
    // not put the area into use.
    PS2_VRAM_Reserve(256, 256, 1, 0); // the same request does not restart
    EXPECT_FALSE(PS2_VRAM_IsReserveInUse());
    EXPECT_EQ(PS2_VRAM_GetReservedAddress(), 0);
    VRAM_EndVramChain();
    EXPECT_TRUE(PS2_VRAM_IsReserveInUse());
    // The area is taken from the end of GS memory, block 16384: this request gets 2048 blocks and
    // the next one 512.
    EXPECT_EQ(PS2_VRAM_GetReservedAddress(), 14336);
    PS2_VRAM_Reserve(256, 256, 0, 1);
    for (int i = 0; i < 3; i++)
        VRAM_EndVramChain();
    EXPECT_EQ(PS2_VRAM_GetReservedAddress(), 16384 - 512);
}
