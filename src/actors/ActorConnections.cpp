// The actor's side of its standing relationships: carriers and passengers,
// the machine parts it drives, the channel connections it runs and the
// actors that drive its channels, the last actor that fingered it, and its
// path.
#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ChannelConnection.h"
#include "actors/channels/MachineConnection.h"
#include "collision/HeldPhysicsBehaviour.h"
#include "world/PathFollower.h"

namespace
{
// Makes the record on first need. Readers test the pointer instead, so asking about connections
// never allocates.
CActorChannelConnections& Record(CActor& actor)
{
    if (!actor.m_pChannelConnections)
        actor.m_pChannelConnections = new CActorChannelConnections;
    return *actor.m_pChannelConnections;
}
} // namespace

// ---- Carriers -------------------------------------------------------------------------

void CActor::HandleCarrierChange(CActor* previous, CActor* current)
{
    // Staying on the same carrier raises no events. On a real change the old carrier hears first,
    // then the new one.
    if (previous == current)
        return;
    if (previous)
        previous->HandlePassengerDisembarks(this);
    if (current && !(current->m_PublicSettings & PUBLIC_IGNORES_PASSENGERS))
        current->HandlePassengerEmbarks(this);
}

void CActor::HandlePassengerEmbarks(CActor* passenger)
{
    // A hidden carrier gets neither the cause nor the platform call.
    if (IsHidden())
        return;
    HandleCause(CAUSE_EMBARK, passenger, nullptr);
    if (CPlatformBehaviour* platform = CPlatformBehaviour::Find(*this))
        platform->HandlePassengerEmbarks(*this, passenger);
}

void CActor::HandlePassengerDisembarks(CActor* passenger)
{
    if (IsHidden())
        return;
    HandleCause(CAUSE_DISEMBARK, passenger, nullptr);
    if (CPlatformBehaviour* platform = CPlatformBehaviour::Find(*this))
        platform->HandlePassengerDisembarks(*this, passenger);
}

// ---- Machine parts ----------------------------------------------------------------------

CActor* CActor::DrivingMachinePart() const
{
    return m_pChannelConnections ? m_pChannelConnections->m_DrivingMachinePart.get() : nullptr;
}

void CActor::SetDrivingMachinePart(CActor* driver)
{
    // Record is made even for a null driver, which simply clears the field.
    Record(*this).m_DrivingMachinePart = driver;
    // The private flag makes held physics a one-time addition: a second driver does not add it
    // again, and clearing the driver leaves it in place.
    if (driver && !(m_PrivateFlags & PRIVATE_HELD_PHYSICS))
    {
        CActorHeldPhysicsBehaviour::AddActorHeldPhysics(*this);
        m_PrivateFlags |= PRIVATE_HELD_PHYSICS;
    }
}

int CActor::DrivenMachinePartCount() const
{
    return m_pChannelConnections ? int(m_pChannelConnections->m_DrivenMachineParts.size()) : 0;
}

CActor* CActor::DrivenMachinePart(int i) const
{
    // With no record the count is 0, so this test also keeps the line below from following a null
    // pointer.
    if (i < 0 || i >= DrivenMachinePartCount())
        return nullptr;
    return m_pChannelConnections->m_DrivenMachineParts[i]->m_Driven;
}

// The actor owns the connection from here on: RemoveDrivenMachinePart and DriveMachineParts delete
// it. Duplicates are not looked for, so a part may be listed more than once.
void CActor::AddDrivenMachinePart(CMachineConnection* connection)
{
    if (connection)
        Record(*this).m_DrivenMachineParts.push_back(connection);
}

CMachineConnection* CActor::FindMachineConnection(CActor* part) const
{
    if (m_pChannelConnections)
        for (CMachineConnection* c : m_pChannelConnections->m_DrivenMachineParts)
            if (c->m_Driven.get() == part)
                return c;
    return nullptr;
}

// Deletes every connection to the part, not just the first, and returns true if there was at least
// one.
bool CActor::RemoveDrivenMachinePart(CActor* part)
{
    if (!m_pChannelConnections)
        return false;
    std::vector<CMachineConnection*>& parts   = m_pChannelConnections->m_DrivenMachineParts;
    bool                              removed = false;
    for (size_t i = 0; i < parts.size();)
    {
        // After an erase the next entry slides into slot i, so i advances only when nothing was
        // removed. The delete comes first because the vector holds plain pointers and erase would
        // not free the object.
        if (parts[i]->m_Driven.get() == part)
        {
            delete parts[i];
            parts.erase(parts.begin() + i);
            removed = true;
        }
        else
            i++;
    }
    return removed;
}

void CActor::DriveMachinePart(CMachineConnection& connection, float) { connection.Apply(); }

