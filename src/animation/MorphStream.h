// A morph stream (form "STRM"): weight curves over time, one per
// sub-stream, each driving one morph target of the mesh. Float keys (type
// 0) or compressed blocks (type 1) decoded through the shared cache. Const
// once loaded; owners keep their own playback record.
#pragma once

#include "animation/Anim.h"
#include "animation/UncompressedAnimation.h"
#include "base/x_types.h"

#include <memory>
#include <vector>

class Iff;

namespace Morph
{
class CMorphTable;
class CMorphTargetsBase;

struct CMorphSubstream
{
    int          m_targetIndex = -1;
    const float* m_keys        = nullptr; // type 0: m_numFrames floats in the stream's keys
};

// One owned array made with array new.
template <class T> struct MorphPtr
{
    std::unique_ptr<T[]> m_p;
    T*                   Alloc(size_t n)
    {
        m_p.reset(new T[n]());
        return m_p.get();
    }
    const T* Get() const { return m_p.get(); }
};

class CMorphStream
{
public:
    CMorphStream() = default;
    virtual ~CMorphStream();
    CMorphStream(const CMorphStream&)            = delete;
    CMorphStream& operator=(const CMorphStream&) = delete;

    // 1 when loaded, 0 (with a message) when the form is refused.
    int Load(Iff& iff);
    // Sets the record's time, keys and fraction for an absolute time.
    void UpdateKeys(Anim::CStreamData& data, float time) const;
    // Adds every sub-stream at the record's keys, by its weight.
    void Evaluate(CMorphTable& table, const CMorphTargetsBase& targets, const Anim::CStreamData& data, int level) const;
    // Adds every sub-stream at one weight (expression layers).
    void Evaluate(CMorphTable& table, const CMorphTargetsBase& targets, float weight, int level) const;
    int  GetNumSubstreams() const { return m_numSubstreams; }

    // Compressed streams: the weights of every sub-stream at FRAME, from the
    // shared cache (null when the cache cannot hold the block).
    const float* GetUncompressedFrame(int frame) const;
    u32          GetCacheID() const { return m_cacheId; }
    int          NumBlocks() const;
    int          FramesInBlock(int block) const;
    int          GetBlockBufferSize(int block) const;
    // Decodes one block: out[f * sub-streams + i].
    void UncompressBlock(int block, float* out) const;
    void UncompressedCacheMiss(int block, UncompressedAnimation::CCacheMissInfo& info) const;

    u16                          m_header          = 0;
    s16                          m_numFrames       = 0;
    f32                          m_duration        = 0.0f;
    int                          m_frameRate       = 0;
    int                          m_compressionType = 0;
    std::vector<float>           m_keys;
    int                          m_numSubstreams = 0;
    std::vector<CMorphSubstream> m_substreams;
    MorphPtr<unsigned char>      m_compressedData;
    MorphPtr<int>                m_blockByteIndex;
    f32                          m_scale          = 0.0f;
    s16                          m_framesPerBlock = 0;
    s16                          m_isCompressed   = 0;
    int                          m_compressedSize = 0;
    u32                          m_cacheId        = 0;

private:
    int LoadKeys(Iff& iff);
    int LoadCompressed(Iff& iff);
};

// Forwards a cache miss to the stream it names.
void CacheMissCallback(void* stream, int block, UncompressedAnimation::CCacheMissInfo& info);

// Weights below this add nothing and are dropped from the table.
constexpr float kMorphMinWeight = 0.05f;
// Keys a second of owners that have no stream.
constexpr int kDefaultMorphFrameRate = 30;
} // namespace Morph
