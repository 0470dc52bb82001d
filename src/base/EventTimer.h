// Named measuring points for the development displays: CEventTimer sums timed
// spans per period, CEventCounter counts events per frame. Each object names
// a parent; SetupAll links every object into its parent's child list, and the
// profiling pages walk the trees from their roots.
#pragma once

#include "base/x_time.h"
#include "base/x_types.h"

class CEventCounter
{
public:
    CEventCounter(const char* name, CEventCounter* parent);
    ~CEventCounter();

    // Links every counter into its parent's child list, in construction order.
    static void SetupAll();
    void        Setup();
    void        Reset();
    // Ends a frame: the minimum and maximum take a non-zero count in.
    void Restart();
    void RestartHierarchy();

    void Add() { ++m_Count; }

    s32            m_Reserved = 0;
    const char*    m_Name;
    CEventCounter* m_Parent;
    CEventCounter* m_FirstChild  = nullptr;
    CEventCounter* m_NextSibling = nullptr;
    CEventCounter* m_NextGlobal  = nullptr;
    s32            m_Count;
    s32            m_LastCount;
    s32            m_Minimum; // of the non-zero frame counts; -1 until one
    s32            m_Maximum;

    static CEventCounter* m_GlobalList; // newest first

private:
    void RemoveFromGlobalList();
    void RemoveFromSiblingList();
};

class CEventTimer
{
public:
    CEventTimer(const char* name, CEventTimer* parent);
    ~CEventTimer();

    static void SetupAll();
    void        Setup();
    void        Reset();

    // A span: nested starts of one timer measure the outermost span only.
    void Start()
    {
        if (m_Nesting == 0)
            m_StartTick = (s64)x_GetTimerTicks();
        ++m_Nesting;
    }
    void TrueEnd();

    // Saves the period's figures; Restart also begins a new period.
    void Save();
    void Restart();
    void RestartHierarchy();
    void SaveHierarchy();
    void ResetHierarchy();

    s32          m_Reserved = 0;
    const char*  m_Name;
    CEventTimer* m_Parent;
    CEventTimer* m_FirstChild  = nullptr;
    CEventTimer* m_NextSibling = nullptr;
    CEventTimer* m_NextGlobal  = nullptr;
    s32          m_Count; // spans closed in this period
    s32          m_Nesting;
    s64          m_StartTick;
    s64          m_Total;
    s64          m_Shortest;
    s64          m_Longest;
    s64          m_PeriodStart;
    s64          m_SavedPeriod;
    s64          m_SavedTotal;
    s32          m_SavedCount;
    s64          m_SavedShortest;
    s64          m_SavedLongest;
    s64          m_LowestSavedTotal;
    s64          m_HighestSavedTotal;
    s64          m_LastInterval;

    static CEventTimer* m_GlobalList; // newest first

private:
    void RemoveFromGlobalList();
    void RemoveFromSiblingList();
};
