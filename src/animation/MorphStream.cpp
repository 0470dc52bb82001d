/*
 * Loads morph weight curves and turns a playback time into weighted targets in a morph table. Load
 * checks the header, then fills the stream through LoadKeys or LoadCompressed, according to the
 * compression type. In playback UpdateKeys picks a pair of keys and a fraction, and Evaluate
 * blends the two weights of each sub-stream and adds the result to the table. Compressed streams
 * get those weights from GetUncompressedFrame, whose cache misses come back through
 * CacheMissCallback to UncompressBlock. The uncompressed animation cache must exist before a
 * compressed stream is loaded, since the stream takes its cache id then.
 */
#include "animation/MorphStream.h"

#include "animation/AnimationCompressor.h"
#include "animation/MorphTable.h"
#include "base/Iff.h"
#include "base/x_printf.h"
#include "data/GameServices.h"

#include <cstring>

namespace
{
// A chunk's bytes whole; false when it is missing or short.
bool ChunkBytes(Iff& iff, const char* tag, std::vector<u8>& out)
{
    // An empty chunk counts as whole and leaves the buffer empty, so callers must still compare
    // the size with what they need. The chunk is exited even after a short read.
    out.clear();
    if (!iff.seekChunk(tag, 0))
        return false;
    const int n = iff.chunkLength();
    out.resize(n > 0 ? (size_t)n : 0);
    const bool ok = n <= 0 || iff.readMisc(out.data(), n) == n;
    iff.exitChunk();
    return ok;
}

template <class T> T Read(const std::vector<u8>& b, size_t at)
{
    // Copying with memcpy means the offset needs no alignment; the caller must have checked that
    // the value lies inside the buffer.
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The form as written: 28 bytes.
struct SHeader
{
    f32 m_version;
    u32 m_targetType;
    u16 m_header;
    s16 m_frames;
    u32 m_unused;
    s32 m_frameRate;
    s32 m_compression;
    s32 m_substreams;
};
// HDR is copied straight over the struct, so its layout must match the file's bytes with no
// padding.
static_assert(sizeof(SHeader) == 28);

// One SUBS record of a type 0 stream; the first key counts floats, not bytes, from the first key
// in KEYS.
struct SSubstreamRecord
{
    s32 m_target;
    u32 m_unused0;
    u32 m_firstKey;
    u32 m_unused1;
};
static_assert(sizeof(SSubstreamRecord) == 16);

// The most sub-streams a stream may drive (each a target of the mesh).
constexpr int kMostSubstreams = 4096;
} // namespace

namespace Morph
{
CMorphStream::~CMorphStream() = default;

int CMorphStream::Load(Iff& iff)
{
    if (!iff.seekForm("STRM", 0))
    {
        x_DataWarning("Morph (%s) has no STRM form\n", iff.GetName());
        return 0;
    }
    std::vector<u8> bytes;
    SHeader         h{};
    if (!ChunkBytes(iff, "HDR", bytes) || bytes.size() < sizeof h)
    {
        x_DataWarning("Morph (%s) has no complete HDR\n", iff.GetName());
        iff.exitForm();
        return 0;
    }
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.m_version != 1.1f)
    {
        GameServices::ReportSeriousError("CMorphStream::Load - unsupported version (supports %.1f, attempting %.1f)",
                                         1.1, (double)h.m_version);
        iff.exitForm();
        return 0;
    }
    if (h.m_targetType != 0)
    {
        GameServices::ReportSeriousError("CMorphStream::Load - target is unsupported (supports %d, attempting %d) - %s",
                                         0, (int)h.m_targetType, iff.GetName());
        iff.exitForm();
        return 0;
    }
    if (h.m_compression != 0 && h.m_compression != 1)
    {
        GameServices::LogWarning("Morph (%s) has unknown compression type %d\n", iff.GetName(), (int)h.m_compression);
        iff.exitForm();
        return 0;
    }
    // Counts the keys and the evaluation rely on (the form leaves them open).
    if (h.m_frames < 1 || h.m_frameRate <= 0 || h.m_substreams < 0 || h.m_substreams > kMostSubstreams)
    {
        x_DataWarning("Morph (%s) has %d frames at %d a second and %d sub-streams: refused\n", iff.GetName(),
                      (int)h.m_frames, (int)h.m_frameRate, (int)h.m_substreams);
        iff.exitForm();
        return 0;
    }
    // Both loaders size and check their data by the frame and sub-stream counts, so these are
    // stored first.
    m_header          = h.m_header;
    m_numFrames       = h.m_frames;
    m_frameRate       = h.m_frameRate;
    m_compressionType = h.m_compression;
    m_numSubstreams   = h.m_substreams;
    const int ok      = m_compressionType == 0 ? LoadKeys(iff) : LoadCompressed(iff);
    iff.exitForm();
    if (!ok)
    {
        // Nothing half-loaded is ever evaluated.
        m_numSubstreams = 0;
        m_substreams.clear();
        m_keys.clear();
        m_isCompressed = 0;
        return 0;
    }
    // Frames are points in time, so 31 frames at 30 a second span 30 intervals, or 1 second; a
    // single frame lasts 0.
    m_duration = (float)(m_numFrames - 1) / (float)m_frameRate;
    return 1;
}

int CMorphStream::LoadKeys(Iff& iff)
{
    // Keys: a count, then the floats; every sub-stream's run must lie inside.
    std::vector<u8> keys, subs;
    const bool      haveKeys = ChunkBytes(iff, "KEYS", keys) && keys.size() >= 4;
    const u32       n        = haveKeys ? Read<u32>(keys, 0) : 0;
    const bool      haveSubs = ChunkBytes(iff, "SUBS", subs);
    // Dividing the size keeps a huge count from overflowing: a 20-byte chunk has room for (20 - 4)
    // / 4 = 4 keys.
    if (!haveKeys || n > (keys.size() - 4) / 4 || !haveSubs ||
        subs.size() < (size_t)m_numSubstreams * sizeof(SSubstreamRecord))
    {
        x_DataWarning("Morph (%s) has keys or sub-streams shorter than their counts: refused\n", iff.GetName());
        return 0;
    }
    m_keys.assign(n, 0.0f);
    if (n)
        std::memcpy(m_keys.data(), keys.data() + 4, (size_t)n * 4);
    m_substreams.assign((size_t)m_numSubstreams, CMorphSubstream());
    for (int i = 0; i < m_numSubstreams; ++i)
    {
        const SSubstreamRecord r = Read<SSubstreamRecord>(subs, (size_t)i * sizeof(SSubstreamRecord));
        // The sum is taken in 64 bits: in 32 bits a first key of 0xFFFFFFFF plus 10 frames would
        // wrap to 9 and could pass.
        if ((u64)r.m_firstKey + (u64)m_numFrames > n)
        {
            x_DataWarning("Morph (%s) sub-stream %d reads past its keys: refused\n", iff.GetName(), i);
            return 0;
        }
        m_substreams[(size_t)i].m_targetIndex = r.m_target;
        // Points into m_keys, which must not be resized or reassigned while the sub-streams are in
        // use.
        m_substreams[(size_t)i].m_keys        = m_keys.data() + r.m_firstKey;
    }
    return 1;
}

int CMorphStream::LoadCompressed(Iff& iff)
{
    // CMPR holds frames per block (s16), the compressed flag (s16), the scale (f32), the data size
    // s (s32), s data bytes, an offset count (u32) and the block offsets (s32 each). The count
    // therefore lies at 12 + s and the offsets start at 16 + s.
    std::vector<u8> b;
    if (!ChunkBytes(iff, "CMPR", b) || b.size() < 12)
    {
        x_DataWarning("Morph (%s) has no complete CMPR: refused\n", iff.GetName());
        return 0;
    }
    m_framesPerBlock = Read<s16>(b, 0);
    m_isCompressed   = Read<s16>(b, 2);
    m_scale          = Read<f32>(b, 4);
    // Written so that a NaN fails too.
    if (!(m_scale > 0.0f))
    {
        x_DataWarning("ERROR:translation scale for morph (%s) is not valid\n", iff.GetName());
        return 0;
    }
    const s32 s = Read<s32>(b, 8);
    if (s < 0 || (size_t)s > b.size() - 16)
    {
        x_DataWarning("ERROR:compressed data size in DPCM data for morph (%s) is out of expected range\n",
                      iff.GetName());
        return 0;
    }
    // The decoder's working arrays hold 64 frames.
    if (m_framesPerBlock < 1 || m_framesPerBlock > AnimationCompressor::kMaxFramesPerBlock || !m_isCompressed)
    {
        x_DataWarning("Morph (%s) has %d frames a block: refused\n", iff.GetName(), (int)m_framesPerBlock);
        return 0;
    }
    const u32 n      = Read<u32>(b, 12 + (size_t)s);
    const u32 blocks = (u32)NumBlocks();
    // A block ends where the next one begins, so a closing offset is needed too: 7 blocks take at
    // least 8.
    if (n < blocks + 1 || n > (b.size() - 16 - (size_t)s) / 4)
    {
        x_DataWarning("Morph (%s) has %u block offsets for %u blocks: refused\n", iff.GetName(), n, blocks);
        return 0;
    }
    m_compressedSize = s;
    // Four spare bytes and entries: the bit reader and the index read ahead.
    u8* data = m_compressedData.Alloc((size_t)s + 4);
    if (s)
        std::memcpy(data, b.data() + 12, (size_t)s);
    int* index = m_blockByteIndex.Alloc((size_t)n + 4);
    for (u32 i = 0; i < n; ++i)
    {
        index[i] = Read<s32>(b, 16 + (size_t)s + (size_t)i * 4);
        // Offsets may not decrease and must stay within 0 to s, so a block's length, the
        // difference of two neighbours, is never negative and never runs past the data.
        if (index[i] < (i ? index[i - 1] : 0) || index[i] > s)
        {
            x_DataWarning("Morph (%s) block offset %u lies outside its data: refused\n", iff.GetName(), i);
            return 0;
        }
    }
    std::vector<u8> subs;
    // Here SUBS is a bare list of target indices, 4 bytes each; decoded weights are matched to it
    // by sub-stream order.
    if (!ChunkBytes(iff, "SUBS", subs) || subs.size() < (size_t)m_numSubstreams * 4)
    {
        x_DataWarning("Morph (%s) has sub-streams shorter than their count: refused\n", iff.GetName());
        return 0;
    }
    m_substreams.assign((size_t)m_numSubstreams, CMorphSubstream());
    for (int i = 0; i < m_numSubstreams; ++i)
        m_substreams[(size_t)i].m_targetIndex = Read<s32>(subs, (size_t)i * 4);
    if (UncompressedAnimation::gUncompressedAnimationCache)
        m_cacheId = UncompressedAnimation::gUncompressedAnimationCache->GetNextUniqueID();
    return 1;
}

void CMorphStream::UpdateKeys(Anim::CStreamData& data, float time) const
{
    data.m_time = time;
    if (m_numFrames < 2)
    {
        data.m_key0 = data.m_key1 = 0;
        data.m_fraction           = 0.0f;
        return;
    }
    // At 30 frames a second, time 0.15 gives f = 4.5: keys 4 and 5 with fraction 0.5.
    float f = time * (float)m_frameRate;
    // Past an int's range (or not a number): the last pair.
    if (!(f < (float)m_numFrames))
        f = (float)m_numFrames;
    if (!(f > -1.0f))
        f = -1.0f;
    int k = (int)f;
    // Before the start the first pair; past the end the last.
    if (k < 0)
        k = 0;
    int k1 = k + 1;
    if (k1 >= m_numFrames)
    {
        k1 = m_numFrames - 1;
        k  = k1 - 1;
    }
    data.m_key0     = (s16)k;
    data.m_key1     = (s16)k1;
    data.m_fraction = f < 0.0f ? 0.0f : f - (float)(int)f;
}

void CMorphStream::Evaluate(CMorphTable& table, const CMorphTargetsBase& targets, const Anim::CStreamData& data,
                            int level) const
{
    const int k0 = data.m_key0, k1 = data.m_key1;
    if (k0 < 0 || k1 < 0 || k0 >= m_numFrames || k1 >= m_numFrames)
        return;
    const float* a = nullptr;
    const float* b = nullptr;
    if (m_isCompressed)
    {
        // Both rows are asked for before either is read: the cache keeps the
        // first valid across the second request.
        a = GetUncompressedFrame(k0);
        b = GetUncompressedFrame(k1);
        if (!a || !b)
            return;
    }
    for (int i = 0; i < m_numSubstreams; ++i)
    {
        const CMorphSubstream& s = m_substreams[(size_t)i];
        float                  k0w, k1w;
        if (m_isCompressed)
        {
            k0w = a[i];
            k1w = b[i];
        }
        else
        {
            if (!s.m_keys)
                continue;
            k0w = s.m_keys[k0];
            k1w = s.m_keys[k1];
        }
        // Weights 0.2 and 0.6 at fraction 0.5 blend to 0.4; a record weight of 0.5 makes that 0.2,
        // which is added. Results under the minimum, negative ones included, are dropped.
        const float w = (k0w + data.m_fraction * (k1w - k0w)) * data.m_weight;
        if (w >= kMorphMinWeight)
            table.Add(s, targets, w, level);
    }
}

void CMorphStream::Evaluate(CMorphTable& table, const CMorphTargetsBase& targets, float weight, int level) const
{
    if (weight < kMorphMinWeight)
        return;
    // Only the target indices are used, so this serves both key types and never touches the cache.
    for (const CMorphSubstream& s : m_substreams)
        table.Add(s, targets, weight, level);
}

const float* CMorphStream::GetUncompressedFrame(int frame) const
{
    UncompressedAnimation::CCache* cache = UncompressedAnimation::gUncompressedAnimationCache;
    if (!cache || !m_isCompressed || frame < 0 || frame >= m_numFrames)
        return nullptr;
    // With 16 frames a block, frame 37 is row 5 of block 2; with 10 sub-streams that row starts at
    // float 50. The const_cast only serves the callback's void pointer, which is cast back to
    // const there.
    const float* block = (const float*)cache->GetUncompressedData(m_cacheId, frame / m_framesPerBlock,
                                                                  CacheMissCallback, const_cast<CMorphStream*>(this));
    return block ? block + (size_t)(frame % m_framesPerBlock) * (size_t)m_numSubstreams : nullptr;
}

int CMorphStream::NumBlocks() const
{
    // Rounds up: 100 frames at 16 a block make 115 / 16 = 7 blocks.
    return m_framesPerBlock > 0 ? (m_numFrames + m_framesPerBlock - 1) / m_framesPerBlock : 0;
}

int CMorphStream::FramesInBlock(int block) const
{
    // Only the last block may be short: of 100 frames at 16 a block, block 6 holds 100 - 96 = 4. A
    // block number of NumBlocks or more would give zero or less.
    if ((block + 1) * m_framesPerBlock - 1 < m_numFrames)
        return m_framesPerBlock;
    return m_numFrames - m_framesPerBlock * block;
}

int CMorphStream::GetBlockBufferSize(int block) const { return m_numSubstreams * 4 * FramesInBlock(block); }

// Allocates and fills the buffer for one block. Without the engine resource manager info stays as
// it came; if the allocation yields no address it is reset, so that it doesn't name a buffer that
// was never filled.
void CMorphStream::UncompressedCacheMiss(int block, UncompressedAnimation::CCacheMissInfo& info) const
{
    if (!g_pEngineResourceManager)
        return;
    const int size = GetBlockBufferSize(block) + 16;
    info.m_first   = g_pEngineResourceManager->AllocCacheData((unsigned)size, __FILE__, __LINE__);
    float* out     = (float*)UncompressedAnimation::CCache::BufferAddress(info.m_first);
    if (!out)
    {
        info = UncompressedAnimation::CCacheMissInfo();
        return;
    }
    info.m_firstSize = size;
    UncompressBlock(block, out);
}

void CMorphStream::UncompressBlock(int block, float* out) const
{
    const int*           index = m_blockByteIndex.Get();
    const unsigned char* data  = m_compressedData.Get();
    if (!index || !data || block < 0 || block >= NumBlocks())
        return;
    const int frames = FramesInBlock(block);
    for (int i = 0; i < frames * m_numSubstreams; ++i)
        out[i] = 0.0f;
    const int    start = index[block], end = index[block + 1];
    CBitInStream in(data + start, (end - start) * 8);
    short        values[AnimationCompressor::kMaxFramesPerBlock] = {};
    for (int i = 0; i < m_numSubstreams; ++i)
    {
        // The sub-streams follow one another in the bit stream, each with all its frames, so they
        // must be decoded in order from the one reader. The output is turned into one row per
        // frame: with 10 sub-streams, sub-stream 3 at frame 2 goes to out[23].
        AnimationCompressor::DecompressS16(in, frames, values);
        for (int f = 0; f < frames; ++f)
            out[f * m_numSubstreams + i] = (float)values[f] * m_scale;
    }
}

void CacheMissCallback(void* stream, int block, UncompressedAnimation::CCacheMissInfo& info)
{
    if (stream)
        static_cast<const CMorphStream*>(stream)->UncompressedCacheMiss(block, info);
}
} // namespace Morph
