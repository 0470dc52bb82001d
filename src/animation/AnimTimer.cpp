/*
 * Turns a time into a phase through a fixed order of cases: handover to a linked timer, held
 * value, random value, then the running pass with its wrapping, easing and reversal. The pass
 * length is cached in m_duration, so a new rate or loop frame reaches GetFrame only after
 * UpdateDuration has run.
 */
#include "animation/AnimTimer.h"

#include "base/x_math.h"
#include "base/x_random.h"

#include <cmath>

CAnimTimer::~CAnimTimer()
{
    // Marked before Clear deletes the link set; the base destructor would set the mark too late
    // for a cycle leading back here.
    BeginDestroy();
    Clear();
}

void CAnimTimer::Init()
{
    CAnimLinkToken::Init();
    m_flags      = 0;
    m_frameRate  = 24.0f;
    m_linkTime   = -1.0f;
    m_numFrames  = 0;
    m_frameTime  = 0.0f;
    m_duration   = 0.0f;
    m_loopActive = 0;
    m_loopFrame  = 0;
    m_loopFlags  = 0;
    m_hold       = 0;
    m_holdValue  = 0.0f;
    m_unused     = 0.0f;
    m_startTime  = 0.0f;
}

void CAnimTimer::Clear()
{
    m_frameRate = 0.0f;
    m_linkTime  = 0.0f;
    m_numFrames = 0;
    m_duration  = 0.0f;
    m_hold      = 0;
    m_holdValue = 0.0f;
    m_unused    = 0.0f;
    m_startTime = 0.0f;
    CancelLink();
}

void CAnimTimer::UpdateDuration(int setFrameTime)
{
    // 48 frames at 24 per second last 2 seconds; an active loop frame of 12 cuts the pass to 0.5.
    const int frames = m_loopActive ? m_loopFrame : m_numFrames;
    m_duration       = m_frameRate <= 0.0001f ? 0.0f : float(frames) / m_frameRate;
    if (m_numFrames >= 1 && setFrameTime)
        m_frameTime = 1.0f / m_frameRate;
}

void CAnimTimer::LoopAtFrame(int frame)
{
    m_loopFrame  = frame;
    // A snapshot: later SetModeFlags calls do not affect GetFrame while the loop frame is active.
    m_loopFlags  = m_flags;
    m_loopActive = 1;
}

float CAnimTimer::GetFrame(float time) const
{
    const u32 flags = m_loopActive ? m_loopFlags : m_flags;
    float     local = time - m_startTime;
    if (m_linkTime > 0.0f && local > m_linkTime)
    {
        const CAnimLinkToken* next = GetNextToken();
        // Only timers are linked to timers.
        return next ? static_cast<const CAnimTimer*>(next)->GetFrame(local - m_linkTime) : 1.0f;
    }
    if (m_hold)
        return m_holdValue;
    if (flags & MODE_RANDOM)
        return float(x_rand()) / 2147483648.0f;
    // A timer without a pass (no frames or no rate) stands at 0, also past its end.
    if (m_duration <= 0.0001f)
        return 0.0f;
    if (flags & MODE_LOOP)
        local = x_fmod(local, (flags & MODE_PINGPONG) ? 2.0f * m_duration : m_duration);
    else if (local > m_duration)
        return (flags & MODE_BACKWARDS) ? 0.0f : 1.0f;
    // With a 2 second ping-pong pass, 3 seconds lies on the way back: (4 - 3) / 2 = 0.5.
    float phase =
        (flags & MODE_PINGPONG) && local > m_duration ? (2.0f * m_duration - local) / m_duration : local / m_duration;
    if (flags & MODE_EASED)
    {
        // This curve falls, from 1 at phase 0 to 0 at phase 1.
        if (flags & MODE_COSINE)
            phase = 0.5f * (1.0f + x_sin(X_HALF_PI + X_PI * phase));
        else if (flags & MODE_SQUARE)
            phase = phase * phase;
        else if (flags & MODE_ROOT)
            phase = std::sqrt(phase);
        else
            return 0.0f;
    }
    if (flags & MODE_BACKWARDS)
        phase = 1.0f - phase;
    if (phase < 0.0f)
        phase = 0.0f;
    return phase;
}

float CAnimTimer::GetPrevFrame(float time) const { return GetFrame(time - m_frameTime); }
