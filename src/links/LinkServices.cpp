#include "links/LinkServices.h"

#include "actors/Actor.h"
#include "game/Game.h"
#include "game/HostInfo.h"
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

// The game's host record; this console's host (id 4) without a game.
u8 CLinkServices::HostBit() const { return g_Game && g_Game->m_pHostInfo ? g_Game->m_pHostInfo->m_HostBit : 8; }

CActor* CLinkServices::DrivingPart(const CActor& actor) { return actor.Parent(); }

CLinkServices& LinkServices() { return *s_pServices; }

CLinkServices* SetLinkServices(CLinkServices* services)
{
    CLinkServices* was = s_pServices == &s_Default ? nullptr : s_pServices;
    s_pServices        = services ? services : &s_Default;
    return was;
}
