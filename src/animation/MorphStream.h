// A morph stream (form "STRM"): weight curves over time, one per
// sub-stream, each driving one morph target of the mesh. Const once loaded;
// owners keep their own playback record.
// Stand-in until compressed morph blocks are decoded through the shared cache: only float keys (type 0) load; type 1 is
// refused with a message.
#pragma once

#include "animation/Anim.h"
#include "base/x_types.h"

#include <vector>

class Iff;

namespace Morph
{
class CMorphTable;
class CMorphTargetsBase;

struct CMorphSubstream
{
    int          m_targetIndex = -1;
    const float* m_keys        = nullptr; // m_numFrames floats in the stream's keys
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

    u16                          m_header          = 0;
    s16                          m_numFrames       = 0;
    f32                          m_duration        = 0.0f;
    int                          m_frameRate       = 0;
    int                          m_compressionType = 0;
    std::vector<float>           m_keys;
    int                          m_numSubstreams = 0;
    std::vector<CMorphSubstream> m_substreams;
};

// Weights below this add nothing and are dropped from the table.
constexpr float kMorphMinWeight = 0.05f;
} // namespace Morph
