// The game's path: the engine's, with one flag of the game's own.
#pragma once

#include "game/GameAllocator.h"
#include "world/Path.h"

class CGamePath : public CPath, public CGameClassAllocator
{
public:
    CGamePath() {}
    ~CGamePath() override {}

    bool ParseProperty(CTextFileParser& parser) override;

    int m_Pter = 0; // "Pter"

    static const CProperty MemberProperties[];
};
