/*
 * Link causes come from the base services first and from the game only when those give none;
 * events are tried the other way round.
 */
#include "rules/CorvaneLinkServices.h"

#include "rules/GameCause.h"
#include "rules/GameEvent.h"

CLinkCause* CCorvaneLinkServices::CreateLinkCause(const char* tag)
{
    CLinkCause* cause = CLinkServices::CreateLinkCause(tag);
    return cause ? cause : CGameCause::CreateCause(tag);
}

CLinkEvent* CCorvaneLinkServices::CreateLinkEvent(const char* tag)
{
    CLinkEvent* e = CGameEvent::CreateLinkEvent(tag);
    return e ? e : CLinkServices::CreateLinkEvent(tag);
}
