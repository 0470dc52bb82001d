// The story character's poses.
#include "enemies/factions/Kessa.h"

#include "actors/ActorMode.h"

namespace
{
// The cast is unchecked. It holds because these callbacks are reached through the rows of CKessa's
// own table, so they must not be put in a table another class uses.
CKessa& Kessa(CActor& actor) { return static_cast<CKessa&>(actor); }
void    KessaIdleSetup(CActor& a) { Kessa(a).SetupIdleMode(); }
void    KessaIdleAdvance(CActor& a, float dt) { Kessa(a).AdvanceIdleMode(dt); }
void    KessaIdleExit(CActor& a) { Kessa(a).ExitIdleMode(); }
} // namespace

// Every pose runs the common idle callbacks with the same 100 and no flags, so a pose differs from
// the next only in its id and name.
#define KESSA_POSE(id, name)                                                                                           \
    {                                                                                                                  \
        id, name, &KessaIdleSetup, &KessaIdleAdvance, &KessaIdleExit, 100, 0, nullptr                                  \
    }
// The row with the null name ends the table, so a new pose goes before it.
const CActorModeInfo CKessa::m_ModeTable[] = {
    KESSA_POSE(MODE_ALERTED_IDLE, "AlertedIdle"), KESSA_POSE(MODE_CROUCH_IDLE, "CrouchIdle"),
    KESSA_POSE(MODE_SITTING, "Sitting"),          KESSA_POSE(MODE_SITTING_TALKING, "SittingTalking"),
    KESSA_POSE(MODE_TALKING, "Talking"),          {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef KESSA_POSE
const CActorModeHierarchy CKessa::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};

// Holds just the end row: the states come from CBadguy through the hierarchy below.
const CActorModeInfo CKessa::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CKessa::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CKessa::CKessa() { Init(); }

CKessa::~CKessa() {}

void CKessa::Update(float dt) { CBadguy::Update(dt); }

void CKessa::HandleEndOfAnimation() { CBadguy::HandleEndOfAnimation(); }

void CKessa::Setup() { CBadguy::Setup(); }

void CKessa::Begin() { CBadguy::Begin(); }
