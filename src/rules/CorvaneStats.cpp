/*
 * Adds play time to a float accumulator and copies its whole seconds to the statistics history,
 * carrying into minutes and hours there.
 */
#include "rules/CorvaneStats.h"

#include "game/Game.h"
#include "game/Histories.h"
#include "rules/GameHistories.h"

const char* const CCorvaneStats::kHistory = "$\\Data\\History\\Stats.hst";

CCorvaneStats::CCorvaneStats() : m_pHistory(GameHistories::Find(kHistory)) { InitGameTime(); }

int CCorvaneStats::Value(int item) const { return GameHistories::Value(m_pHistory, item); }

void CCorvaneStats::Set(int item, int value) { GameHistories::Set(m_pHistory, item, value); }

void CCorvaneStats::AddGameTime(float dt)
{
    m_Seconds += dt;
    // A negative or NaN accumulator converts to no seconds rather than to UB.
    const unsigned whole = m_Seconds >= 0.0f && m_Seconds < 4.0e9f ? (unsigned)m_Seconds : 0u;
    Set(ITEM_SECONDS, (int)whole);
    // From 59.95 s, a frame of 0.1 s stores 60, which becomes one more minute and 0 s; about 0.05
    // s stays in m_Seconds.
    if (Value(ITEM_SECONDS) >= 60)
    {
        Set(ITEM_MINUTES, Value(ITEM_MINUTES) + 1);
        Set(ITEM_SECONDS, Value(ITEM_SECONDS) - 60);
        m_Seconds -= 60.0f;
    }
    if (Value(ITEM_MINUTES) >= 60)
    {
        Set(ITEM_MINUTES, Value(ITEM_MINUTES) - 60);
        Set(ITEM_HOURS, Value(ITEM_HOURS) + 1);
    }
}

void CCorvaneStats::ResetStats()
{
    if (m_pHistory && g_Game && g_Game->m_pHistories)
        g_Game->m_pHistories->Set((u32)(u16)m_pHistory->m_Number << 16, 0, 1, 1);
    // Reloads the accumulator, or the next frame would write the old seconds back.
    InitGameTime();
}
