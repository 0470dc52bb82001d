// A frame timer: where an animated sequence of a number of frames stands at
// a given time, as a position from 0 (first frame) to 1 (the end).
// Stand-in until the animation timer of the cinematics work: answers the frame count, rate, mode flags and positions
// that textures use.
#pragma once

#include "base/x_types.h"

class CAnimTimer
{
public:
    enum
    {
        MODE_BACKWARDS = 1, // runs from the end to the start
        MODE_LOOP      = 2, // starts again after the end (else holds at the end)
        MODE_PINGPONG  = 4, // runs forwards, then back, and again
    };

    CAnimTimer()                             = default;
    CAnimTimer(const CAnimTimer&)            = default;
    CAnimTimer& operator=(const CAnimTimer&) = default;
    virtual ~CAnimTimer()                    = default;

    void SetFrameCount(int count) { m_FrameCount = count, UpdateDuration(0); }
    void SetFramesPerSecond(float fps) { m_FramesPerSecond = fps, UpdateDuration(0); }
    void SetRate(float rate) { m_Rate = rate, UpdateDuration(0); }
    void SetModeFlags(u32 flags) { m_ModeFlags = flags, UpdateDuration(0); }

    // Recomputes the duration after a change (the argument is not used).
    void UpdateDuration(int);
    // Later passes of a looping timer start again at this frame.
    void LoopAtFrame(int frame) { m_LoopFrame = frame; }
    // The position at a time, 0 to 1.
    float GetFrame(float time) const;
    // The position one frame earlier.
    float GetPrevFrame(float time) const;

    int   GetFrameCount() const { return m_FrameCount; }
    float GetFramesPerSecond() const { return m_FramesPerSecond; }
    float GetRate() const { return m_Rate; }
    u32   GetModeFlags() const { return m_ModeFlags; }
    float GetDuration() const { return m_Duration; }

private:
    int   m_FrameCount      = 1;
    float m_FramesPerSecond = 30.0f;
    float m_Rate            = 1.0f;
    u32   m_ModeFlags       = MODE_LOOP;
    int   m_LoopFrame       = 0;
    float m_Duration        = 1.0f / 30.0f; // seconds of one pass
};
