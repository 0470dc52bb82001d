// Object descriptions read into items and parameter blocks, and the mega
// file's records, as tables.
#include "audio/ItemObject.h"

#include "audio/AudioDriver.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The words land in the order of w, so the size sits at byte 12 and the flags at byte 20. A
// negative source or size would keep its bit pattern through the casts.
std::vector<u8> Header(s32 source, u32 kind, u32 channels, s32 size, u32 category, u32 flags)
{
    std::vector<u8> d(24);
    const u32       w[6] = {(u32)source, kind, channels, (u32)size, category, flags};
    std::memcpy(d.data(), w, 24);
    return d;
}

// Adds four bytes a word in host order, so a table or file can be built up behind a part that is
// already laid out.
void Append(std::vector<u8>& d, std::initializer_list<u32> words)
{
    for (u32 w : words)
        d.insert(d.end(), (const u8*)&w, (const u8*)&w + 4);
}
} // namespace

TEST(ItemObject, HeadersByKindChannelsAndSize)
{
    struct Case
    {
        const char* what;
        u32         kind, channels;
        s32         size;
        u32         flags;
        u32         wantKind;
        // A stereo stream rounds only what lies past its 104 bytes of headers: 128 has 24 past
        // them, which round to 32, and 104 + 32 = 136. 120 has exactly 16 past them and stays.
        // Null rows keep the size as given.
        s32         wantSize;
        u32         wantFlags;
    } cases[] = {
        {"mono sample rounded to 16", 0, 1, 100, 0x60, 0, 112, 0x60},
        {"stereo sample is null", 0, 2, 200, 0x60, 255, 200, 0x00},
        {"stereo stream, 24 past the headers", 32, 2, 128, 0x20, 32, 136, 0x00},
        {"stereo stream, 16 past the headers", 32, 2, 120, 0, 32, 120, 0},
        {"kind 132", 132, 1, 100, 0, 255, 100, 0},
        {"kind 134", 134, 1, 100, 0, 255, 100, 0},
        {"kind 77", 77, 1, 100, 0, 255, 100, 0},
        {"list", 129, 1, 0, 0, 129, 0, 0},
        {"data below the header", 0, 1, 40, 0, 255, 40, 0},
        {"stereo data below its headers", 32, 2, 100, 0, 255, 100, 0},
    };
    for (const Case& c : cases)
    {
        ItemObject            item;
        const std::vector<u8> h = Header(3, c.kind, c.channels, c.size, 2, c.flags);
        // A header turned into a null item still counts as read: the call returns 1 and m_Loaded
        // is set, so m_Kind is what tells it apart.
        EXPECT_EQ(item.LoadItemInfo(h.data(), 24, 7), 1) << c.what;
        EXPECT_EQ(item.m_Kind, c.wantKind) << c.what;
        EXPECT_EQ(item.m_DataSize, c.wantSize) << c.what;
        EXPECT_EQ(item.m_Flags, c.wantFlags) << c.what;
        EXPECT_EQ(item.m_Id, 7);
        EXPECT_TRUE(item.m_Loaded) << c.what;
    }
    ItemObject            shortItem;
    const std::vector<u8> h = Header(3, 0, 1, 100, 0, 0);
    // One byte short of a header is refused with 0, unlike a complete header of a kind that can't
    // be played.
    EXPECT_EQ(shortItem.LoadItemInfo(h.data(), 23, 1), 0);
    EXPECT_EQ(shortItem.m_Kind, AUDIO_KIND_NULL);
    EXPECT_EQ(shortItem.LoadItemInfo(nullptr, 0, 1), 0);
}

