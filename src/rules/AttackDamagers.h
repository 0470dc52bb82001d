// The level's bookkeeping of attacks in progress, updated once a frame
// before the level's actors.
#pragma once

#include <vector>

class CActor;
class CLevel;

class CAttackDamagers
{
public:
    CAttackDamagers() {}

    // Stand-in until the attack damage bookkeeping: no attack is tracked, so
    // an update changes nothing and a new attack is only noted.
    void Update(float, CLevel&) {}
    void StartNewAttack(CActor& attacker) { m_NewAttacks.push_back(&attacker); }

    std::vector<const CActor*> m_NewAttacks;
};
