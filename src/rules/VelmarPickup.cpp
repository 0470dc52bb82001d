/*
 * Runs a pickup through its mode table. Exit either ends it for good or hides it, WaitToSpawn
 * counts the delay down, and Respawn shows it again and returns it to Idle. InitializePickup sets
 * the defaults, the parsed properties overwrite them, and Setup then picks the texts by pickup
 * type, so the properties must be read before Setup.
 */
#include "rules/VelmarPickup.h"

#include "data/TextFileParser.h"
#include "data/text/TextGroup.h"
#include "data/text/TextGroups.h"
#include "game/Game.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CVelmarPickup::MemberProperties[] = {
           {"PickupType", CProperty::TYPE_INT, int(offsetof(CVelmarPickup, m_PickupType)), nullptr},
           {"AmmoAmount", CProperty::TYPE_INT, int(offsetof(CVelmarPickup, m_AmmoAmount)), nullptr},
           {"HealthAmount", CProperty::TYPE_FLOAT, int(offsetof(CVelmarPickup, m_HealthAmount)), nullptr},
           {"Dances", CProperty::TYPE_BOOL, int(offsetof(CVelmarPickup, m_Dances)), nullptr},
           {"DanceSpeed", CProperty::TYPE_FLOAT, int(offsetof(CVelmarPickup, m_DanceSpeed)), nullptr},
           {"DanceAmount", CProperty::TYPE_FLOAT, int(offsetof(CVelmarPickup, m_DanceAmount)), nullptr},
           {"RSpwnt", CProperty::TYPE_FLOAT, int(offsetof(CVelmarPickup, m_RespawnTime)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// The ids must agree with the MODE_ values passed to SetMode, and the row with a null name closes
// the table.
const CActorModeInfo CVelmarPickup::m_modeTable[] = {
    {MODE_IDLE, "Idle", nullptr, &IdleAdvance, nullptr, 100, 0, nullptr},
    {MODE_ENTER, "Enter", nullptr, nullptr, nullptr, 100, 0, nullptr},
    {MODE_EXIT, "Exit", &ExitSetup, nullptr, nullptr, 100, 0, nullptr},
    {MODE_WAIT_TO_SPAWN, "WaitToSpawn", nullptr, &WaitingToSpawnAdvance, nullptr, 100, 0, nullptr},
    {MODE_RESPAWN, "Respawn", nullptr, &SpawnAdvance, nullptr, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

namespace
{
// Text number + 1 of a group of the game's; empty without one.
x_std::string GroupText(const char* group, int number)
{
    // Type 0 reads text 1. The upper limit keeps number + 1 within 16 bits: 0xFFFF would wrap
    // round to text 0.
    if (!g_Game || !g_Game->m_pTextGroups || number < 0 || number >= 0xFFFF)
        return "";
    const CTextGroup* texts = g_Game->m_pTextGroups->Find(group);
    return texts ? x_std::string(texts->Text(u16(number + 1))) : x_std::string();
}
} // namespace

void CVelmarPickup::InitializePickup()
{
    // Runs from the constructor, where virtual calls resolve to this class even if a derived
    // object is being built.
    m_TypeFlags |= TYPE_CAN_BE_PICKED_UP;
    m_GhostMask        = GHOST_PICKUP;
    m_AmmoAmount       = 0;
    m_HealthAmount     = 0.0f;
    m_Dances           = 0;
    m_DanceSpeed       = 0.5f;
    m_DanceAmount      = 0.3f;
    m_RespawnTime      = -1.0f;
    m_RespawnCountdown = 0.0f;
    m_DanceTime        = 0.0f;
    m_DisplayName      = "";
    m_FailureMessage   = "";
    SetMode(MODE_IDLE);
}

bool CVelmarPickup::ParseProperty(CTextFileParser& parser)
{
    // This class's tags are tried first; the base sees just those the table does not take.
    return parser.GetProperty(this, MemberProperties) || CPickup::ParseProperty(parser);
}

void CVelmarPickup::Setup()
{
    m_DisplayName    = GroupText("$\\Data\\Text\\Pickups.txm", m_PickupType);
    m_FailureMessage = GroupText("$\\Data\\Text\\FailedPickup.txm", m_PickupType);
    CActor::Setup();
}

void CVelmarPickup::Update(float dt)
{
    if (m_Dances)
    {
        m_DanceTime += dt;
        radian3 r;
        GetRotations(&r);
        // The pitch is set afresh from the sine, not added to, so errors do not build up. With the
        // defaults it swings between -0.3 and 0.3 radians, one full cycle taking 2 pi / 0.5, about
        // 12.6 seconds. The other angles are written back as read.
        r.pitch = m_DanceAmount * std::sin(m_DanceSpeed * m_DanceTime);
        SetRotations(r);
    }
    CActor::Update(dt);
}

void CVelmarPickup::SetupExitMode()
{
    // The default of -1 ends the pickup here. A time of 0 still respawns: the first advance with a
    // dt above 0 takes the countdown below zero.
    if (m_RespawnTime < 0.0f)
    {
        End();
        return;
    }
    // SpawnAdvanceMode undoes these three steps, so a change to one place needs its match in the
    // other.
    SetRendered(0);
    SetCollides(false);
    m_Flags |= FLAG_AWAY;
    m_RespawnCountdown = m_RespawnTime;
    SetMode(MODE_WAIT_TO_SPAWN);
}

void CVelmarPickup::WaitingToSpawnAdvanceMode(float dt)
{
    m_RespawnCountdown -= dt;
    if (m_RespawnCountdown < 0.0f)
        SetMode(MODE_RESPAWN);
}

void CVelmarPickup::SpawnAdvanceMode(float)
{
    // Done in the mode's advance, not its setup, so the pickup stays hidden until Respawn is
    // advanced.
    SetRendered(1);
    SetCollides(true);
    m_Flags &= ~FLAG_AWAY;
    m_RespawnCountdown = m_RespawnTime;
    SetMode(MODE_IDLE);
}
