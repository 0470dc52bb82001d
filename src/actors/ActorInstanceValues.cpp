/*
 * Stores one byte for each actor instance, with all levels sharing a single vector. A lookup table
 * maps a level's hashed id to its range of that vector, and the instance id is the offset into the
 * range. Writing to a level for the first time adds its range filled with zeros, while reading
 * adds nothing and gives 0 for whatever is unknown.
 */
#include "actors/ActorInstanceValues.h"

#include "actors/Actor.h"
#include "data/GameServices.h"
#include "game/level/Level.h"

void CActorInstanceValues::Reserve(int levels, int values)
{
    // A negative count would become huge as a size_t, so it is taken as 0.
    m_LevelLookups.reserve((size_t)(levels > 0 ? levels : 0));
    m_Values.reserve((size_t)(values > 0 ? values : 0));
}

const CActorInstanceValues::CLevelLookup* CActorInstanceValues::Find(u32 levelId) const
{
    for (const CLevelLookup& l : m_LevelLookups)
        if (l.m_LevelId == levelId)
            return &l;
    return nullptr;
}

u8 CActorInstanceValues::FindValue(const CActor& actor) const
{
    if (!actor.m_pLevel || actor.m_InstanceId <= 0)
        return 0;
    const CLevelLookup* l = Find(actor.m_pLevel->HashedId());
    // A range from 100 to 105 accepts ids up to 4, which is element 104; id 5 would read the next
    // level's first value.
    if (!l || actor.m_InstanceId >= l->m_EndIndex - l->m_FirstIndex)
        return 0;
    return m_Values[(size_t)(l->m_FirstIndex + actor.m_InstanceId)];
}

void CActorInstanceValues::SetValue(const CActor& actor, unsigned char value)
{
    if (!actor.m_pLevel || actor.m_InstanceId <= 0)
        return;
    const CLevelLookup* l = Find(actor.m_pLevel->HashedId());
    if (!l)
        l = AddLevel(*actor.m_pLevel);
    if (actor.m_InstanceId < l->m_EndIndex - l->m_FirstIndex)
        m_Values[(size_t)(l->m_FirstIndex + actor.m_InstanceId)] = value;
}

CActorInstanceValues::CLevelLookup* CActorInstanceValues::AddLevel(const CLevel& level)
{
    if (m_LevelLookups.size() == m_LevelLookups.capacity())
        GameServices::LogWarning(
            "Reserved instance value level lookup table is too small - must be >= %i or memory will be fragmented.",
            (int)m_LevelLookups.size() + 1);
    CLevelLookup l;
    // The new range starts where the values now end, so existing ranges keep their indices.
    l.m_FirstIndex = (int)m_Values.size();
    l.m_EndIndex   = l.m_FirstIndex + (int)level.m_ActorIds.size(); // the last actor id + 1
    l.m_LevelId    = level.HashedId();
    m_LevelLookups.push_back(l);
    if ((int)m_Values.capacity() < l.m_EndIndex)
        GameServices::LogWarning(
            "Reserved instance values vector is too small - must be >= %i or memory will be fragmented.", l.m_EndIndex);
    m_Values.resize((size_t)l.m_EndIndex, 0);
    return &m_LevelLookups.back();
}

void CActorInstanceValues::ResetValues()
{
    // Both are cleared together because the lookups index into the values. The reserved capacity
    // stays.
    m_LevelLookups.clear();
    m_Values.clear();
}
