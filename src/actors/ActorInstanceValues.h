// One small value per placed actor, kept outside the levels so that it
// survives a level being unloaded and loaded again: each level that has had
// a value set owns a block of bytes indexed by the actor's instance id.
// Instance id 0 means the actor has no value.
#pragma once

#include "base/x_types.h"

#include <vector>

class CActor;
class CLevel;

class CActorInstanceValues
{
public:
    struct CLevelLookup
    {
        u32 m_LevelId    = 0; // the level's hashed id
        int m_FirstIndex = 0;
        int m_EndIndex   = 0; // the block is [first, end) of the values
    };

    // Capacities reserved once, so that adding levels does not reallocate.
    void Reserve(int levels, int values);
    u8   FindValue(const CActor& actor) const;
    void SetValue(const CActor& actor, unsigned char value);
    // A block for the level sized by its last actor id.
    CLevelLookup* AddLevel(const CLevel& level);
    void          ResetValues();

    std::vector<CLevelLookup> m_LevelLookups;
    std::vector<u8>           m_Values;

private:
    const CLevelLookup* Find(u32 levelId) const;
};
