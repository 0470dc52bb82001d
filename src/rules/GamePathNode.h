// The game's path node: the engine's, with what the characters and cameras
// of the game read at a node (they interpret it; the node only stores it).
#pragma once

#include "base/x_string.h"
#include "game/GameAllocator.h"
#include "world/Path.h"

class CGamePathNode : public CPathNode, public CGameClassAllocator
{
public:
    CGamePathNode() {}
    ~CGamePathNode() override {}

    bool ParseProperty(CTextFileParser& parser) override;

    int           m_PtPr = 0; // "PtPr"
    int           m_PtSp = 0; // "PtSp"
    int           m_Shot = 0; // "Shot"
    x_std::string m_Look;     // "Look"
    x_std::string m_SMod;     // "SMod"
    x_std::string m_FMod;     // "FMod"
    x_std::string m_RMod;     // "RMod"

    static const CProperty MemberProperties[];
};
