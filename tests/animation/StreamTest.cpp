// Streams from "ANIM" forms and images, the channel decoder, the cache of
// decoded blocks and playback.
#include "AnimFixture.h"
#include "animation/AnimationCompressor.h"

#include <cmath>
#include <cstring>

using namespace Anim;

namespace
{
// An "ANIM" form of type 1 from its pieces, for files made to be broken.
std::string Packed(int bones, const std::string& dof, const std::string& bkby, const std::string& strm, int frames = 2,
                   int rate = 30, int type = 1)
{
    // The pieces go in as they are, in a fixed chunk order, so a case can spoil one chunk and
    // leave the rest valid. The HDR words after the leading 0 are bones, 0, frames, rate and type.
    return "form ANIM\nchunk TYPE u32 0\nchunk VERS f32 1\nchunk HDR u32 0 " + std::to_string(bones) + " 0 " +
           std::to_string(frames) + " " + std::to_string(rate) + " " + std::to_string(type) + "\nchunk DOF " + dof +
           "\nchunk BKBY " + bkby + "\nchunk STRM " + strm + "\nend\n";
}

// Bits least significant first from a string of '0' and '1', first bit first.
std::vector<u8> Bits(const std::string& s)
{
    // Sized for every character, separators included. The resize at the end cuts it back to the
    // bits really written.
    std::vector<u8> out((s.size() + 7) / 8, 0);
    size_t          i = 0;
    for (char c : s)
        if (c == '0' || c == '1')
        {
            // The bytes start at zero, so only a '1' needs storing. "110" sets bits 0 and 1 of
            // byte 0 and gives 3.
            if (c == '1')
                out[i / 8] |= (u8)(1u << (i % 8));
            // Counts digits only, so any other character takes no bit position.
            ++i;
        }
    out.resize((i + 7) / 8);
    return out;
}

// A field of W bits, first bit first.
std::string F(u32 v, int w)
{
    // Bit 0 comes out first, the order in which Bits packs. F(6, 4) is "0110". Bits of v above w
    // are dropped, so a negative difference can be passed as its u16 value.
    std::string s;
    for (int i = 0; i < w; ++i)
        s += (v >> i) & 1 ? '1' : '0';
    return s;
}

// Decodes one channel of count values. The stream is given the length of the string in bits, not
// in whole bytes, so the padding of the last byte is never read and bitsLeft is exact. This needs
// a string of only '0' and '1'.
std::vector<short> Decode(const std::string& bits, int count, int* bitsLeft = nullptr)
{
    std::vector<u8>    b = Bits(bits);
    CBitInStream       in(b.data(), (int)bits.size());
    std::vector<short> out(count);
    AnimationCompressor::DecompressS16(in, count, out.data());
    if (bitsLeft)
        *bitsLeft = in.BitsRemaining();
    return out;
}
} // namespace

