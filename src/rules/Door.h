// A door, as the level files place it.
#pragma once

#include "actors/Actor.h"

#include <new>
#include <string>
#include <vector>

class CDoor : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CDoor; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Stand-in until the game's doors: opening, closing, locking and unlocking only record the call (with the opener's
    // name).
    void OpenDoor(CActor* opener)
    {
        m_Calls.push_back("Open " + std::string(opener ? opener->m_DebugName.c_str() : "-"));
    }
    void CloseDoor() { m_Calls.push_back("Close"); }
    void LockDoor() { m_Calls.push_back("Lock"); }
    void UnlockDoor() { m_Calls.push_back("Unlock"); }

    std::vector<std::string> m_Calls;
};
