// The Halvek launcher: it hunts what it sees.
#include "enemies/factions/HalvekLauncher.h"

#include "actors/ActorMode.h"
#include "enemies/factions/FactionTaskSelection.h"

// Sets up a fighter without modes or states of its own: both tables hold just the end row, so
// lookups go on to CBadguy's.
const CActorModeInfo CHalvekLauncher::m_ModeTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekLauncher::m_ModeHierarchy{m_ModeTable, &CBadguy::m_ModeHierarchy};
const CActorModeInfo      CHalvekLauncher::m_StateTable[] = {
         {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHalvekLauncher::m_StateHierarchy{m_StateTable, &CBadguy::m_StateHierarchy};

CHalvekLauncher::CHalvekLauncher() { Init(); }

CHalvekLauncher::~CHalvekLauncher() {}

void CHalvekLauncher::Init() { SelectCurrentAttack(1); }

// Passes the hunt state where the crew, guard and sniper pass the cover state.
void CHalvekLauncher::AcquiredNewTarget() { TakeNewTarget(BREAK_OFF_GOTO_OR_SHOOT_AT, STATE_HUNT, 0); }

int CHalvekLauncher::SelectTask() { return FactionTaskSelection::SelectFactionTask(*this); }