TEST_F(AnimTest, StreamHeadersAndKeyFormsAreCheckedAsTheyLoad)
{
    const std::string dof3 = "u8 6 2 2";                     // unused by type 1 cases below
    // 6 | 6 << 5 is 198, or 0xC6, stored low byte first. Each bone takes five bits, with 2 for a
    // rotation and 4 for a translation.
    const std::string dof  = "hex:C600";                     // bones 6, 6 packed: 00110 00110
    const std::string strm = "s16 2 1 f32 0.001 0.01 s32 0"; // an empty block
    // A count and then the entries. There is one start offset for each block and a closing one, so
    // 2 frames at 2 a block need two entries.
    const std::string one  = "u32 2 0 0";
    // Each row departs from the valid first one. In the block entry rows, 32766 frames at 2 a
    // block need 16384 entries: a count of 8192 passes the range limit and fails as too few, while
    // 8193 fails the limit itself. The DOF bytes 86 00 are flags 6 and 4, so bone 1 has no
    // rotation, and C2 00 are flags 2 and 6, so the root has no translation. Four bones need 20
    // bits, more than the one byte given.
    const struct
    {
        const char* what;
        std::string form;
        int         result;
        // A part of the expected output is enough. The empty string is found in any output, so
        // rows that load check only the result.
        const char* message;
    } cases[] = {
        {"one empty block", Packed(2, dof, one, strm), 1, ""},
        {"8192 block entries", Packed(2, dof, "u32 8192 fill:32768:0", strm, 16384 * 2 - 2), 0, "holds 8192"},
        {"8193 block entries", Packed(2, dof, "u32 8193 fill:32772:0", strm), 0,
         "ERROR:compressedBlockByteIndexSize in CED data for (test.anm) is out of expected range\n"},
        {"a zero translation scale", Packed(2, dof, one, "s16 2 1 f32 0.001 0 s32 0"), 0,
         "ERROR:translation scale for (test.anm) is not valid\n"},
        {"both scales bad", Packed(2, dof, one, "s16 2 1 f32 -1 0 s32 0"), 0,
         "ERROR:rotation scale for (test.anm) is not valid\n"},
        {"compression type 2", Packed(2, dof, one, strm, 2, 30, 2), 0,
         "Skeleton Stream (test.anm) has unknown compression type 2\n"},
        {"a negative compressed size", Packed(2, dof, one, "s16 2 1 f32 1 1 s32 -1"), 0, "compressed data size"},
        {"a size beyond the chunk", Packed(2, dof, one, "s16 2 1 f32 1 1 s32 9"), 0, "compressed data size"},
        {"no bones", Packed(0, dof, one, strm), 0, "bad header"},
        {"513 bones", Packed(513, dof, one, strm), 0, "bad header"},
        {"frame rate 0", Packed(2, dof, one, strm, 2, 0), 0, "bad header"},
        {"32768 frames", Packed(2, dof, one, strm, 32768), 0, "bad header"},
        {"a bone without rotation", Packed(2, "hex:8600", one, strm), 0, "lacks a rotation"},
        {"a root without translation", Packed(2, "hex:C200", one, strm), 0, "lacks a rotation"},
        {"a short DOF chunk", Packed(4, "u8 0", one, strm), 0, "DOF data"},
        {"64 frames a block", Packed(2, dof, one, "s16 64 1 f32 0.001 0.01 s32 0"), 1, ""},
        {"65 frames a block", Packed(2, dof, one, "s16 65 1 f32 0.001 0.01 s32 0"), 0, "frames per block"},
        {"0 frames a block", Packed(2, dof, one, "s16 0 1 f32 0.001 0.01 s32 0"), 0, "frames per block"},
        {"a falling block index", Packed(2, dof, "u32 3 0 4 2", "s16 1 1 f32 1 1 s32 4 u32 0"), 0, "out of order"},
        {"an index past the bytes", Packed(2, dof, "u32 2 0 5", "s16 2 1 f32 1 1 s32 4 u32 0"), 0, "outside"},
        {"an entry short", Packed(2, dof, "u32 1 0", strm), 0, "holds 1"},
    };
    for (const auto& c : cases)
    {
        CSkeletonStream s;
        // Without this, a message left by an earlier case could satisfy the search below.
        s_Printed.clear();
        EXPECT_EQ(Load(s, IffOf(c.form)), c.result) << c.what;
        EXPECT_NE(s_Printed.find(c.message), std::string::npos) << c.what << ": " << s_Printed;
    }
    (void)dof3;
}

