// Morph streams written by the morph writer, the morph table and the
// expression layers' ramps.
#include "../support/PrintCapture.h"
#include "AnimFixture.h"
#include "animation/MorphLayerData.h"
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/MorphTargets.h"
#include "lib/MorphWriter.h"

namespace
{
// Three targets, one entry each, on items 0, 0 and 1; target 2 has a
// second level with no entries.
class Targets : public Morph::CMorphTargetsBase
{
public:
    // Reports success without reading anything. The tests need only the lists of entries, which
    // the base class loads.
    int LoadTargetData(Iff&) override { return 1; }
};

class Morphs : public AnimTest
{
protected:
    // Turns key text into the bytes of a morph file. Version and type are set after parsing, so a
    // test can write a header the loader must refuse around keys that are in order. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value.
    static std::vector<u8> Written(const std::string& text, float version = 1.1f, u32 type = 0,
                                   const TOOLS_MorphOptions& options = TOOLS_MorphOptions())
    {
        TOOLS_MorphKeys keys;
        std::string     error;
        EXPECT_TRUE(TOOLS_ParseMorphKeys(text, keys, error)) << error;
        keys.version = version;
        keys.type    = type;
        std::vector<u8> out;
        EXPECT_TRUE(TOOLS_WriteMorph(keys, out, error, options)) << error;
        return out;
    }
    // Gives -1 if the bytes cannot even be opened, apart from the loader's own 0, so a test that
    // expects a refusal does not pass on a broken container. The name given here is the one that
    // shows up in the messages.
    static int Load(Morph::CMorphStream& s, const std::vector<u8>& file)
    {
        Iff iff;
        return iff.open("test.mrp", file.data(), (int)file.size()) ? s.Load(iff) : -1;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void LoadTargets(Targets& t)
    {
        const std::vector<u8> b =
            IffOf("form MORP\nchunk TGTS u32 3 3 u16 0 0 1 u32 4 s16 1 0 1 1 1 2 0 0 s16 0 1 2\nend\n");
        Iff iff;
        ASSERT_TRUE(iff.open("targets", b.data(), (int)b.size()));
        ASSERT_TRUE(iff.seekForm("MORP", 0));
        ASSERT_EQ(t.Load(iff), 1);
    }
};
} // namespace

// Three frames at rate 10 span two intervals, so the duration is 2 / 10 = 0.2 s and not 0.3.
// Sub-streams keep the order of the text: target 2 comes first and target 0 second.
TEST_F(Morphs, StreamsLoadAndSampleTheirKeys)
{
    Morph::CMorphStream s;
    ASSERT_EQ(Load(s, Written("rate 10\nframes 3\ntarget 2\nw 0 0.5 1\ntarget 0\nw 1 1 0\n")), 1);
    EXPECT_EQ(s.m_numFrames, 3);
    EXPECT_FLOAT_EQ(s.m_duration, 0.2f);
    ASSERT_EQ(s.GetNumSubstreams(), 2);
    EXPECT_EQ(s.m_substreams[1].m_targetIndex, 0);
    EXPECT_EQ(s.m_substreams[1].m_keys[2], 0.0f);

    // At 0.15 s the position is 0.15 * 10 = 1.5, halfway between keys 1 and 2. The times far
    // outside the stream must still give keys within the three frames; 1e30 would not fit an int
    // if it were turned into a frame number before being limited.
    struct
    {
        float time;
        int   k0, k1;
        float fraction;
    } cases[] = {{0.0f, 0, 1, 0.0f}, {0.15f, 1, 2, 0.5f}, {0.2f, 1, 2, 0.0f},
                 {1.0f, 1, 2, 0.0f}, {1e30f, 1, 2, 0.0f}, {-5.0f, 0, 1, 0.0f}};
    for (const auto& c : cases)
    {
        Anim::CStreamData d;
        s.UpdateKeys(d, c.time);
        EXPECT_EQ(d.m_key0, c.k0) << c.time;
        EXPECT_EQ(d.m_key1, c.k1) << c.time;
        EXPECT_NEAR(d.m_fraction, c.fraction, 1e-5f) << c.time;
    }
}

TEST_F(Morphs, BrokenStreamsAreRefused)
{
    // One capture collects the output of all four loads, and each load gets a stream of its own so
    // that nothing carries over from a refused one.
    PrintCapture        capture;
    Morph::CMorphStream a, b, c, d;
    // The keys are in order here and only the version differs, so the refusal can come from
    // nothing else. The next load does the same with the type.
    EXPECT_EQ(Load(a, Written("rate 10\nframes 1\n", 1.0f)), 0);
    EXPECT_NE(capture.Text().find("unsupported version (supports 1.1, attempting 1.0)"), std::string::npos);
    EXPECT_EQ(Load(b, Written("rate 10\nframes 1\n", 1.1f, 3)), 0);
    EXPECT_NE(capture.Text().find("target is unsupported (supports 0, attempting 3) - test.mrp"), std::string::npos);
    // Keys shorter than a sub-stream's run.
    const std::vector<u8> shortKeys = IffOf("form STRM\nchunk HDR f32 1.1 u32 0 u16 0 s16 4 u32 0 s32 30 s32 0 s32 1\n"
                                            "chunk KEYS u32 3 f32 0 1 1\nchunk SUBS s32 0 u32 0 0 0\nend\n");
    // The header announces four frames, but KEYS holds three values, so the single sub-stream
    // would read one value past the end.
    EXPECT_EQ(Load(c, shortKeys), 0);
    // The same header with compression type 2 and no chunks after it: the type has to be refused
    // from the header alone.
    const std::vector<u8> unknown = IffOf("form STRM\nchunk HDR f32 1.1 u32 0 u16 0 s16 4 u32 0 s32 30 s32 2 s32 1\n"
                                          "end\n");
    EXPECT_EQ(Load(d, unknown), 0);
    EXPECT_NE(capture.Text().find("Morph (test.mrp) has unknown compression type 2"), std::string::npos);
}

TEST_F(Morphs, CompressedStreamsDecodeThroughTheSharedCache)
{
    // Ten frames in blocks of four: the last block holds two.
    const char*        text = "rate 10\nframes 10\ntarget 1\nw 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9\n"
                              "target 0\nw 1 0.9 0.5 0.25 0 -0.5 0.125 0.75 0.75 0.3\n";
    TOOLS_MorphOptions options;
    options.compress       = true;
    options.framesPerBlock = 4;
    // The same text is loaded uncompressed as well, and that stream serves as the reference for
    // the decoded values.
    Morph::CMorphStream plain, packed;
    ASSERT_EQ(Load(plain, Written(text)), 1);
    ASSERT_EQ(Load(packed, Written(text, 1.1f, 0, options)), 1);
    EXPECT_EQ(packed.m_isCompressed, 1);
    EXPECT_NE(packed.GetCacheID(), 0u);
    // Ten frames in blocks of four make 4 + 4 + 2. The last block's buffer is sized for its own
    // two frames: 2 frames * 2 sub-streams * 4 bytes = 16.
    EXPECT_EQ(packed.NumBlocks(), 3);
    EXPECT_EQ(packed.FramesInBlock(2), 2);
    EXPECT_EQ(packed.GetBlockBufferSize(2), 2 * 2 * 4);
    EXPECT_FLOAT_EQ(packed.m_duration, 0.9f);
    for (int f = 0; f < 10; ++f)
    {
        // A row holds one value for each sub-stream, in file order. The tolerance is half of
        // 1/4096, about 0.00012.
        const float* row = packed.GetUncompressedFrame(f);
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(row[i], plain.m_substreams[(size_t)i].m_keys[f], 0.5f / 4096.0f) << f << " " << i;
    }

    // Keys straddling a block boundary in a cache of two slots, the other
    // holding an older block: both rows stay valid and interpolate.
    UncompressedAnimation::Install(2, 0x4000);
    // A new stream, loaded after the cache was installed again with only two slots.
    Morph::CMorphStream small;
    ASSERT_EQ(Load(small, Written(text, 1.1f, 0, options)), 1);
    // Frame 4 lies in block 1 and frame 8 in block 2, so these two calls fill both slots.
    ASSERT_NE(small.GetUncompressedFrame(4), nullptr);
    ASSERT_NE(small.GetUncompressedFrame(8), nullptr);
    Targets t;
    LoadTargets(t);
    Morph::CMorphTable table(2);
    Anim::CStreamData  d;
    // With a weight of 1 the table receives the interpolated key values unscaled.
    d.m_weight = 1.0f;
    // 0.35 s is position 3.5, between frame 3 in block 0 and frame 4 in block 1. Block 1 is
    // already cached, so fetching block 0 has to push out block 2. Pushing out block 1 would spoil
    // the second row.
    small.UpdateKeys(d, 0.35f);
    ASSERT_EQ(d.m_key0, 3);
    small.Evaluate(table, t, d, 0);
    // Target 1 (entry 1, item 0) at 0.35; target 0 (entry 0, item 0) at 0.125.
    EXPECT_EQ(table.m_items[0].m_count, 2);
    // Pairs are stored in the order of the sub-streams, target 1 before target 0. The weights are
    // halfway between the keys: 0.3 and 0.4 give 0.35, 0.25 and 0 give 0.125.
    EXPECT_EQ(table.m_items[0].m_ids[0], 1);
    EXPECT_NEAR(table.m_items[0].m_weights[0], 0.35f, 1e-3f);
    EXPECT_EQ(table.m_items[0].m_ids[1], 0);
    EXPECT_NEAR(table.m_items[0].m_weights[1], 0.125f, 1e-3f);
}

TEST_F(Morphs, BrokenCompressedStreamsAreRefused)
{
    // HDR of four frames, one sub-stream, the given rate; CMPR and SUBS as given.
    auto file = [](int rate, const std::string& cmpr, const std::string& subs = "s32 0")
    {
        return IffOf("form STRM\nchunk HDR f32 1.1 u32 0 u16 0 s16 4 u32 0 s32 " + std::to_string(rate) +
                     " s32 1 s32 1\nchunk CMPR " + cmpr + "\nchunk SUBS " + subs + "\nend\n");
    };
    // In a CMPR text the first number is the frames a block, the f32 is the scale, and the s32 is
    // the size of the compressed bytes that follow; then come the count of offsets and the
    // offsets. Four frames in blocks of four make one block and need two offsets, its start and
    // its end. The last row has a sound CMPR and fails on its rate of 0.
    struct
    {
        std::vector<u8> file;
        const char*     message;
    } cases[] = {
        {file(30, "u16 4 1 f32 0 s32 0 u32 2 0 0"), "ERROR:translation scale for morph (test.mrp) is not valid\n"},
        {file(30, "u16 4 1 f32 1 s32 -1 u32 2 0 0"),
         "ERROR:compressed data size in DPCM data for morph (test.mrp) is out of expected range\n"},
        {file(30, "u16 4 1 f32 1 s32 9 u32 2 0 0"), "out of expected range"}, // past the chunk
        {file(30, "u16 0 1 f32 1 s32 0 u32 2 0 0"), "frames a block"},
        {file(30, "u16 65 1 f32 1 s32 0 u32 2 0 0"), "frames a block"},
        {file(30, "u16 2 1 f32 1 s32 0 u32 2 0 0"), "block offsets"},      // two blocks need three offsets
        {file(30, "u16 4 1 f32 1 s32 4 u8 0 0 0 0 u32 2 3 1"), "outside"}, // falling
        {file(30, "u16 4 1 f32 1 s32 4 u8 0 0 0 0 u32 2 0 5"), "outside"}, // past the bytes
        {file(30, "u16 4 1 f32 1 s32 0 u32 2 0 0", "u8 1"), "shorter than their count"},
        {file(0, "u16 4 1 f32 1 s32 0 u32 2 0 0"), "refused"},
    };
    for (const auto& c : cases)
    {
        // Made anew for each row, so a message from an earlier row cannot satisfy a later one.
        PrintCapture        capture;
        Morph::CMorphStream s;
        EXPECT_EQ(Load(s, c.file), 0) << c.message;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.message << " / " << capture.Text();
        // A refused stream must not be left half loaded.
        EXPECT_EQ(s.GetNumSubstreams(), 0);
    }
}

TEST_F(Morphs, TheTableKeepsFourSignificantPairsAnItem)
{
    Targets t;
    LoadTargets(t);
    Morph::CMorphStream s;
    // Both keys of each target are equal, so the weights do not depend on the time sampled.
    ASSERT_EQ(Load(s, Written("rate 10\nframes 2\ntarget 0\nw 0.049 0.049\ntarget 1\nw 0.05 0.05\n")), 1);
    Morph::CMorphTable table(2);
    Anim::CStreamData  d;
    s.UpdateKeys(d, 0.0f);
    s.Evaluate(table, t, d, 0);
    // 0.049 adds nothing; 0.05 adds entry 1 to item 0.
    EXPECT_EQ(table.m_items[0].m_count, 1);
    // The limit is inclusive: 0.05 itself counts. Entry 1 comes first because the pair for entry 0
    // was never made.
    EXPECT_EQ(table.m_items[0].m_ids[0], 1);

    // The same entry twice sums, clamped to 1.
    s.Evaluate(table, t, 0.7f, 0);
    // The float passed here is the weight itself, given to both sub-streams whatever their keys
    // hold. Two calls add 0.7 + 0.7 = 1.4 to each entry, which is held at 1. Entry 0 now passes
    // the limit and takes the second pair.
    s.Evaluate(table, t, 0.7f, 0);
    EXPECT_EQ(table.m_items[0].m_ids[0], 1);
    EXPECT_EQ(table.m_items[0].m_weights[0], 1.0f);
    EXPECT_EQ(table.m_items[0].m_ids[1], 0);

    // A fifth distinct entry replaces the smallest weight, the first of equals.
    Morph::CMorphTable      full(2);
    Morph::CMorphTableItem& item = full.m_items[0];
    // Ids 10 to 13 cannot be mistaken for an entry of the targets, so the new one must count as a
    // fifth. The weights are 0.9, 0.3, 0.3, 0.3, which leaves three equal candidates for
    // replacement.
    for (int p = 0; p < 4; ++p)
    {
        item.m_ids[p]     = 10 + p;
        item.m_weights[p] = p == 0 ? 0.9f : 0.3f;
    }
    // The pairs were written directly and not through Add, so the count has to be set by hand for
    // the item to be full.
    item.m_count = 4;
    Morph::CMorphSubstream sub;
    sub.m_targetIndex = 0;
    full.Add(sub, t, 0.6f, 0);
    EXPECT_EQ(item.m_ids[1], 0);
    EXPECT_EQ(item.m_weights[1], 0.6f);
    // The replacement happens in place: the neighbour keeps its position and nothing is shifted.
    EXPECT_EQ(item.m_ids[2], 12);

    // A target outside the targets, or a level with no entries, adds nothing.
    Morph::CMorphTable none(2);
    // Valid targets are 0 to 2. The pairs try one above, one below, the second level of target 2,
    // which has no entries, and a level that does not exist.
    for (auto [target, level] : {std::pair(3, 0), std::pair(-1, 0), std::pair(2, 1), std::pair(2, 9)})
    {
        sub.m_targetIndex = target;
        none.Add(sub, t, 0.5f, level);
    }
    EXPECT_EQ(none.m_items[0].m_count + none.m_items[1].m_count, 0);
    none.m_items[0].m_ids[0] = 3;
    none.Reset();
    // Reset has to clear the ids themselves and not just the count, which was 0 already.
    EXPECT_EQ(none.m_items[0].m_ids[0], -1);
}

TEST_F(Morphs, ExpressionLayersRampInHoldAndOut)
{
    // Ramp in, hold and ramp out add up to 0.5 + 1 + 0.5 = 2 s. At 0.25 s the layer is halfway up,
    // 0.5 * 0.8 = 0.4, and at 1.75 s halfway down. At exactly 2.0 s the weight is 0 but the layer
    // is still active; it ends only once the time is beyond that.
    struct
    {
        float time, weight;
        int   active;
    } cases[] = {{0.25f, 0.4f, 1}, {1.0f, 0.8f, 1}, {1.75f, 0.4f, 1}, {2.0f, 0.0f, 1}, {2.01f, 0.0f, 0}};
    for (const auto& c : cases)
    {
        // Each row starts with a fresh layer and reaches its time in a single step, so one step
        // may cross several phases at once.
        Morph::CLayerData l;
        l.m_active   = 1;
        l.m_rampIn   = 0.5f;
        l.m_hold     = 1.0f;
        l.m_rampOut  = 0.5f;
        l.m_strength = 0.8f;
        l.Update(c.time);
        EXPECT_NEAR(l.m_weight, c.weight, 1e-5f) << c.time;
        EXPECT_EQ(l.m_active, c.active) << c.time;
    }
    Morph::CLayerData l;
    l.m_active = 1;
    l.Update(0.0f); // a step of 0 at time 0 ends it
    EXPECT_EQ(l.m_active, 0);
}
