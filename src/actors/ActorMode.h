// Modes: rows of constant tables chained from a derived class's table to its
// base's, and the per-actor record of the current mode.
#pragma once

#include "base/x_types.h"

class CActor;
class CActorModeDetails;

typedef void (*ModeSetupFunction)(CActor&);
typedef void (*ModeAdvanceFunction)(CActor&, float);
typedef void (*ModeExitFunction)(CActor&);
typedef int (*ModeTaskFunction)(CActor&);     // non-zero: done, move on
typedef const ModeTaskFunction* ModeTaskList; // null-terminated

// One row of a mode table; a row with id 0 ends the table.
struct CActorModeInfo
{
    enum : u32
    {
        FLAG_WITHDRAWN = 0x1, // hidden in this class: lookups and binding skip it
    };

    s32                 m_Id;
    const char*         m_Name;
    ModeSetupFunction   m_Setup;
    ModeAdvanceFunction m_Advance;
    ModeExitFunction    m_Exit;
    s32                 m_Priority;
    u32                 m_Flags;
    ModeTaskList        m_Tasks;
};

// A class's table and its base class's record, null at the root.
struct CActorModeHierarchy
{
    const CActorModeInfo*      m_pTable;
    const CActorModeHierarchy* m_pParent;
};

// The accessors of a class whose own tables are m_ModeTable with
// m_ModeHierarchy and, for an AI, m_StateTable with m_StateHierarchy:
// written once in the class body in place of the overrides.
#define ACTOR_OWN_MODE_TABLE                                                                                           \
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }                                      \
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }
#define ACTOR_OWN_MODE_AND_STATE_TABLES                                                                                \
    ACTOR_OWN_MODE_TABLE                                                                                               \
    const CActorModeInfo*      StateTable() const override { return m_StateTable; }                                    \
    const CActorModeHierarchy* StateHierarchy() const override { return &m_StateHierarchy; }

// The actor's current mode; made on the first need together with the
// behaviour that advances it.
class CActorMode
{
public:
    CActorMode() { Reset(); }
    // Every field to zero but updated and managed.
    void Reset()
    {
        m_CurrentId   = 0;
        m_PreviousId  = 0;
        m_pCurrentRow = nullptr;
        m_pDetails    = nullptr;
        m_TimeInMode  = 0.0f;
        m_pTaskStart  = nullptr;
        m_pTask       = nullptr;
        m_Lock        = 0;
    }

    s32                      m_CurrentId;
    s32                      m_PreviousId;
    const CActorModeInfo*    m_pCurrentRow;
    const CActorModeDetails* m_pDetails;
    float                    m_TimeInMode;
    ModeTaskList             m_pTaskStart;
    ModeTaskList             m_pTask;
    s32                      m_Updated = 1;
    s32                      m_Managed = 1;
    s32                      m_Lock;
};
