// Who carries whom: an actor standing on another is its passenger. A
// carrier's passengers form a singly linked list through their own records.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/safe_ptr.h"

class CActor;

class CActorCarrier : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorCarrier() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}

    // Sets presence bit 4.
    static CActorCarrier* AddCarrierInfo(CActor& actor);
    // Null unless the presence bit is set.
    static CActorCarrier* Find(const CActor& actor);
    // carrier now carries passenger (null: nothing does).
    static void SetCarrier(CActor& passenger, CActor* carrier);
    static void RemoveCarrierFrom(CActor& actor);

    // On the passenger's record.
    void RemoveCarrier(CActor& passenger);
    // On the carrier's record.
    void  AddToPassengerList(CActor& passenger);
    void  RemoveFromPassengerList(CActor& passenger);
    void  RemoveAllPassengers(CActor&);
    char* Summarize(char* buffer, int size) const override;

    CActor*          m_pCarrier = nullptr;
    safe_ptr<CActor> m_PreviousCarrier;
    CActor*          m_pNextPassenger  = nullptr;
    CActor*          m_pFirstPassenger = nullptr;
};
