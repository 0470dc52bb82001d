// The game's navigation link: the engine's, with the game's rules for its
// link types 0 to 10.
#pragma once

#include "game/GameAllocator.h"
#include "world/NavData.h"

// Answers the engine's questions about a link from m_Type alone, by comparing it with the few
// types that have a rule. Types 0, 3, 5, 7 and 10 match none, so they are two-way and navigable,
// neither obstructed nor negotiated.
class CGameNavLink : public CNavLink, public CGameClassAllocator
{
public:
    enum
    {
        LAST_TYPE       = 10,
        TYPE_ONE_WAY_1  = 1,
        TYPE_ONE_WAY_2  = 2,
        TYPE_ONE_WAY_4  = 4,
        TYPE_BLOCKED    = 6, // not navigable
        TYPE_NEGOTIATED = 8,
        TYPE_OBSTRUCTED = 9,
    };

    CGameNavLink() {}
    ~CGameNavLink() override {}

    int  LastType() const override { return LAST_TYPE; }
    // Type 6 also counts as two-way; only IsNavigable rules it out.
    bool IsTwoWay() const override
    {
        return m_Type != TYPE_ONE_WAY_1 && m_Type != TYPE_ONE_WAY_2 && m_Type != TYPE_ONE_WAY_4;
    }
    bool IsNavigable() const override { return m_Type != TYPE_BLOCKED; }
    bool IsObstructedType() const override { return m_Type == TYPE_OBSTRUCTED; }
    bool IsNegotiated() const override { return m_Type == TYPE_NEGOTIATED; }
};
