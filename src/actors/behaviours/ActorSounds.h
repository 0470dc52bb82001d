// The sounds an actor has loaded, updated every frame against the level's
// first microphone. It exists from the first sound loaded until the level
// frees all sounds or the actor goes.
#pragma once

#include "actors/ActorBehaviour.h"
#include "audio/Sounds.h"

class CActorSounds : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorSounds() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CActorSounds* AddSounds(CActor& actor);
    static void          DeleteSounds(CActor& actor);
    // 1 when the sound was loaded; 0 while sound is suppressed by the debug
    // settings or when nothing was loaded.
    int  LoadSound(const CSoundInfo& info, int index);
    void Update(CActor& actor, float dt) override;

    CSounds       m_Sounds;
    const CActor* m_pActor = nullptr; // the actor it was added to
};
