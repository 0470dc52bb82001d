// A boss, as the level files place it.
// Stand-in until the enemy characters: a boss that only keeps the object it
// is told to shoot at and counts its weapon switches and hidings.
#pragma once

#include "ai/AttackingEnemyAI.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"

#include <new>

class CRhosaBoss : public CAttackingEnemyAI
{
public:
    enum
    {
        STATE_GRENADE = 17,
    };

    static CActor* Make() { return new (std::nothrow) CRhosaBoss; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // "BMTx" and "BMRT": the boss bar and its red fill, which the player's HUD loads.
    bool ParseProperty(CTextFileParser& parser) override
    {
        if (parser == "BMTx")
            return parser.Get(&m_BossMeterTexture);
        if (parser == "BMRT")
            return parser.Get(&m_BossMeterRedTexture);
        return CAttackingEnemyAI::ParseProperty(parser);
    }

    x_std::string m_BossMeterTexture;
    x_std::string m_BossMeterRedTexture;

    void SwitchWeapon() { ++m_WeaponSwitches; }
    void HideWeapon() { ++m_WeaponHidings; }

    safe_ptr<CActor> m_pShootAtObject;
    int              m_WeaponSwitches = 0;
    int              m_WeaponHidings  = 0;
};