// Applies the machine parts first and the channel connections after them. Both loops also tidy up,
// deleting connections whose driven actor is no longer set.
void CActor::DriveMachineParts(float dt)
{
    if (!m_pChannelConnections)
        return;
    std::vector<CMachineConnection*>& parts = m_pChannelConnections->m_DrivenMachineParts;
    for (size_t i = 0; i < parts.size();)
    {
        if (parts[i]->m_Driven)
            DriveMachinePart(*parts[i++], dt);
        else
        {
            delete parts[i];
            parts.erase(parts.begin() + i);
        }
    }
    std::vector<CChannelConnection*>& connections = m_pChannelConnections->m_ChannelConnections;
    for (size_t i = 0; i < connections.size();)
    {
        CChannelConnection* c = connections[i];
        if (c->m_Driven)
            c->UpdateAndApply(dt);
        // The time is tested after the update, so a connection that runs out in this step has
        // still been applied once more. A time left of exactly 0 keeps it for another step.
        // m_Driven is read again because the update ran in between.
        if (!c->m_Driven || c->m_TimeLeft < 0.0f)
        {
            // An expired connection still drives its actor: it leaves its
            // drivers list like any removed one.
            if (c->m_Driven)
                RemoveChannelConnection(int(i));
            else
            {
                // With no driven actor there is no drivers list to correct, so the connection is
                // deleted directly.
                delete c;
                connections.erase(connections.begin() + i);
            }
        }
        else
            i++;
    }
}

// ---- Channel connections ------------------------------------------------------------------

int CActor::ChannelConnectionCount() const
{
    return m_pChannelConnections ? int(m_pChannelConnections->m_ChannelConnections.size()) : 0;
}

CChannelConnection* CActor::ChannelConnection(int i)
{
    if (i < 0 || i >= ChannelConnectionCount())
        return nullptr;
    return m_pChannelConnections->m_ChannelConnections[i];
}

// Takes ownership of the connection and enters this actor in the target's drivers list. One
// without a target is still stored, and DriveMachineParts deletes it if the target is still unset
// by then.
void CActor::AddChannelConnection(CChannelConnection* connection)
{
    if (!connection)
        return;
    Record(*this).m_ChannelConnections.push_back(connection);
    CActor* target = connection->m_Driven;
    if (!target)
        return;
    std::vector<safe_ptr<CActor>>& drivers = Record(*target).m_ChannelDrivers;
    // A driver is listed once however many connections it has to the target.
    // RemoveChannelConnection relies on this when it decides whether to take the entry out.
    for (const safe_ptr<CActor>& d : drivers)
        if (d.get() == this)
            return;
    drivers.emplace_back(this);
}

// Deletes connection i and drops this actor from the target's drivers once no other connection
// drives it. With two connections to one target, the first removal keeps the driver entry and the
// second takes it out.
void CActor::RemoveChannelConnection(int i)
{
    if (i < 0 || i >= ChannelConnectionCount())
        return;
    std::vector<CChannelConnection*>& connections = m_pChannelConnections->m_ChannelConnections;
    CChannelConnection*               c           = connections[i];
    // The target is read before the delete, as it is needed afterwards. The erase must also
    // precede the search below, or the search would find the connection being removed.
    CActor*                           target      = c->m_Driven;
    connections.erase(connections.begin() + i);
    delete c;
    if (target && !HasChannelConnectionThatDrives(target))
        target->RemoveChannelDriver(this);
}

bool CActor::HasChannelConnectionThatDrives(const CActor* target) const
{
    if (!target || !m_pChannelConnections)
        return false;
    for (const CChannelConnection* c : m_pChannelConnections->m_ChannelConnections)
        if (c->m_Driven.get() == target)
            return true;
    return false;
}

int CActor::ChannelDriverCount() const
{
    return m_pChannelConnections ? int(m_pChannelConnections->m_ChannelDrivers.size()) : 0;
}

CActor* CActor::ChannelDriver(int i) const
{
    if (i < 0 || i >= ChannelDriverCount())
        return nullptr;
    return m_pChannelConnections->m_ChannelDrivers[i];
}

void CActor::RemoveChannelDriver(const CActor* driver)
{
    if (!m_pChannelConnections || !driver)
        return;
    std::vector<safe_ptr<CActor>>& drivers = m_pChannelConnections->m_ChannelDrivers;
    for (size_t i = 0; i < drivers.size(); i++)
        if (drivers[i].get() == driver)
        {
            // Stopping at the first match is enough, because AddChannelConnection does not list a
            // driver twice.
            drivers.erase(drivers.begin() + i);
            return;
        }
}

// ---- Fingering and paths -------------------------------------------------------------------

void CActor::HandleFingeredActor(CActor* fingered)
{
    CLastFingeredActor::AddLastFingeredActor(*this)->m_Actor = fingered;
}

// The record keeps the path for regions and causes; the follower moves along it.
void CActor::SetPath(const CPath* path)
{
    CActorPath* record = CActorPath::Find(*this);
    // A null path makes no new record but does clear an existing one, and the follower is given
    // the null as well.
    if (!record && path)
        record = CActorPath::AddPath(*this);
    if (record)
        record->m_pPath = path;
    if (CPathFollower* follower = CPathFollower::Find(*this))
        follower->SetPath(path);
}

void CActor::SetupPath(const CPath* path)
{
    SetPath(path);
    CPathFollower* follower = CPathFollower::Find(*this);
    // A follower is made only when there is a path to follow; one already present is kept,
    // whatever its type.
    if (!follower && path)
        follower = CPathFollower::AddPathFollower(*this, new CPrecisePathFollower);
    if (!follower)
        return;
    // SetPath above could not reach a follower that was added only after it ran, so the path is
    // set here too, before Start.
    follower->SetPath(path);
    follower->Start(*this);
}
