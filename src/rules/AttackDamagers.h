// The level's bookkeeping of attacks in progress, updated once a frame
// before the level's actors.
#pragma once

class CActor;
class CLevel;

class CAttackDamagers
{
public:
    CAttackDamagers() {}

    // Stand-in until the attack damage bookkeeping: no attack is tracked,
    // so an update and a new attack change nothing.
    void Update(float, CLevel&) {}
    void StartNewAttack(CActor&) {}
};
