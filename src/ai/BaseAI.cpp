#include "ai/BaseAI.h"

#include "base/x_strfuncs.h"

const CBaseAI::CStateInfo* CBaseAI::StateInfo(const char* name) const
{
    const int state = State(name);
    return state < 0 ? nullptr : &m_States[(size_t)state];
}

int CBaseAI::State(const char* name) const
{
    for (size_t i = 0; name && i < m_States.size(); ++i)
        if (x_stricmp(m_States[i].m_Name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

void CBaseAI::SetState(int state, int)
{
    if (state == m_State || state < 0 || state >= (int)m_States.size())
        return;
    const std::string left = StateName();
    m_State                = state;
    HandleCause(CAUSE_STATE_CHANGE, this, left.c_str());
}
