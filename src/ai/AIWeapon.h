// An AI weapon, as the level files place it.
// Stand-in until the character AI: an AI weapon that only keeps its named
// modes and auto-fire flag and counts its single forward shots.
#pragma once

#include "actors/Actor.h"
#include "base/x_strfuncs.h"

#include <new>
#include <string>
#include <vector>

class CAIWeapon : public CActor
{
public:
    // The hand numbers that the level files give.
    enum eWeaponHand : s32
    {
        HAND_RIGHT = 0,
        HAND_LEFT  = 1,
        HAND_BOTH  = 2,
    };

    static CActor* Make() { return new (std::nothrow) CAIWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The weapon's own modes, which a name sets in place of the actor's
    // mode of that name; the actor's modes by number stay.
    using CActor::SetMode;
    const char* ModeName() const
    {
        return m_Mode >= 0 && m_Mode < (int)m_ModeNames.size() ? m_ModeNames[(size_t)m_Mode].c_str() : "";
    }
    int FindMode(const char* name) const
    {
        for (size_t i = 0; name && i < m_ModeNames.size(); ++i)
            if (x_stricmp(m_ModeNames[i].c_str(), name) == 0)
                return (int)i;
        return -1;
    }
    void SetMode(const char* name)
    {
        const int mode = FindMode(name);
        if (mode >= 0)
            m_Mode = mode;
    }
    void FireSingleShotForward() { ++m_SingleShotsForward; }

    std::vector<std::string> m_ModeNames;
    int                      m_Mode               = -1;
    int                      m_SingleShotsForward = 0;
    u8                       m_AutoFire           = 0;
};
