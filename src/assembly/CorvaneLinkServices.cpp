/*
 * Each factory asks one source and turns to the other only on null, so call order alone decides
 * who wins a shared tag, and null comes back only when both sources return it.
 */
#include "assembly/CorvaneLinkServices.h"

#include "assembly/GameCause.h"
#include "assembly/GameConditional.h"
#include "assembly/GameEvent.h"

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

CLinkConditional* CCorvaneLinkServices::CreateLinkConditional(const char* tag)
{
    CLinkConditional* c = CLinkServices::CreateLinkConditional(tag);
    return c ? c : CGameConditional::CreateLinkConditional(tag);
}
