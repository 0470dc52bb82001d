#include "player/Player.h"

#include "rules/CorvaneLevel.h"

void CPlayer::Setup()
{
    CBaseAI::Setup();
    if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
    {
        if (m_PlayerType == CPlayerProperties::PLAYER_SECOND)
            level->m_SecondPlayer = this;
        else
            level->m_FirstPlayer = this;
    }
}
