/*
 * Takes each queued line of speech from loading to playing over several updates. AddLipSyncInfo
 * loads the sound into the speaker's own set and keeps a pointer to that set; Update polls the
 * entries, and SoundLoadComplete starts the sound and the animation. An entry leaves the list once
 * it has been played or its speaker is gone.
 */
#include "rules/LipSyncManager.h"

#include "actors/behaviours/ActorSounds.h"
#include "rules/ActorAs.h"
#include "rules/CharacterServices.h"

void CLipSyncManager::AddLipSyncInfo(const CLipSyncInfo& info)
{
    CActor* speaker = info.m_Speaker.get();
    if (!speaker)
        return;
    CActorSounds* sounds = CActorSounds::AddSounds(*speaker);
    if (!sounds)
        return;
    m_Entries.push_back(info);
    // Work goes on in the list's copy, since the caller's is const. The reference holds only until
    // the next push_back, which may move the entries.
    CLipSyncInfo& entry = m_Entries.back();
    sounds->LoadSound(entry.m_Sound, entry.m_LoadFlag);
    entry.m_pSounds = &sounds->m_Sounds;
    entry.m_pSounds->SetSoundDistance(entry.m_Sound, -1, 1);
    entry.m_State = CLipSyncInfo::STATE_LOADING;
}

void CLipSyncManager::Update(float dt)
{
    CActor::Update(dt);
    for (size_t i = 0; i < m_Entries.size();)
    {
        CLipSyncInfo& entry = m_Entries[i];
        // The sound set went with its speaker.
        if (!entry.m_Speaker.get())
        {
            // The index stays put after an erase, because the next entry has slid into this place.
            m_Entries.erase(m_Entries.begin() + long(i));
            continue;
        }
        if (entry.m_State == CLipSyncInfo::STATE_LOADING)
        {
            // A result of 1 only marks the entry ready; it plays on the following update.
            if (entry.m_pSounds->ChangeVolume(entry.m_Sound, 1.0f, 0, 0.0f) == 1)
                entry.m_State = CLipSyncInfo::STATE_READY;
        }
        else if (entry.m_State == CLipSyncInfo::STATE_READY)
        {
            SoundLoadComplete(entry);
            m_Entries.erase(m_Entries.begin() + long(i));
            continue;
        }
        ++i;
    }
}

void CLipSyncManager::SoundLoadComplete(const CLipSyncInfo& info)
{
    CActor* speaker = info.m_Speaker.get();
    if (!speaker)
        return;
    const CActorModeInfo* mode = speaker->ModeInfo(info.m_ModeName.c_str());
    if (!mode)
        return;
    info.m_pSounds->PlayASound(info.m_Sound, nullptr);
    CharacterServices::SetLipSyncAnimLayer(*speaker, mode->m_Id);
}
