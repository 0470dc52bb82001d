/*
 * Gives an actor a behaviour that owns its loaded sounds and steps them on each update. The
 * actor's PRIVATE_HAS_SOUNDS flag goes up in AddSounds and down in DeleteSounds, so both should be
 * used instead of handling the behaviour directly. AddSounds also records the actor, which
 * LoadSound needs to name the owner of a missing sound.
 */
#include "actors/behaviours/ActorSounds.h"

#include "actors/Actor.h"
#include "actors/ActorProfiling.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"

const char  CActorSounds::m_IdPlaceholder = 0;
// The placeholder's address, not its value, identifies the class in behaviour lookups.
const void* CActorSounds::m_Id            = &CActorSounds::m_IdPlaceholder;

CActorSounds* CActorSounds::AddSounds(CActor& actor)
{
    actor.m_PrivateFlags |= CActor::PRIVATE_HAS_SOUNDS;
    CActorSounds* sounds = actor.FindOrAddBehaviour<CActorSounds>(KIND_UPDATED);
    if (sounds)
        sounds->m_pActor = &actor;
    return sounds;
}

void CActorSounds::DeleteSounds(CActor& actor)
{
    delete actor.RemoveFirstBehaviour(KIND_UPDATED, m_Id);
    actor.m_PrivateFlags &= ~u32(CActor::PRIVATE_HAS_SOUNDS);
}

int CActorSounds::LoadSound(const CSoundInfo& info, int index)
{
    // Suppression is tested first, so m_Sounds and its owner text stay untouched.
    if (DebugSettings::SubsystemControl.m_SuppressSound)
        return 0;
    // A reference to no sound is named by the actor that asked for it.
    if (info.m_SoundId == -1 && m_pActor)
        m_Sounds.m_Owner = m_pActor->IdText();
    return m_Sounds.LoadSound(info, index, 1) ? 1 : 0;
}

void CActorSounds::Update(CActor& actor, float)
{
    ActorProfiling::CTiming timing(actor, DebugEventTimers::ActorSoundsTimer);
    // An actor outside any level is updated with a null microphone.
    m_Sounds.Update(actor.m_pLevel ? actor.m_pLevel->Microphone(0) : nullptr, &actor);
}
