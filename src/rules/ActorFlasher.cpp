#include "rules/ActorFlasher.h"

std::unique_ptr<CActorFlasher> CActorFlasher::s_Last;
CActor*                        CActorFlasher::s_LastActor = nullptr;

void CActorFlasher::AddFlash(CActor& actor, CActorFlasher* flasher)
{
    s_Last.reset(flasher);
    s_LastActor = &actor;
}

void CActorFlasher::ForgetAdded()
{
    s_Last.reset();
    s_LastActor = nullptr;
}