TEST(ItemObject, RecordsAtTheirSizesWithOverrides)
{
    struct Case
    {
        u32  kind, flags;
        // -1 appends no table at all, while 0 appends a table that is just a zero count. Eight
        // entries are accepted and nine are not.
        s32  overrides;
        // With eight entries the buffer is 76 + 4 + 8 * 8 = 144 bytes. Taking 4 off halves the
        // last entry, and the whole table is dropped although the earlier entries are complete.
        int  cut; // bytes taken off the end
        // The length of the record itself, without the override table behind it, or -1 when the
        // record does not fit.
        int  want;
        bool kept;
        bool null;
    } cases[] = {
        {0, 0, -1, 0, 76, false, false},    {0, 0x20, -1, 0, 128, false, false}, {32, 0x20, -1, 0, 112, false, false},
        {32, 0, -1, 0, 60, false, false},   {128, 0, -1, 0, 72, false, false},   {136, 0, -1, 0, 60, false, false},
        {0, 0x80, 0, 0, 76, false, false},  {0, 0x80, 9, 0, 76, false, false},   {0, 0x80, 1, 0, 76, true, false},
        {0, 0x80, 8, 0, 76, true, false},   {0, 0xA0, 1, 0, 128, false, false}, // 3D clears the override flag
        {0, 0x80, 8, 4, 76, false, false},                                      // a table cut short is left out
        {0, 0, -1, 1, -1, false, true},                                         // a record cut short: null
        {0, 0x20, -1, 10, -1, false, true},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> r(AudioRecordSize(c.kind, c.flags), 0);
        float           volume = 0.5f;
        std::memcpy(&r[4], &volume, 4);
        if (c.overrides >= 0)
        {
            Append(r, {(u32)c.overrides});
            // An entry is an id and the bits of a float, here 1.0f. Id 11 is the one asked for
            // below.
            for (int i = 0; i < c.overrides; ++i)
                Append(r, {11u, 0x3F800000u});
        }
        if (c.flags & 0x20)
        {
            const float minimum = 2.0f;
            // The 3D block follows the base part, at 76 for kind 0 and at 60 for kind 32. Its word
            // 3 is 12 bytes in, which Word(3) reads back.
            std::memcpy(&r[(c.kind == 0 ? 76 : 60) + 12], &minimum, 4);
        }
        ItemObject item;
        // LoadDigitalParms gets no kind or flags of its own, so they must be on the item before
        // the call.
        item.m_Kind    = c.kind;
        item.m_Flags   = c.flags;
        const int size = (int)r.size() - c.cut;
        EXPECT_EQ(item.LoadDigitalParms(r.data(), size), c.want) << c.kind << " " << c.flags << " " << c.overrides;
        float v = 0;
        EXPECT_EQ(item.Override(11, v), c.kept) << c.overrides;
        EXPECT_EQ(item.m_Kind == AUDIO_KIND_NULL, c.null);
        if (item.m_pParms)
        {
            EXPECT_EQ(item.m_pParms->Volume(), 0.5f);
            EXPECT_EQ(item.m_pParms->ParmSize(), c.want);
            if (item.m_pParms->m_p3D)
            {
                EXPECT_EQ(item.m_pParms->m_p3D->Word(3), 2.0f);
            }
        }
    }
}

TEST(ItemObject, PolyBytesAndFastCopies)
{
    std::vector<u8> r(76, 0);
    const u32       poly = 0x0302;
    std::memcpy(&r[72], &poly, 4);
    SL_DigitalParms p(r.data(), nullptr);
    EXPECT_EQ(p.Polyphony(), 2u);
    EXPECT_EQ(p.MaxPlayCount(), 3u);
    // Only the second byte may change: 0x0302 becomes 0x0902 and the polyphony of 2 in the low
    // byte stays.
    p.MaxPlayCount(9);
    EXPECT_EQ(p.PolyValue(), 0x0902u);
    u8 a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {};
    FastMemCpy(b, a, 7);
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(b[4], 0); // the remainder is not copied
    EXPECT_EQ(FastMemCmp(a, b, 4), 0);
    EXPECT_EQ(FastMemCmp(a, b, 3), 0);
    EXPECT_EQ(FastMemCmp(a, b, 8), 1);
}

TEST(ItemObject, MegaRecordsInsideTheFile)
{
    AudioDriver     d;
    // The records start after 16 bytes and take 16 each, so three of them end at 64.
    std::vector<u8> m(16, 0);
    Append(m, {64, 8, 44100, 0});     // id 0: good
    Append(m, {1000, 8, 96000, 512}); // id 1: past the end
    Append(m, {60, 100, 22050, 0});   // id 2: runs past the end
    // Leaves 8 data bytes after the records, so id 0 ends exactly at the file's end, 64 + 8 = 72,
    // and must still be accepted.
    m.resize(72, 0xAB);
    d.m_MegaLoaded  = 1;
    d.m_MegaLength  = (s32)m.size();
    d.m_pMegaBuffer = new u8[m.size()];
    std::memcpy(d.m_pMegaBuffer, m.data(), m.size());
    EXPECT_EQ(d.Get_MegaMDF_DataBufferChunk_By_ObjectID(0), d.m_pMegaBuffer + 64);
    EXPECT_EQ(d.Get_MegaMDF_DataChunkSize_By_ObjectID(0), 8u);
    EXPECT_EQ(d.Get_MegaMDF_DataBufferChunk_By_ObjectID(1), nullptr);
    EXPECT_EQ(d.Get_MegaMDF_DataBufferChunk_By_ObjectID(2), nullptr);
    // Record 3 would span bytes 64 to 80 of a 72-byte file.
    EXPECT_EQ(d.Get_MegaMDF_DataBufferChunk_By_ObjectID(3), nullptr);
    // Id 1 has its data refused, but its record lies inside the file, so the other fields can
    // still be read.
    EXPECT_EQ(d.Get_Frequency_From_MegaMDF(1), 96000u);
    EXPECT_EQ(d.Get_BlockAlign_From_MegaMDF(1), 512u);
    EXPECT_EQ(d.Get_Frequency_From_MegaMDF(9), 0u);
    // The buffer is still there; clearing the loaded flag alone must hide it.
    d.m_MegaLoaded = 0;
    EXPECT_EQ(d.Get_MegaMDF_DataBufferChunk_By_ObjectID(0), nullptr);
}
