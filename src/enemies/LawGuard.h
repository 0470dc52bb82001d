// A guard, as the level files place it.
// Stand-in until the enemy characters: a guard that only keeps the actors
// called as its backup.
#pragma once

#include "actors/safe_ptr.h"
#include "rules/CorvaneActor.h"

#include <new>

class CLawGuard : public CCorvaneActor
{
public:
    enum
    {
        BACKUP_SLOTS = 3,
    };

    static CActor* Make() { return new (std::nothrow) CLawGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // False when every slot is taken.
    bool AddBackupActor(CActor* actor)
    {
        for (safe_ptr<CActor>& slot : m_Backup)
            if (!slot.get())
            {
                slot = actor;
                return true;
            }
        return false;
    }

    safe_ptr<CActor> m_Backup[BACKUP_SLOTS];
};
