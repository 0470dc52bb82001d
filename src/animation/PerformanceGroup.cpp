#include "animation/PerformanceGroup.h"

#include "actors/Actor.h"
#include "links/causes/NameLinkCauses.h"

void CPerformanceGroup::AddPerformer(CActor* actor)
{
    if (actor)
        m_Performers.push_back(safe_ptr<CActor>(actor));
}

void CPerformanceGroup::End()
{
    // A cause may end other performers: each is checked as it comes.
    for (size_t i = 0; i < m_Performers.size(); i++)
        if (CActor* actor = m_Performers[i].get())
            CPerformanceEndedLinkCause::Trigger(*this, *actor);
}

bool CPerformanceGroup::Play(CLevel&)
{
    if (m_Playing)
        return false;
    m_Time    = 0.0f;
    m_Playing = 1;
    return true;
}

// Playing and recording follow the group's performances: the clock stops
// with them.
void CPerformanceGroup::Update(float) { m_Playing = m_Recording = 0; }
