// What the characters, their HUDs and the level read of the running game
// object: its options and statistics, the debug switches they follow, slow
// motion and the cinema flags. The game object (assembly/CorvaneGame.h) is
// one and answers CorvaneGameState(), so nothing below it names the game.
#pragma once

#include "particles/ParticleSystemMemory.h"

class CCorvaneOptions;
class CCorvaneStats;

class CCorvaneGameState
{
public:
    // Debug switches of the game's controller-option menu.
    int m_ShowPlayerPosition      = 1;
    int m_FrameLock               = 0;
    int m_ShowVersionNumber       = 0;
    int m_DrawSafeDisplayBoundary = 0;
    int m_Rumble                  = 1;
    int m_ShowTJunctions          = 0;
    int m_UnlimitedPower          = 0;
    int m_AllWeapons              = 0;

    CParticleSystemMemory m_ParticleMemory;
    float                 m_SlowMotionTimeLeft  = 0.0f;
    float                 m_SlowMotionTimeScale = 1.0f;
    int                   m_CinemaRunning       = 0;
    int                   m_CinemaEnded         = 0;
    CCorvaneStats*        m_pStats              = nullptr;
    CCorvaneOptions*      m_pOptions            = nullptr;
};

// The running game object's state; null while there is none.
CCorvaneGameState* CorvaneGameState();
