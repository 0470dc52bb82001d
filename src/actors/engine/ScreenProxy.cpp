/*
 * Registers the actor with its level, if any, after base setup.
 */
#include "actors/engine/ScreenProxy.h"

#include "game/level/Level.h"

void CScreenProxy::Setup()
{
    CActor::Setup();
    if (m_pLevel)
        m_pLevel->SetScreenProxy(this);
}
