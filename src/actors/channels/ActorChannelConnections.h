// An actor's connection record: the actor that drives it as a machine part,
// the machine parts and channel connections it drives (owned), and the
// actors whose channel connections drive it.
#pragma once

#include "base/safe_ptr.h"

#include <vector>

class CActor;
class CChannelConnection;
class CMachineConnection;

class CActorChannelConnections
{
public:
    CActorChannelConnections() {}
    // Deletes the machine connections from the back; the channel connections
    // are deleted by the actor.
    ~CActorChannelConnections();
    CActorChannelConnections(const CActorChannelConnections&)            = delete;
    CActorChannelConnections& operator=(const CActorChannelConnections&) = delete;

    // Removes the source's connections that drive driven (null: any) on
    // channel (0: any).
    static void CancelChannelConnections(CActor& source, CActor* driven, unsigned short channel);
    static void SetChannelConnectionsPaused(bool paused, CActor& source, CActor* driven, unsigned short channel);

    safe_ptr<CActor>                 m_DrivingMachinePart;
    std::vector<CMachineConnection*> m_DrivenMachineParts;
    std::vector<CChannelConnection*> m_ChannelConnections;
    std::vector<safe_ptr<CActor>>    m_ChannelDrivers;
};
