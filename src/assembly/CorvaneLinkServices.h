// The game's link factories over the engine's: the engine's causes first,
// then the game's; the game's events first, so a game code shadows an engine
// tag of the same text.
#pragma once

#include "links/LinkServices.h"

class CCorvaneLinkServices : public CLinkServices
{
public:
    CLinkCause* CreateLinkCause(const char* tag) override;
    CLinkEvent* CreateLinkEvent(const char* tag) override;
    // The engine's conditionals first, then the game's.
    CLinkConditional* CreateLinkConditional(const char* tag) override;
};
