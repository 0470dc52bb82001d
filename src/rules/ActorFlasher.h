// A material flash attached to an actor.
#pragma once

class CActorFlasher
{
public:
    CActorFlasher() {}

    // Stand-in until the game's actor flashing: a flasher only notes that it
    // was taken off.
    void Remove() { m_Removed = 1; }

    int m_Removed = 0;
};
