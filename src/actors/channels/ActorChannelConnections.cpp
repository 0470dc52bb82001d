/*
 * Frees the machine connections an actor drives, and removes or pauses those channel connections
 * of a source actor that fit a filter. Both filtering functions go through the source's indexed
 * list and share Matches.
 */
#include "actors/channels/ActorChannelConnections.h"

#include "actors/Actor.h"
#include "actors/channels/ChannelConnection.h"
#include "actors/channels/MachineConnection.h"

CActorChannelConnections::~CActorChannelConnections()
{
    while (!m_DrivenMachineParts.empty())
    {
        delete m_DrivenMachineParts.back();
        m_DrivenMachineParts.pop_back();
    }
}

namespace
{
bool Matches(const CChannelConnection& c, const CActor* driven, unsigned short channel)
{
    // A connection whose m_Driven is null fits only a null driven.
    return (!driven || c.m_Driven.get() == driven) && (channel == 0 || c.m_pSettings->m_TargetChannel == channel);
}
} // namespace

void CActorChannelConnections::CancelChannelConnections(CActor& source, CActor* driven, unsigned short channel)
{
    // The index stays put after a removal, because the next connection has then moved into that
    // slot.
    for (int i = 0; i < source.ChannelConnectionCount();)
    {
        if (Matches(*source.ChannelConnection(i), driven, channel))
            source.RemoveChannelConnection(i);
        else
            i++;
    }
}

void CActorChannelConnections::SetChannelConnectionsPaused(bool paused, CActor& source, CActor* driven,
                                                           unsigned short channel)
{
    for (int i = 0; i < source.ChannelConnectionCount(); i++)
    {
        CChannelConnection* c = source.ChannelConnection(i);
        if (Matches(*c, driven, channel))
            c->m_Paused = paused;
    }
}