TEST_F(AnimTest, StreamsNumberTheirChannelsAndSizeTheirKeys)
{
    // Three bones, packed flags 6, 2, 6: bone 1's flags are bits 5 to 9.
    CSkeletonStream s;
    // The flags add up to 6 + 64 + 6144 = 6214, and bone 1's five bits lie across the boundary
    // between the two bytes. The one frame still needs two block entries.
    ASSERT_EQ(Load(s, IffOf(Packed(3, "u16 " + std::to_string(6 | 2 << 5 | 6 << 10), "u32 2 0 0",
                                   "s16 2 1 f32 0.001 0.01 s32 0", 1))),
              1);
    EXPECT_EQ(s.m_dofFlags[1], 2);
    const CSkeletonStream::SBoneDOFData* d = s.m_boneDOFData.Get();
    // Rotation and translation channels are numbered separately, and 0xFFFF marks a bone without
    // one. Bone 1 takes no translation number, so bone 2 has rotation channel 2 but translation
    // channel 1.
    EXPECT_EQ(d[1].m_translationChannel, 0xFFFF);
    EXPECT_EQ(d[2].m_rotationChannel, 2);
    EXPECT_EQ(d[2].m_translationChannel, 1);
    EXPECT_EQ(s.m_duration, 0.0f); // one frame
    // The compressed allocation: 0 bytes rounded up to 32, plus 4.
    EXPECT_EQ(s.m_compressedData.m_Count, 4);

    // A key image of type 0: rotation bytes then translation bytes.
    TOOLS_AnimOptions o;
    o.hdr28 = true;
    CSkeletonStream u;
    ASSERT_EQ(Load(u, Written(Keys("rate 30\nframes 3\nbone 6\nr 0 0 0 1\nr 0 0 0 1\nr 0 0 0 1\nt 1 0 0\nt 2 0 0\n"
                                   "t 3 0 0\nbone 2\nr 0 0 0 1\nr 0 0 0 1\nr 0 0 0 1\n"),
                              o)),
              1);
    // Two bones with a rotation give 3 * 2 * 8 = 48 bytes, and the only bone with a translation
    // gives 3 * 12 = 36, so 84 in all.
    std::vector<u8> image(3 * 2 * 8 + 3 * 12);
    EXPECT_EQ(u.SetData(image.data()), (int)image.size());
    // The stream points into the caller's buffer and makes no copy of the translation keys, so the
    // buffer must outlive their use.
    EXPECT_EQ((const u8*)u.m_translationKeys.Get(), image.data() + 48);
}

