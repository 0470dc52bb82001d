// An AI character, as the level files place it.
// Stand-in until the character AI: an AI character whose states are only
// names (state 0 "Idle" unless a test or level names more), which remembers
// who last shot at it and its AI marker, and notes the states asked of it.
#pragma once

#include "actors/safe_ptr.h"
#include "rules/CorvaneActor.h"

#include <new>
#include <string>
#include <vector>

class CBaseAI : public CCorvaneActor
{
public:
    enum
    {
        CAUSE_STATE_CHANGE = 49,
    };
    // One row of the state table.
    struct CStateInfo
    {
        std::string m_Name;
    };

    static CActor* Make() { return new (std::nothrow) CBaseAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The current state's name; "" outside the table.
    const char* StateName() const
    {
        return m_State >= 0 && m_State < (int)m_States.size() ? m_States[(size_t)m_State].m_Name.c_str() : "";
    }
    const CStateInfo* StateInfo(const char* name) const;
    // The state number of a name, -1 when there is none.
    int          State(const char* name) const;
    virtual void SetState(const char* name)
    {
        m_StateNamesAsked.emplace_back(name ? name : "");
        SetState(State(name));
    }
    virtual void SetState(int state)
    {
        m_StatesAsked.push_back(state);
        SetState(state, 0);
    }
    // A real change raises the state-change cause with the name of the state left.
    void         SetState(int state, int);
    virtual void HandleBeingShotAt(const CActor& shooter)
    {
        m_pShotAtBy = const_cast<CActor*>(&shooter);
        ++m_TimesShotAt;
    }

    void SetAIMarker(CActor* marker) { m_pAIMarker = marker; }

    std::vector<CStateInfo> m_States{{"Idle"}};
    int                     m_State = 0;
    safe_ptr<CActor>        m_pShotAtBy;
    int                     m_TimesShotAt = 0;
    safe_ptr<CActor>        m_pAIMarker;
    // What scripts asked for, in order.
    std::vector<std::string> m_StateNamesAsked;
    std::vector<int>         m_StatesAsked;
};
