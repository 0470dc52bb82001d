#include "links/LinkServices.h"

#include "actors/Actor.h"
#include "links/LinkCause.h"
#include "links/LinkConditional.h"
#include "links/LinkEvent.h"

namespace
{
CLinkServices  s_Default;
CLinkServices* s_pServices = &s_Default;
} // namespace

CLinkCause*       CLinkServices::CreateLinkCause(const char* tag) { return CLinkCause::CreatePredefinedCause(tag); }
CLinkEvent*       CLinkServices::CreateLinkEvent(const char* tag) { return CLinkEvent::CreatePredefinedEvent(tag); }
CLinkConditional* CLinkServices::CreateLinkConditional(const char* tag)
{
    return CLinkConditional::CreatePredefinedConditional(tag);
}

CActor* CLinkServices::DrivingPart(const CActor& actor) { return actor.Parent(); }

CLinkServices& LinkServices() { return *s_pServices; }

CLinkServices* SetLinkServices(CLinkServices* services)
{
    CLinkServices* was = s_pServices == &s_Default ? nullptr : s_pServices;
    s_pServices        = services ? services : &s_Default;
    return was;
}
