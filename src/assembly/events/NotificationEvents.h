// "Note": one of seven numbered notifications from a level script to the
// game code of particular characters.
#pragma once

#include "assembly/GameEvent.h"

struct CProperty;

class CPlayerOrEnemyNotificationLinkEvent : public CGameEvent
{
public:
    enum
    {
        NEW_ATTACK      = 0,
        ADD_BACKUP      = 1,
        SWITCH_WEAPON   = 2,
        HIDE_WEAPON     = 3,
        THROW_GRENADE   = 4,
        LASER_SIGHT_ON  = 5,
        LASER_SIGHT_OFF = 6,
    };
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_Notification = 0; // "N"

    static const CProperty m_MemberProperties[];
};