TEST_F(AnimTest, ChannelsDecodeFromHandWrittenBits)
{
    // A channel is a 16-bit start value, a 4-bit width and then second differences: each one is
    // added to a velocity, and the velocity to the value. From 100, differences 3 and -1 give
    // velocities 3 and 2, hence 103 and 105. Width 0 at the start means raw 16-bit differences.
    // Other widths hold a sign bit above a magnitude, and minus zero is the escape to a new width.
    // At width 3, the fields 3, 5 and 7 mean 3, -1 and -3, and 4 escapes.
    const struct
    {
        const char*        what;
        std::string        bits;
        std::vector<short> expect;
        // Bits not yet read. When data or runs end early, the remaining outputs repeat the last
        // value instead of moving on with the velocity: after 1 and 3 come 3 and 3, not 5.
        int                left;
    } cases[] = {
        {"raw second differences", F(100, 16) + F(0, 4) + F(3, 16) + F((u16)-1, 16), {103, 105}, 0},
        {"width 1 holds only zeros", F(7, 16) + F(1, 4) + "0" + "0" + "1" + F(0, 8), {7, 7}, 8},
        {"width 3 signs and escape", F(0, 16) + F(3, 4) + F(3, 3) + F(5, 3) + F(7, 3) + F(4, 3), {3, 5, 4}, 0},
        {"velocity carries across runs",
         F(0, 16) + F(2, 4) + F(1, 2) + F(2, 2) + F(1, 4) + F(0, 1) + F(1, 1),
         {1, 2},
         0},
        {"the escape at the count is consumed", F(0, 16) + F(2, 4) + F(1, 2) + F(2, 2) + F(0x55, 8), {1}, 8},
        {"a zero width after the first ends", F(5, 16) + F(2, 4) + F(1, 2) + F(2, 2) + F(0, 4), {6, 6, 6}, 0},
        {"the data end stops it", F(0, 16) + F(2, 4) + F(1, 2) + F(1, 2), {1, 3, 3, 3}, 0},
        {"16-bit wrap", F(32767, 16) + F(0, 4) + F(1, 16), {-32768}, 0},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so a count that was never stored would show.
        int left = -1;
        EXPECT_EQ(Decode(c.bits, (int)c.expect.size(), &left), c.expect) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST_F(AnimTest, BlocksRebuildTheMissingComponentFromItsSelector)
{
    // One frame, one bone with rotation only, four selector layouts and the
    // sign: stored values 0.6, 0.0 and 0 (scale 0.1: 6, 0, 0).
    const float expect[4][4] = {{0.8f, 0.6f, 0, 0}, {0.6f, 0.8f, 0, 0}, {0.6f, 0, 0.8f, 0}, {0.6f, 0, 0, 0.8f}};
    // The low two bits choose the component that is left out, and bit 2 makes it negative. Its
    // size follows from unit length: sqrt(1 - 0.36) = 0.8. The three stored values fill the other
    // places in order.
    for (int sel = 0; sel < 8; ++sel)
    {
        // From 0, one raw difference of 6 gives 6, and the rotation scale of 0.1 makes it 0.6.
        const std::string chan = F(0, 16) + F(0, 4) + F(6, 16);
        const std::string zero = F(0, 16) + F(0, 4) + F(0, 16);
        std::vector<u8>   b    = Bits(F(sel, 3) + chan + zero + zero);
        // The fields take 3 + 3 * 36 = 111 bits, so the 14 bytes end in one unread padding bit.
        CBitInStream      in(b.data(), (int)b.size() * 8);
        const u8          flags[2] = {2, 0};
        // The nines cannot be a decoded unit quaternion, so a component that was not written is
        // easy to tell.
        quaternion        r[2]     = {quaternion(9, 9, 9, 9), quaternion(9, 9, 9, 9)};
        AnimationCompressor::DecompressBlock(in, 2, 0, 1, 0.1f, 1.0f, flags, r, nullptr);
        const float  s      = sel & 4 ? -1.0f : 1.0f;
        const float* e      = expect[sel & 3];
        const float  got[4] = {r[0].x, r[0].y, r[0].z, r[0].w};
        for (int i = 0; i < 4; ++i)
        {
            // The sign belongs to the rebuilt component alone; the stored 0.6 stays positive for
            // selectors 4 to 7.
            const bool missing = (sel & 3) == 3 ? i == 3 : i == (sel & 3);
            EXPECT_NEAR(got[i], missing ? s * 0.8f : e[i], 1e-5f) << sel << " " << i;
        }
        EXPECT_EQ(r[1].x, 9.0f); // a bone without flag 0x2 is left alone
    }
}

namespace
{
int s_Calls = 0;
// Allocates and, while it does, checks its slot is not taken.
void CountingMiss(void*, int, UncompressedAnimation::CCacheMissInfo& info)
{
    // Counts loads, so a test can tell a hit from a miss. The block's contents do not matter here,
    // only that a buffer and its size are handed back through info.
    ++s_Calls;
    info.m_first     = g_pEngineResourceManager->AllocCacheData(64, __FILE__, __LINE__);
    info.m_firstSize = 64;
}
} // namespace

TEST_F(AnimTest, TheCacheSearchesEvictsAndFlushesInItsOrder)
{
    // Three slots, with far more memory than three blocks of 64 bytes need, so it is the slots
    // that run out and force an eviction.
    UncompressedAnimation::Install(3, 0x10000);
    UncompressedAnimation::CCache& c = *UncompressedAnimation::gUncompressedAnimationCache;
    EXPECT_EQ(c.GetNextUniqueID(), 1u);
    s_Calls = 0;
    for (int b = 0; b < 3; ++b)
        ASSERT_NE(c.GetUncompressedData(1, b, CountingMiss, nullptr), nullptr);
    // A hit neither calls back nor counts a miss.
    c.GetUncompressedData(1, 0, CountingMiss, nullptr);
    // Blocks 0, 1 and 2 carry stamps 1, 2 and 3, and the repeated request renews block 0 with
    // stamp 4.
    EXPECT_EQ(s_Calls, 3);
    EXPECT_EQ(c.m_missCount, 3u);
    // Full: the oldest stamp (block 1) goes, not the previous request's.
    c.GetUncompressedData(1, 3, CountingMiss, nullptr);
    // HitCheck is given no callback, so asking for the lost block cannot load it again and disturb
    // the slots.
    EXPECT_EQ(c.HitCheck(1, 1), nullptr);
    EXPECT_EQ(c.m_slots[1].m_block, 3);
    // An emptied slot is reused before slots-in-use grows.
    c.ThrowAwayLeastRecentlyUsed(); // block 2 (stamp 3)
    // The count of slots in use does not fall when a slot is emptied, so it cannot be read as the
    // number of blocks held.
    EXPECT_EQ(c.m_slotsInUse, 3u);
    // Block 0 of stream 1 is still held, so the stream id has to be part of the match for this to
    // be a miss.
    c.GetUncompressedData(2, 0, CountingMiss, nullptr);
    EXPECT_EQ(c.m_slots[2].m_streamId, 2u);
    // A flush keeps the ids and restarts the counts; the first miss fills slot 0.
    c.Flush();
    EXPECT_EQ(c.GetNextUniqueID(), 2u);
    c.GetUncompressedData(5, 0, CountingMiss, nullptr);
    EXPECT_EQ(c.m_accessCount, 1u);
    EXPECT_EQ(c.m_slots[0].m_streamId, 5u);
    // Buffers are read from their address rounded up to 16.
    EXPECT_EQ((uintptr_t)c.GetUncompressedData(5, 0, CountingMiss, nullptr) % 16, 0u);
}

TEST_F(AnimTest, AFullCacheMemoryReadsAsTheIdentity)
{
    // Plenty of slots but only 256 bytes, so storing the decoded block fails for want of memory.
    UncompressedAnimation::Install(32, 256);
    CSkeletonStream   s;
    TOOLS_AnimOptions o;
    o.compress       = true;
    std::string keys = "rate 30\nframes 20\nbone 6\n";
    // All keys hold the same rotation, which is not the identity, so the identity read below
    // cannot come from the data.
    for (int i = 0; i < 20; ++i)
        keys += "r 0 0 0.6 0.8\nt 1 2 3\n";
    ASSERT_EQ(Load(s, Written(Keys(keys), o)), 1);
    quaternion q;
    s.GetRotateKey(0, 3, q);
    EXPECT_EQ(q, quaternion(0, 0, 0, 1));
    EXPECT_NE(s_Printed.find("could not be stored"), std::string::npos);
}

TEST_F(AnimTest, PlaybackMovesTimeByItsMode)
{
    // 31 frames at 30 a second: a duration of 1.
    std::string keys = "rate 30\nframes 31\nbone 6\n";
    // The x translation equals the frame number, so any position read back names the frame it came
    // from, here time * 30.
    for (int i = 0; i < 31; ++i)
        keys += "r 0 0 0 1\nt " + std::to_string(i) + " 0 0\n";
    TOOLS_AnimOptions o;
    o.compress       = true;
    o.framesPerBlock = 8;
    CSkeletonStream s;
    ASSERT_EQ(Load(s, Written(Keys(keys), o)), 1);
    // Mode 0 wraps: 2.5 becomes 0.5 with event 1. Mode 1 holds at the end with event 3. Mode 2
    // stops at 0.5 when it crosses it from below, but from 0.5 it runs on and returns to 0 with
    // event 0. Mode 3 returns to 0 with event 4. Mode 5 and speed 0 leave the time alone, and a
    // step of 1e30 still lands within the duration.
    const struct
    {
        int   mode;
        float start, speed, dt;
        int   event;
        float time;
        int   k0, k1;
    } cases[] = {
        {0, 0.0f, 1, 2.5f, 1, 0.5f, 15, 16}, {1, 0.9f, 1, 0.1f, 3, 1.0f, 30, 30}, {1, 1.0f, 1, 0.5f, 3, 1.0f, 30, 30},
        {2, 0.5f, 1, 0.5f, 0, 0.0f, 0, 1},   {2, 0.2f, 1, 0.7f, 2, 0.5f, 15, 16}, {3, 0.5f, 1, 0.5f, 4, 0.0f, 0, 1},
        {0, 0.5f, 0, 1.0f, 0, 0.5f, 15, 16}, {5, 0.5f, 1, 9.0f, 0, 0.5f, 15, 16}, {0, 0.0f, 1, 1e30f, 1, 0.0f, 0, 1},
    };
    for (const auto& c : cases)
    {
        CStreamData d;
        d.m_playMode = c.mode;
        d.m_time     = c.start;
        d.m_speed    = c.speed;
        EXPECT_EQ(s.UpdateTime(d, c.dt), c.event) << c.mode << " " << c.start;
        EXPECT_NEAR(d.m_time, c.time, 1e-4f) << c.mode << " " << c.start;
        EXPECT_EQ(d.m_key0, c.k0) << c.mode << " " << c.start;
        // At the last frame both keys are 30, since there is no frame 31 to blend towards.
        EXPECT_EQ(d.m_key1, c.k1) << c.mode << " " << c.start;
    }
    // Frame 8 is index 0 of block 1; the last block holds 7 frames.
    EXPECT_EQ(s.FramesInBlock(3), 7);
    CVector3 t;
    s.GetTranslateKey(0, 8, t);
    EXPECT_NEAR(t.x, 8, 0.01f);
    s.GetTranslateKey(0, 30, t);
    EXPECT_NEAR(t.x, 30, 0.01f);
    int   k0, k1;
    float f;
    s.TimeToKeys(1.0f, k0, k1, f);
    EXPECT_EQ(k1, k0);
    vector3 at;
    s.TimeToTrans(0.5f, at);
    EXPECT_NEAR(at.x, 15, 0.01f);
}

TEST_F(AnimTest, RootMotionTakesTheShortWayRound)
{
    // The two rotations are the same one with opposite signs. A plain blend halfway would give a
    // zero quaternion, so one key must be negated first.
    CSkeletonStream s;
    ASSERT_EQ(Load(s, Written(Keys("rate 1\nframes 2\nbone 6\nr 0 0 0.6 0.8\nr 0 0 -0.6 -0.8\nt 0 0 0\nt 2 0 0\n"),
                              TOOLS_AnimOptions())),
              1);
    CStreamData d;
    // The first key is left as constructed, and x = 1 halfway between 0 and 2 shows that it starts
    // at frame 0.
    d.m_key1     = 1;
    d.m_fraction = 0.5f;
    quaternion q;
    vector3    t;
    s.EvaluateRoot(q, t, d);
    // The looser bound allows for rounding in rotation keys of 8 bytes; translations keep full
    // floats.
    EXPECT_NEAR(q.z, 0.6f, 2e-3f);
    EXPECT_NEAR(q.w, 0.8f, 2e-3f);
    EXPECT_NEAR(t.x, 1.0f, 1e-5f);
}

TEST_F(AnimTest, WrittenStreamsDecodeToTheirKeys)
{
    // Ramps, steps and wraps over several blocks, one block of one frame.
    std::string keys = "rate 30\nframes 33\nbone 6\n";
    for (int i = 0; i < 33; ++i)
    {
        quaternion q(std::sin(i * 0.3f), 0.2f * i / 33, std::cos(i * 0.7f), 1.0f);
        // The packed form rebuilds one component from unit length, so the keys must be normalized.
        // The w of 1 above keeps the length from being zero.
        q.Normalize();
        char line[200];
        std::snprintf(line, sizeof line, "r %.6f %.6f %.6f %.6f\nt %d %.3f %d\n", q.x, q.y, q.z, q.w, i * 3,
                      (i % 5) * 0.25f, i > 16 ? -40 : 40);
        keys += line;
    }
    TOOLS_AnimOptions o;
    o.compress       = true;
    o.framesPerBlock = 16;
    CSkeletonStream packed, plain;
    ASSERT_EQ(Load(packed, Written(Keys(keys), o)), 1);
    // Both streams come from the same text, so the rounding of the printed digits cancels out and
    // only the packing error is compared.
    ASSERT_EQ(Load(plain, Written(Keys(keys), TOOLS_AnimOptions())), 1);
    for (int f = 0; f < 33; ++f)
    {
        quaternion a, b;
        packed.GetRotateKey(0, f, a);
        plain.GetRotateKey(0, f, b);
        // A dot product also fails on an opposite sign, so the packed key must keep the sign of
        // the plain one.
        EXPECT_NEAR(a.Dot(b), 1.0f, 1e-4f) << f;
        CVector3 ta, tb;
        packed.GetTranslateKey(0, f, ta);
        plain.GetTranslateKey(0, f, tb);
        // Rounding to the nearest step errs by at most half a step. The differences are summed as
        // whole numbers, so the error does not grow along a block.
        EXPECT_NEAR(ta.x, tb.x, o.translationScale / 2) << f;
        EXPECT_NEAR(ta.y, tb.y, o.translationScale / 2) << f;
        EXPECT_NEAR(ta.z, tb.z, o.translationScale / 2) << f;
    }
}
