// The invisible actor of a level that carries the level's properties: its
// block in the level file holds the level-wide settings beside its own
// actor properties, and it registers itself as its level's deity.
#pragma once

#include "actors/Actor.h"
#include "game/level/LevelProperties.h"

#include <new>

class CDeity : public CActor
{
public:
    CDeity() { SetRendered(0); }

    static CActor* Make() { return new (std::nothrow) CDeity; }

    // The level's keys first, then the actor's.
    bool ParseProperty(CTextFileParser& parser) override
    {
        return m_LevelProperties.ParseProperty(parser) || CActor::ParseProperty(parser);
    }
    void HandleBeingAddedToLevel() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CLevelProperties m_LevelProperties;
};
