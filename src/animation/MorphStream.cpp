#include "animation/MorphStream.h"

#include "animation/MorphTable.h"
#include "base/Iff.h"
#include "base/x_printf.h"
#include "game/GameServices.h"

#include <cstring>

namespace
{
// A chunk's bytes whole; false when it is missing.
bool ChunkBytes(Iff& iff, const char* tag, std::vector<u8>& out)
{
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
static_assert(sizeof(SHeader) == 28);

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
        x_printf("Morph (%s) has no STRM form\n", iff.GetName());
        return 0;
    }
    std::vector<u8> bytes;
    SHeader         h{};
    if (!ChunkBytes(iff, "HDR", bytes) || bytes.size() < sizeof h)
    {
        x_printf("Morph (%s) has no complete HDR\n", iff.GetName());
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
    if (h.m_compression != 0)
    {
        GameServices::LogWarning("Morph (%s) has unknown compression type %d\n", iff.GetName(), (int)h.m_compression);
        iff.exitForm();
        return 0;
    }
    // Counts the keys and the evaluation rely on (the form leaves them open).
    if (h.m_frames < 1 || h.m_frameRate <= 0 || h.m_substreams < 0 || h.m_substreams > kMostSubstreams)
    {
        x_printf("Morph (%s) has %d frames at %d a second and %d sub-streams: refused\n", iff.GetName(),
                 (int)h.m_frames, (int)h.m_frameRate, (int)h.m_substreams);
        iff.exitForm();
        return 0;
    }

    // Keys: a count, then the floats; every sub-stream's run must lie inside.
    std::vector<u8> keys, subs;
    const bool      haveKeys = ChunkBytes(iff, "KEYS", keys) && keys.size() >= 4;
    const u32       n        = haveKeys ? Read<u32>(keys, 0) : 0;
    const bool      haveSubs = ChunkBytes(iff, "SUBS", subs);
    iff.exitForm();
    if (!haveKeys || n > (keys.size() - 4) / 4 || !haveSubs ||
        subs.size() < (size_t)h.m_substreams * sizeof(SSubstreamRecord))
    {
        x_printf("Morph (%s) has keys or sub-streams shorter than their counts: refused\n", iff.GetName());
        return 0;
    }
    std::vector<float> k(n);
    if (n)
        std::memcpy(k.data(), keys.data() + 4, (size_t)n * 4);
    std::vector<CMorphSubstream> s((size_t)h.m_substreams);
    for (int i = 0; i < h.m_substreams; ++i)
    {
        const SSubstreamRecord r = Read<SSubstreamRecord>(subs, (size_t)i * sizeof(SSubstreamRecord));
        if ((u64)r.m_firstKey + (u64)h.m_frames > n)
        {
            x_printf("Morph (%s) sub-stream %d reads past its keys: refused\n", iff.GetName(), i);
            return 0;
        }
        s[(size_t)i].m_targetIndex = r.m_target;
    }
    m_header          = h.m_header;
    m_numFrames       = h.m_frames;
    m_frameRate       = h.m_frameRate;
    m_compressionType = h.m_compression;
    m_numSubstreams   = h.m_substreams;
    m_keys.swap(k);
    m_substreams.swap(s);
    for (int i = 0; i < m_numSubstreams; ++i)
        m_substreams[(size_t)i].m_keys =
            m_keys.data() + Read<SSubstreamRecord>(subs, (size_t)i * sizeof(SSubstreamRecord)).m_firstKey;
    m_duration = (float)(m_numFrames - 1) / (float)m_frameRate;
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
    for (const CMorphSubstream& s : m_substreams)
    {
        if (!s.m_keys)
            continue;
        const float a = s.m_keys[k0], b = s.m_keys[k1];
        const float w = (a + data.m_fraction * (b - a)) * data.m_weight;
        if (w >= kMorphMinWeight)
            table.Add(s, targets, w, level);
    }
}

void CMorphStream::Evaluate(CMorphTable& table, const CMorphTargetsBase& targets, float weight, int level) const
{
    if (weight < kMorphMinWeight)
        return;
    for (const CMorphSubstream& s : m_substreams)
        table.Add(s, targets, weight, level);
}
} // namespace Morph
