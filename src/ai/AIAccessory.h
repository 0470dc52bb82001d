// An AI accessory, as the level files place it.
// Stand-in until the character AI: an AI accessory that only keeps its owner
// and the owner's hot point; it follows nothing and unlinks by forgetting
// its owner.
#pragma once

#include "actors/Actor.h"

#include <new>

class CAIAccessory : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CAIAccessory; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void SetOwner(CActor* owner, int hotPoint)
    {
        m_pOwner        = owner;
        m_OwnerHotPoint = hotPoint;
    }
    // Each frame, from the owner's update.
    void         SyncSettingsToOwner() { ++m_Syncs; }
    virtual void UnlinkFromOwner() { m_pOwner = nullptr; }

    safe_ptr<CActor> m_pOwner;
    int              m_OwnerHotPoint = -1;
    int              m_Syncs         = 0;
};
