// A level of the game.
#pragma once

#include "base/x_types.h"

enum
{
    LEVEL_KIND_GAME = 0x1,
    LEVEL_KIND_MENU = 0x2,
};

class CActor;
class CParticleContainer;

class CLevel
{
public:
    virtual ~CLevel() {}

    u32                 m_LevelKind   = 0;       // level-kind bits ("d_t")
    f32                 m_AlphaFactor = 1.0f;    // multiplies the alpha of the level's text
    CActor*             m_pWorld      = nullptr; // the world actor
    CParticleContainer* m_pParticles  = nullptr;

    static s32 m_LoadingCount; // levels being loaded

    bool IsMenuLevel() const { return (m_LevelKind & LEVEL_KIND_MENU) != 0; }
};
