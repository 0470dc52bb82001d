// Named measuring points for the development displays: CEventTimer sums timed
// spans per period, CEventCounter counts events per frame. Each object names
// a parent; SetupAll links every object into its parent's child list, and the
// profiling pages walk the trees from their roots.
#pragma once

#include "base/x_time.h"
#include "base/x_types.h"

// The links both kinds share: the tree and the global list of every object
// of the kind, newest first.
template <class T> class CEventTreeNode
{
public:
    // Links every object into its parent's child list; since the global list
    // runs newest first, the child lists end in construction order.
    static void SetupAll()
    {
        for (T* n = m_GlobalList; n; n = n->m_NextGlobal)
            n->Setup();
    }
    void Setup()
    {
        if (m_Parent)
        {
            Unlink(m_Parent->m_FirstChild, &T::m_NextSibling);
            m_NextSibling          = m_Parent->m_FirstChild;
            m_Parent->m_FirstChild = Self();
        }
        Self()->Reset();
    }

    s32         m_Reserved = 0;
    const char* m_Name;
    T*          m_Parent;
    T*          m_FirstChild  = nullptr;
    T*          m_NextSibling = nullptr;
    T*          m_NextGlobal  = nullptr;

    static inline T* m_GlobalList = nullptr;

protected:
    CEventTreeNode(const char* name, T* parent) : m_Name(name), m_Parent(parent)
    {
        m_NextGlobal = m_GlobalList;
        m_GlobalList = Self();
    }
    // It stays in its parent's child list.
    ~CEventTreeNode() { RemoveFromGlobalList(); }
    void RemoveFromGlobalList() { Unlink(m_GlobalList, &T::m_NextGlobal); }
    void RemoveFromSiblingList()
    {
        if (m_Parent)
            Unlink(m_Parent->m_FirstChild, &T::m_NextSibling);
    }

private:
    T*   Self() { return static_cast<T*>(this); }
    void Unlink(T*& head, T* CEventTreeNode::*next)
    {
        for (T** p = &head; *p; p = &((*p)->*next))
            if (*p == Self())
            {
                *p          = this->*next;
                this->*next = nullptr;
                return;
            }
    }
};

class CEventCounter : public CEventTreeNode<CEventCounter>
{
public:
    CEventCounter(const char* name, CEventCounter* parent);

    void Reset();
    // Ends a frame: the minimum and maximum take a non-zero count in.
    void Restart();
    void RestartHierarchy();

    void Add() { ++m_Count; }

    s32 m_Count;
    s32 m_LastCount;
    s32 m_Minimum; // of the non-zero frame counts; -1 until one
    s32 m_Maximum;
};

class CEventTimer : public CEventTreeNode<CEventTimer>
{
public:
    CEventTimer(const char* name, CEventTimer* parent);

    void Reset();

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

    s32 m_Count; // spans closed in this period
    s32 m_Nesting;
    s64 m_StartTick;
    s64 m_Total;
    s64 m_Shortest;
    s64 m_Longest;
    s64 m_PeriodStart;
    s64 m_SavedPeriod;
    s64 m_SavedTotal;
    s32 m_SavedCount;
    s64 m_SavedShortest;
    s64 m_SavedLongest;
    s64 m_LowestSavedTotal;
    s64 m_HighestSavedTotal;
    s64 m_LastInterval;
};
