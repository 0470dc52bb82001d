// Reads arbitrary bytes as link blocks (plain text and compiled), then
// raises every cause the links name, which runs their compiled programs,
// and updates the pending events they leave.
#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "assembly/CorvaneLinkServices.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "links/Link.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void ReadAndFire(CTextFileParser& p)
{
    // The game's causes and events as the game reads them.
    static CCorvaneLinkServices services;
    SetLinkServices(&services);
    CActor       actor;
    CActorLinks* links = CActorLinks::AddActorLinks(actor);
    p.GetNext();
    // Entries that do not begin a link block are passed over.
    for (int n = 0; n < 10000 && !p.IsDone(); n++)
    {
        if (p == "Link")
            links->m_Links.ParseAndAddLinks(p, CLink::CONTEXT_ACTOR_INSTANCE);
        else
            p.GetNext();
    }
    for (const CLink* l = links->m_Links.m_pHead; l; l = l->m_pNext)
        actor.HandleCause(l->m_pCause->m_CauseType, &actor, nullptr);
    for (int frame = 0; frame < 4; frame++)
        links->Update(actor, 0.5f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.empty())
        return 0;
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        ReadAndFire(p);
    }
    {
        CCompiledTextFileParser p;
        p.OpenStream(bytes.data(), int(bytes.size()), "fuzz");
        ReadAndFire(p);
    }
    return 0;
}
