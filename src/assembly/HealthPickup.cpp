/*
 * Lets a player who can use it take a pickup once, then removes it in two stages. CanBePickedUp
 * asks the player whether the type and amount are wanted; HandleBeingPickedUp plays the sound,
 * applies the effect, hides the actor and sets m_Taken. Update watches that flag and ends the
 * actor when no link events are pending.
 */
#include "assembly/HealthPickup.h"

#include "actors/ActorLinks.h"
#include "actors/behaviours/ActorSounds.h"
#include "data/TextFileParser.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CHealthPickup::MemberProperties[] = {
           {"HTyp", CProperty::TYPE_INT, int(offsetof(CHealthPickup, m_HealthType)), nullptr},
           {"Heal", CProperty::TYPE_INT, int(offsetof(CHealthPickup, m_Heal)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CHealthPickup::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    x_std::string text;
    if (parser.Get("PSnd", &text))
    {
        m_PickupSound.Parse(text.c_str());
        return true;
    }
    return CPickup::ParseProperty(parser);
}

void CHealthPickup::Setup()
{
    // Calls CActor's Setup directly, so any Setup of CPickup is passed over.
    CActor::Setup();
    m_TypeFlags |= TYPE_CAN_BE_PICKED_UP;
    m_GhostMask = GHOST_PICKUP;
}

bool CHealthPickup::CanBePickedUp(const CActor& by) const
{
    // Taken, it may still be touched before it goes: it heals once.
    if (m_Taken || !(by.m_TypeFlags & KIND_PLAYER))
        return false;
    const CPlayer* player = ActorAs<CPlayer>(&by);
    return player && player->WantsHealthPickup(m_HealthType, m_Heal);
}

void CHealthPickup::HandleBeingPickedUp(CActor& by)
{
    CActor::HandleBeingPickedUp(by);
    // A sound id of -1 means there is none to play. The sound goes through the taker's sounds,
    // though placed at the pickup, so it does not hang on an actor that is about to end.
    if (m_PickupSound.m_SoundId != -1)
        if (CActorSounds* sounds = CActorSounds::AddSounds(by))
        {
            sounds->LoadSound(m_PickupSound, 0);
            sounds->m_Sounds.SetPosition(m_PickupSound, m_Position);
            sounds->m_Sounds.PlayASound(m_PickupSound, nullptr);
        }
    if (CPlayer* player = ActorAs<CPlayer>(&by))
        player->PickupHealthPickup(m_HealthType, m_Heal);
    SetRendered(0);
    m_Taken = 1;
}

void CHealthPickup::Update(float dt)
{
    CActor::Update(dt);
    // The events its pickup cause started still run before it goes.
    if (m_Taken && !(m_pLinks && !m_pLinks->m_PendingEvents.IsEmpty()))
        End();
}
