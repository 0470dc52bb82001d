// A frame timer: where an animated sequence of a number of frames stands at
// a given time, as a phase from 0 (first frame) to 1 (the end). After its
// link time it hands over to a timer of its link set.
#pragma once

#include "animation/AnimLink.h"
#include "base/x_types.h"

class CAnimTimer : public CAnimLinkToken
{
public:
    enum
    {
        MODE_BACKWARDS = 0x1,  // runs from 1 to 0; a finished pass rests at 0
        MODE_LOOP      = 0x2,  // starts again after the end (else holds at the end)
        MODE_PINGPONG  = 0x4,  // with loop: a period of two passes, the second backward
        MODE_RANDOM    = 0x8,  // every query a random phase
        MODE_SQUARE    = 0x10, // eased curves, chosen when MODE_EASED is set
        MODE_ROOT      = 0x20,
        MODE_COSINE    = 0x40,
        MODE_EASED     = 0x100,
    };

    CAnimTimer() = default;
    // Copies every setting; the copy takes no link set.
    CAnimTimer(const CAnimTimer&)            = default;
    CAnimTimer& operator=(const CAnimTimer&) = default;
    ~CAnimTimer() override;

    // Back to the constructor's values; forgets the link set without deleting it.
    void Init() override;
    int  AddLink(CAnimLinkToken* token) override { return CAnimLinkToken::AddLink(token); }
    // Zeroes the timing and deletes the link set.
    void Clear();

    void SetFrameCount(int count) { m_numFrames = count, UpdateDuration(1); }
    void SetFramesPerSecond(float fps) { m_frameRate = fps, UpdateDuration(1); }
    void SetRate(float rate) { m_frameRate = rate; }
    void SetModeFlags(u32 flags) { m_flags = flags; }
    void SetLinkTime(float seconds) { m_linkTime = seconds; }
    void SetStartTime(float seconds) { m_startTime = seconds; }
    void Hold(float value) { m_hold = 1, m_holdValue = value; }

    // Recomputes the duration of one pass; non-zero also sets the frame time.
    void UpdateDuration(int setFrameTime);
    // The pass ends at this frame once the owner updates the duration.
    void LoopAtFrame(int frame);
    // The phase at a time, 0 to 1.
    float GetFrame(float time) const;
    // The phase one frame earlier.
    float GetPrevFrame(float time) const;

    int   GetFrameCount() const { return m_numFrames; }
    float GetFramesPerSecond() const { return m_frameRate; }
    float GetRate() const { return m_frameRate; }
    u32   GetModeFlags() const { return m_flags; }
    float GetDuration() const { return m_duration; }

    u32 m_flags      = 0;
    f32 m_frameRate  = 24.0f;
    f32 m_linkTime   = -1.0f; // hands over after this many seconds; <= 0 never
    int m_numFrames  = 0;
    f32 m_frameTime  = 0.0f;
    f32 m_duration   = 0.0f;
    int m_loopActive = 0;
    int m_loopFrame  = 0;
    u32 m_loopFlags  = 0;
    int m_hold       = 0;
    f32 m_holdValue  = 0.0f;
    f32 m_unused     = 0.0f;
    f32 m_startTime  = 0.0f;
};
