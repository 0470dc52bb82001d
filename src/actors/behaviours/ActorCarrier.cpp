/*
 * Keeps each passenger's carrier and each carrier's passenger list in step, both stored in
 * CActorCarrier records attached to the actors. SetCarrier takes the passenger out of an old list,
 * links it into the new carrier's and then sets m_pCarrier. A record has one m_pNextPassenger, so
 * an actor can be in one list at a time. Each listed actor must keep its record, because the walks
 * go through it to reach the next.
 */
#include "actors/behaviours/ActorCarrier.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"

// Only the address matters: it is the id that tells this behaviour from others.
const char  CActorCarrier::m_IdPlaceholder = 0;
const void* CActorCarrier::m_Id            = &CActorCarrier::m_IdPlaceholder;

CActorCarrier* CActorCarrier::AddCarrierInfo(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorCarrier>(KIND_RECORD, CActor::STATE_HAS_CARRIER);
}

CActorCarrier* CActorCarrier::Find(const CActor& actor)
{
    return actor.FindPresentBehaviour<CActorCarrier>(KIND_RECORD, CActor::STATE_HAS_CARRIER);
}

void CActorCarrier::SetCarrier(CActor& passenger, CActor* carrier)
{
    CActorCarrier* record = Find(passenger);
    if (!carrier)
    {
        if (record)
            record->RemoveCarrier(passenger);
        return;
    }
    if (!record)
        record = AddCarrierInfo(passenger);
    else if (record->m_pCarrier == carrier)
        return;
    else if (record->m_pCarrier)
        record->RemoveCarrier(passenger);
    // The old list must be left before this, since linking overwrites m_pNextPassenger and would
    // cut that list short.
    AddCarrierInfo(*carrier)->AddToPassengerList(passenger);
    record->m_pCarrier = carrier;
}

void CActorCarrier::RemoveCarrierFrom(CActor& actor)
{
    if (CActorCarrier* record = Find(actor))
        record->RemoveCarrier(actor);
}

void CActorCarrier::RemoveCarrier(CActor& passenger)
{
    CActor* old = m_pCarrier;
    m_pCarrier  = nullptr;
    if (old)
        if (CActorCarrier* carrier = Find(*old))
            carrier->RemoveFromPassengerList(passenger);
}

void CActorCarrier::AddToPassengerList(CActor& passenger)
{
    for (CActor* p = m_pFirstPassenger; p; p = Find(*p)->m_pNextPassenger)
        if (p == &passenger)
            return;
    AddCarrierInfo(passenger)->m_pNextPassenger = m_pFirstPassenger;
    m_pFirstPassenger                           = &passenger;
}

void CActorCarrier::RemoveFromPassengerList(CActor& passenger)
{
    // link addresses the pointer to change, so the head needs no case of its own: in A, B, C with
    // passenger B it ends at A's m_pNextPassenger, which then becomes C.
    CActor** link = &m_pFirstPassenger;
    while (*link && *link != &passenger)
        link = &Find(**link)->m_pNextPassenger;
    if (!*link)
        return;
    CActorCarrier* record    = Find(passenger);
    *link                    = record->m_pNextPassenger;
    record->m_pNextPassenger = nullptr;
}

void CActorCarrier::RemoveAllPassengers(CActor&)
{
    while (CActor* p = m_pFirstPassenger)
    {
        CActorCarrier* record = Find(*p);
        // The head moves on before the record's link is cleared, or the remaining passengers would
        // be lost.
        m_pFirstPassenger     = record->m_pNextPassenger;
        p->m_StateFlags &= u16(~CActor::STATE_MOVED);
        record->m_pNextPassenger = nullptr;
        record->m_pCarrier       = nullptr;
    }
}

char* CActorCarrier::Summarize(char* buffer, int size) const
{
    const char* end = buffer + size;
    char*       p   = CActorBehaviour::Summarize(buffer, size);
    if (m_pCarrier)
        p = SummaryAppend(p, end, "Carrier[%s]", m_pCarrier->IdText());
    for (CActor* q = m_pFirstPassenger; q; q = Find(*q)->m_pNextPassenger)
        p = SummaryAppend(p, end, "\nPassenger[%s]", q->IdText());
    return p;
}
