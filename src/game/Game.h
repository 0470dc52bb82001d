// The game object: owns the level stack, the settings and the controllers.
#pragma once

#include <vector>

class CLevel;
class CGameSettings;
class CGameControllers;

class CGame
{
public:
    virtual ~CGame() {}

    std::vector<CLevel*> m_LevelStack; // bottom first; the top level is the last
    CGameSettings*       m_pSettings    = nullptr;
    CGameControllers*    m_pControllers = nullptr;

    CLevel* TopLevel() const { return m_LevelStack.empty() ? nullptr : m_LevelStack.back(); }
};

extern CGame* g_Game;
