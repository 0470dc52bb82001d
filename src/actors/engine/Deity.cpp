/*
 * Hands the actor to its level, if it has one, and marks it as always updating.
 */
#include "actors/engine/Deity.h"

#include "game/level/Level.h"

void CDeity::HandleBeingAddedToLevel()
{
    if (m_pLevel)
        m_pLevel->SetDeity(this);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}
