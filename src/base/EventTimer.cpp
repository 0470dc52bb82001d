/*
 * Keeps per-period figures for named counters and timers arranged in trees. CEventCounter folds
 * its count into the extremes when a frame ends, while CEventTimer gathers spans in TrueEnd and
 * copies them to its saved fields in Save. The hierarchy calls treat a node first and then its
 * children, so they reach only what Setup has linked under it.
 */
#include "base/EventTimer.h"

CEventCounter::CEventCounter(const char* name, CEventCounter* parent) : CEventTreeNode(name, parent) { Reset(); }

void CEventCounter::Reset()
{
    m_Count     = 0;
    m_LastCount = 0;
    m_Minimum   = -1;
    m_Maximum   = 0;
}

void CEventCounter::Restart()
{
    if (m_Count > 0)
    {
        // Frames with counts 3, 0 and 5 leave a minimum of 3 and a maximum of 5, while m_LastCount
        // does record the 0.
        if (m_Minimum < 0 || m_Minimum > m_Count)
            m_Minimum = m_Count;
        if (m_Maximum < m_Count)
            m_Maximum = m_Count;
    }
    m_LastCount = m_Count;
    m_Count     = 0;
}

void CEventCounter::RestartHierarchy()
{
    Restart();
    for (CEventCounter* c = m_FirstChild; c; c = c->m_NextSibling)
        c->RestartHierarchy();
}

CEventTimer::CEventTimer(const char* name, CEventTimer* parent) : CEventTreeNode(name, parent) { Reset(); }

void CEventTimer::Reset()
{
    m_Count             = 0;
    m_Nesting           = 0;
    m_StartTick         = 0;
    m_Total             = 0;
    m_Shortest          = 0;
    m_Longest           = 0;
    m_PeriodStart       = 0;
    // Placeholders until the first Save: period and count are not zero, and the lowest total
    // starts high so that a real one replaces it.
    m_SavedPeriod       = 1000000000;
    m_SavedTotal        = 1;
    m_SavedCount        = 1;
    m_SavedShortest     = 0;
    m_SavedLongest      = 0;
    m_LowestSavedTotal  = 1000000000;
    m_HighestSavedTotal = 0;
    m_LastInterval      = 0;
}

void CEventTimer::TrueEnd()
{
    // Each Start needs its own TrueEnd, and only the one that brings the nesting back to zero
    // closes the span.
    if (--m_Nesting != 0)
        return;
    const s64 now      = (s64)x_GetTimerTicks();
    const s64 interval = now - m_StartTick;
    m_LastInterval     = interval;
    if (m_Count++ == 0)
    {
        // The first span of a period overwrites the old extremes, which is why Restart need not
        // clear them. The period is counted from the start of this span, not from Restart.
        m_Shortest    = interval;
        m_Longest     = interval;
        m_PeriodStart = m_StartTick;
    }
    else
    {
        if (interval < m_Shortest)
            m_Shortest = interval;
        if (interval > m_Longest)
            m_Longest = interval;
    }
    m_Total += interval;
    // Leave out the time this bookkeeping took.
    const s64 spent = (s64)x_GetTimerTicks() - now;
    m_Longest -= spent;
    m_Shortest -= spent;
}

void CEventTimer::Save()
{
    const s64 period = (s64)x_GetTimerTicks() - m_PeriodStart;
    // Period and count are raised to at least 1 so that both can serve as divisors.
    m_SavedPeriod    = period < 1 ? 1 : period;
    m_SavedTotal     = m_Total;
    m_SavedCount     = m_Count < 1 ? 1 : m_Count;
    m_SavedShortest  = m_Shortest;
    m_SavedLongest   = m_Longest;
    if (m_SavedTotal < m_LowestSavedTotal)
        m_LowestSavedTotal = m_SavedTotal;
    if (m_SavedTotal > m_HighestSavedTotal)
        m_HighestSavedTotal = m_SavedTotal;
}

void CEventTimer::Restart()
{
    Save();
    // Nesting and start tick stay, so a span open across Restart is counted whole in the new
    // period.
    m_Count = 0;
    m_Total = 0;
}

void CEventTimer::RestartHierarchy()
{
    Restart();
    for (CEventTimer* t = m_FirstChild; t; t = t->m_NextSibling)
        t->RestartHierarchy();
}

void CEventTimer::SaveHierarchy()
{
    Save();
    for (CEventTimer* t = m_FirstChild; t; t = t->m_NextSibling)
        t->SaveHierarchy();
}

void CEventTimer::ResetHierarchy()
{
    Reset();
    for (CEventTimer* t = m_FirstChild; t; t = t->m_NextSibling)
        t->ResetHierarchy();
}
