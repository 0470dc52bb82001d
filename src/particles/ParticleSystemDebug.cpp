// The particle system's debug statistics: the live particles counted into
// their definitions, and the three lists of twenty the statistics page shows.
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/emit/EmitDef.h"

namespace
{
// Puts the definition in a descending list of twenty when its value beats
// the last entry's: before the first smaller value, so an equal value stays
// behind the entries already there; the last entry falls off.
template <typename Entry, typename Def, typename Value>
void DeProInsert(Entry (&list)[CParticleSystem::DEPRO_LIST_SIZE], Def* def, Value value, Value Entry::*field,
                 Def* Entry::*defField)
{
    const int last = CParticleSystem::DEPRO_LIST_SIZE - 1;
    // A value must beat the last entry, so one equal to it is refused. Passing this test also
    // bounds the search below: at least the last entry is smaller than the value, so the loop
    // stops inside the list without checking the index.
    if (!(value > list[last].*field))
        return;
    int at = 0;
    // In a list starting 9, 5, 5, 2, a value of 5 stops at index 3, behind both equals.
    while (!(list[at].*field < value))
        ++at;
    // Runs from the end down, so each entry is copied before it is overwritten.
    for (int i = last; i > at; --i)
        list[i] = list[i - 1];
    list[at].*defField = def;
    list[at].*field    = value;
}

// The emitter definition's emitted effect is one simple particle definition.
bool DeProEmitsSimple(const CEmitDef* def)
{
    // An effect with several items does not count as simple, even if each of them is a simple
    // particle.
    if (!def || !def->m_pEmitEffect || def->m_pEmitEffect->m_Items.size() != 1)
        return false;
    const CPartDef* emitted = def->m_pEmitEffect->m_Items[0].m_pPartDef;
    return emitted && emitted->Flag(CPartDef::PDF_SIMPLE_PARTICLE);
}

bool DeProInRange(int i) { return i >= 0 && i < CParticleSystem::DEPRO_LIST_SIZE; }
} // namespace

// Resets the counters, lets each particle of the root list report itself, then sorts. The two list
// builders read totals held in the definitions, so they must come after the walk.
void CParticleSystem::DePro_UpdateDebugAndProfileInformation()
{
    m_DebugEmitterCount   = 0;
    m_DebugBigNormalCount = 0;
    if (m_pEffectSys)
        m_pEffectSys->ClearDebugProfileVariables();
    for (CParticle* p = m_pRootList; p; p = p->m_pNextSibling)
    {
        p->DePro_UpdateDebugAndProfileInfo();
        p->Validate();
    }
    DePro_BuildParticleAgeSortList();
    DePro_BuildParticleHardCountSortList();
}

void CParticleSystem::DePro_BuildParticleAgeSortList()
{
    // Emptied before the effect system is tested, so that without one the list keeps no pointers
    // to old definitions. The entries hold plain pointers, so the list must be rebuilt before it
    // is read again once a definition is gone.
    for (CDeProAgeEntry& e : m_DeProAgeList)
        e = CDeProAgeEntry();
    if (!m_pEffectSys)
        return;
    for (CPartDef* def = m_pEffectSys->GetFirstPartDef(); def; def = m_pEffectSys->GetNextPartDef())
        DeProInsert(m_DeProAgeList, def, def->m_OldestParticleAge, &CDeProAgeEntry::m_Age, &CDeProAgeEntry::m_pPartDef);
}

void CParticleSystem::DePro_BuildParticleHardCountSortList()
{
    for (CDeProPartDefCountEntry& e : m_DeProPartDefCountList)
        e = CDeProPartDefCountEntry();
    for (CDeProEmitDefCountEntry& e : m_DeProEmitDefCountList)
        e = CDeProEmitDefCountEntry();
    if (!m_pEffectSys)
        return;
    // The cast makes the value's type match that of m_Count; the template deduces one type from
    // both and would not compile if they differed.
    for (CPartDef* def = m_pEffectSys->GetFirstPartDef(); def; def = m_pEffectSys->GetNextPartDef())
        DeProInsert(m_DeProPartDefCountList, def, (int)def->m_ProfileCount, &CDeProPartDefCountEntry::m_Count,
                    &CDeProPartDefCountEntry::m_pPartDef);
    for (CEmitDef* def = m_pEffectSys->GetFirstEmitDef(); def; def = m_pEffectSys->GetNextEmitDef())
        DeProInsert(m_DeProEmitDefCountList, def, (int)def->m_DebugEmitterCount, &CDeProEmitDefCountEntry::m_Count,
                    &CDeProEmitDefCountEntry::m_pEmitDef);
}

float CParticleSystem::Depro_GetOldestParticleAge(int i) const
{
    return DeProInRange(i) ? m_DeProAgeList[i].m_Age : 0.0f;
}

// The text belongs to the definition's name and is valid while that string is unchanged. A bad
// index or an unfilled entry gives an empty string, not null.
const char* CParticleSystem::DePro_GetOldestParticleName(int i) const
{
    return DeProInRange(i) && m_DeProAgeList[i].m_pPartDef ? m_DeProAgeList[i].m_pPartDef->m_Name.c_str() : "";
}

int CParticleSystem::DePro_GetMostFrequentPartDefCount(int i) const
{
    return DeProInRange(i) ? m_DeProPartDefCountList[i].m_Count : 0;
}

const char* CParticleSystem::DePro_GetMostFrequentPartDefName(int i) const
{
    return DeProInRange(i) && m_DeProPartDefCountList[i].m_pPartDef
               ? m_DeProPartDefCountList[i].m_pPartDef->m_Name.c_str()
               : "";
}

int CParticleSystem::DePro_GetMostFrequentPartDefSimple(int i) const
{
    return DeProInRange(i) && m_DeProPartDefCountList[i].m_pPartDef &&
                   m_DeProPartDefCountList[i].m_pPartDef->Flag(CPartDef::PDF_SIMPLE_PARTICLE)
               ? 1
               : 0;
}

int CParticleSystem::DePro_GetMostFrequentEmitDefCount(int i) const
{
    return DeProInRange(i) ? m_DeProEmitDefCountList[i].m_Count : 0;
}

const char* CParticleSystem::DePro_GetMostFrequentEmitDefName(int i) const
{
    return DeProInRange(i) && m_DeProEmitDefCountList[i].m_pEmitDef
               ? m_DeProEmitDefCountList[i].m_pEmitDef->m_Name.c_str()
               : "";
}

int CParticleSystem::DePro_GetMostFrequentEmitDefSimple(int i) const
{
    return DeProInRange(i) && DeProEmitsSimple(m_DeProEmitDefCountList[i].m_pEmitDef) ? 1 : 0;
}

int CParticleSystem::DePro_GetMostFrequentEmitDefMaxEmit(int i) const
{
    const CEmitDef* def = DeProInRange(i) ? m_DeProEmitDefCountList[i].m_pEmitDef : nullptr;
    if (!def)
        return 0;
    // Picks the smaller limit, with 0 counting as unset: 50 living and 200 particles give 50, 300
    // and 200 give 200, 50 and 0 give 50, 0 and 200 give 200.
    if (def->MAX_LIVING != 0 && (def->MAX_LIVING <= def->MAX_PARTICLES || def->MAX_PARTICLES == 0))
        return def->MAX_LIVING;
    return def->MAX_PARTICLES;
}
