/*
 * Carries sound calls to the driver in AudioDriver::DriverPointer and turns a caller's handle, an
 * AudioInstance_Shell, into work on the instance behind it. Because an instance can be shared, the
 * handle keeps its own voices, volume, pitch and 3D values; these are copied into the instance
 * before an operation, and play and the setters copy results back. Loading yields a handle,
 * playing fills in its voices and child and registers it, stopping clears and unregisters it, and
 * freeing releases it. Handle calls return 0 when there is no driver, so 0 alone doesn't prove
 * that anything happened.
 */
#include "audio/RIVUDU.h"

#include "audio/PS2_Audio.h"
#include "base/x_strfuncs.h"

#include <algorithm>
#include <cstring>

namespace
{
// Last listener passed to RIVUDU_Set3dListenerValue, kept even when no driver exists to receive
// it.
AAA_THREE_D_LISTENER s_Listener;
bool                 s_HasListener = false;
char                 s_SoundLibPath[AUDIO_PATH_BYTES];

// Read afresh on each call, so the null checks take effect as soon as RIVUDU_ShutDown clears the
// pointer.
AudioDriver* ActiveDriver() { return AudioDriver::DriverPointer; }

// The handle's own values go into the shared instance before an operation.
void PushVoices(AudioInstance_Shell* h, AudioInstance* i)
{
    // Accepting null lets callers pass h->m_pChild without checking it.
    if (!i)
        return;
    // The handle has one number for both kinds of sound, so it goes into all three fields: an
    // m_Voice of 3 becomes voice 3, stream channel 3 and stream slot 3.
    i->m_Voice = i->m_StreamChannel = i->m_StreamSlot = h->m_Voice;
    i->m_Voice2                                       = h->m_Voice2;
}

void FullPush(AudioInstance_Shell* h)
{
    AudioInstance* i = h->m_pInstance;
    if (!i)
        return;
    i->m_Pitch[0] = i->m_Pitch[1] = h->m_Pitch;
    i->m_Volume                   = h->m_Volume;
    // The byte count comes from the handle's array, so m_3D must have at least that much room from
    // AUDIO_3D_POSITION onward.
    std::memcpy(&i->m_3D[AUDIO_3D_POSITION], h->m_Position, sizeof h->m_Position);
    i->m_Side           = h->m_Side;
    i->m_Front          = h->m_Front;
    i->m_Angle          = h->m_Angle;
    i->m_VolumeVariance = h->m_VolumeVariance;
    i->m_PitchVariance  = h->m_PitchVariance;
    i->m_PanVariance    = h->m_PanVariance;
    PushVoices(h, i);
    if (AudioInstance* c = h->m_pChild)
    {
        // The child gets only the voices and the angle; its pitch, volume, variances and position
        // stay as they are.
        PushVoices(h, c);
        c->m_Angle = h->m_Angle;
    }
}

// The reverse of the 3D part of FullPush. The source is a parameter because the values may have to
// come from the child rather than from h->m_pInstance.
void Pull3D(AudioInstance_Shell* h, const AudioInstance* from)
{
    std::memcpy(h->m_Position, &from->m_3D[AUDIO_3D_POSITION], sizeof h->m_Position);
    h->m_Side  = from->m_Side;
    h->m_Front = from->m_Front;
    h->m_Angle = from->m_Angle;
}

// The instance a 3D call acts on: the handle's, or its playing child when
// only that one is placed in 3D.
AudioInstance* Target3D(AudioInstance_Shell* h)
{
    // The handle's own instance wins when both it and the child are in 3D.
    AudioInstance* i = h->m_pInstance;
    if (i && i->Is3D())
        return i;
    if (h->m_pChild && h->m_pChild->Is3D())
        return h->m_pChild;
    return nullptr;
}
} // namespace

// ---- start and stop ----------------------------------------------------------------------------

int RIVUDU_Initialize(const char* path, int rate, unsigned int flags, float tickRate)
{
    // The driver takes the tick rate before the flags, the opposite of this function's order.
    AudioDriver* d = AudioDriver::Initialize(path, rate, tickRate, flags);
    return d ? d->m_StartStatus : -2;
}

int RIVUDU_IsInitialized() { return ActiveDriver() ? 1 : 0; }

int RIVUDU_ShutDown()
{
    if (!ActiveDriver())
        return -2;
    ActiveDriver()->ShutDown();
    // Cleared after the driver has shut down, so later calls take their no-driver path and a
    // second shutdown returns -2.
    AudioDriver::DriverPointer = nullptr;
    return 0;
}

int RIVUDU_Initialize_MegaMDF() { return ActiveDriver() ? ActiveDriver()->Initialize_MegaMDF() : 0; }

int RIVUDU_InitializeTreefile(const char* name)
{
    return ActiveDriver() ? ActiveDriver()->InitializeTreefile(name) : 0;
}

int RIVUDU_InitializeHelperAppPath(const char* path)
{
    // Emptied first, so a null path leaves an empty string rather than the previous directory.
    s_SoundLibPath[0] = 0;
    if (!path)
        return 0;
    // Keeps everything up to and including the last separator: for "host:snd/tool" the slash is at
    // index 8, so end is 9 and "host:snd/" is stored. A name without a separator leaves end at 0
    // and gives an empty path.
    size_t end = 0;
    for (size_t n = 0; path[n]; ++n)
        if (path[n] == ':' || path[n] == '\\' || path[n] == '/')
            end = n + 1;
    // Leaves a byte for the terminator; an overlong directory is cut and may then lack its final
    // separator.
    end = std::min(end, sizeof s_SoundLibPath - 1);
    std::memcpy(s_SoundLibPath, path, end);
    s_SoundLibPath[end] = 0;
    return 0;
}

const char* Get_SoundLib_Path() { return s_SoundLibPath; }

int RIVUDU_AudioDriverTick()
{
    if (ActiveDriver() && !ActiveDriver()->m_MovieActive)
        ActiveDriver()->ManageSound();
    return 0;
}

// The flag only holds back ManageSound in the tick; nothing is paused or stopped here.
int RIVUDU_SetMovieActiveFlag(int on)
{
    if (ActiveDriver())
        ActiveDriver()->m_MovieActive = on;
    return 0;
}

int RIVUDU_RestoreAudioPlayback()
{
    if (ActiveDriver())
        ActiveDriver()->Restore_Sound_After_Video();
    return 0;
}

int RIVUDU_PauseAll()
{
    if (ActiveDriver())
        ActiveDriver()->PauseAll();
    return 0;
}

int RIVUDU_ResumeAll()
{
    if (ActiveDriver())
        ActiveDriver()->ResumeAll();
    return 0;
}

int RIVUDU_StopAllSounds()
{
    if (ActiveDriver())
        ActiveDriver()->StopAllSounds();
    return 0;
}

int RIVUDU_SetNumberPS2StereoStreams(int count)
{
    // Needs no driver, so it can be called before RIVUDU_Initialize.
    XX_Set_UseThirdPS2StereoStream_Flag(count >= 3 ? 1 : 0);
    return 0;
}

int RIVUDU_SetReverbType(int type)
{
    g_GlobalReverbVariable = type;
    return 0;
}

int RIVUDU_SetGlobalRolloff(float rolloff)
{
    g_GlobalRolloffSetting = rolloff;
    return 0;
}

// ---- global values ----------------------------------------------------------------------------

int RIVUDU_SetSpeakerConfiguration(SPEAKERCONFIG config, bool headphones)
{
    return ActiveDriver() ? ActiveDriver()->SpeakerConfig(config, headphones) : 0;
}

int RIVUDU_CategorySetModulatorValue(int category, AAA_PARM_NAME name, float value)
{
    return ActiveDriver() ? ActiveDriver()->CategorySetModulatorValue(category, name, value) : 0;
}

int RIVUDU_CategoryGetModulatorValue(int category, AAA_PARM_NAME name, float* value)
{
    return ActiveDriver() ? ActiveDriver()->CategoryGetModulatorValue(category, name, value) : 0;
}

int RIVUDU_Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener)
{
    if (!listener)
        return -1;
    // Saved before the driver check, and as a whole struct whatever the mask selects.
    s_Listener    = *listener;
    s_HasListener = true;
    return ActiveDriver() ? ActiveDriver()->Set3dListenerValue(mask, listener) : 0;
}

int RIVUDU_Get3dListenerValue(AAA_THREE_D_LISTENER* listener)
{
    // The values come from the driver, not from s_Listener. Without a driver the result is 0 and
    // the caller's struct is left untouched.
    if (!ActiveDriver() || !listener)
        return 0;
    return ActiveDriver()->Get3dListenerValue(listener);
}

// Points at the static copy, so its contents change with the next RIVUDU_Set3dListenerValue.
const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener() { return s_HasListener ? &s_Listener : nullptr; }

// ---- objects and handles ----------------------------------------------------------------------

void* RIVUDU_GetDefaultAudioInstance(int id)
{
    return ActiveDriver() ? ActiveDriver()->DefaultAudioInstance(id) : nullptr;
}

AudioInstance_Shell* RIVUDU_LoadAudioObject(int id, int, int loadValue)
{
    AudioDriver* d = ActiveDriver();
    if (!d)
        return nullptr;
    AudioInstance* i = nullptr;
    // The driver's return value is not used; whether i was filled in, and with what kind of item,
    // decides the outcome.
    d->LoadAudioObject((unsigned int)id, &i, loadValue, nullptr);
    if (!i || !i->m_pItem || i->m_pItem->m_Kind == AUDIO_KIND_NULL)
        return nullptr;
    AudioInstance_Shell* h = d->NewHandle();
    h->m_pInstance         = i;
    // Playing pushes the handle's volume and pitch into the instance, so they must start from the
    // instance's own values or the first play would overwrite those.
    h->m_Volume            = i->m_Volume;
    h->m_Pitch             = i->m_Pitch[0];
    return h;
}

int RIVUDU_PlayAudioObject(AudioInstance_Shell* h, int arg)
{
    AudioDriver* d = ActiveDriver();
    if (!d)
        return 0;
    if (!h)
        return -1;
    AudioInstance* i = h->m_pInstance;
    if (!i)
        return -204;
    // Much like FullPush, but without the voices, which are read back after Play.
    i->m_Pitch[0] = i->m_Pitch[1] = h->m_Pitch;
    i->m_Volume                   = h->m_Volume;
    std::memcpy(&i->m_3D[AUDIO_3D_POSITION], h->m_Position, sizeof h->m_Position);
    i->m_Side                 = h->m_Side;
    i->m_Front                = h->m_Front;
    i->m_Angle                = h->m_Angle;
    i->m_VolumeVariance       = h->m_VolumeVariance;
    i->m_PitchVariance        = h->m_PitchVariance;
    i->m_PanVariance          = h->m_PanVariance;
    const int result          = i->Play(nullptr, arg, false);
    h->m_pChild               = i->m_pPlayingChild;
    // From here the handle mirrors the child if there is one, so its volume, pitch and variances
    // may differ from those pushed above.
    const AudioInstance* from = h->m_pChild ? h->m_pChild : i;
    h->m_Voice                = from->m_Voice;
    h->m_Voice2               = from->m_Voice2;
    h->m_Pitch                = from->m_Pitch[0];
    h->m_Volume               = from->m_Volume;
    h->m_VolumeVariance       = from->m_VolumeVariance;
    h->m_PitchVariance        = from->m_PitchVariance;
    h->m_PanVariance          = from->m_PanVariance;
    if (from->Is3D())
        Pull3D(h, from);
    else
    {
        // Clears old 3D values so that a later push doesn't carry a stale position into the
        // instance.
        std::memset(h->m_Position, 0, sizeof h->m_Position);
        h->m_Side = h->m_Front = 0.0f;
        h->m_Angle             = 0;
    }
    // One registry slot a handle, however often it is played.
    if (!d->Exist_ShellPointer_In_InstanceShellArray(h))
        d->Insert_ShellPointer_Into_InstanceShellArray(h);
    return result;
}

int RIVUDU_PauseAudioObject(AudioInstance_Shell* h)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    // Another handle on the same instance may have left its own voices there; pushing first makes
    // the pause act on this handle's sound.
    PushVoices(h, h->m_pInstance);
    PushVoices(h, h->m_pChild);
    AudioInstance* target = h->m_pChild ? h->m_pChild : h->m_pInstance;
    return target ? target->PausePlayback() : -204;
}

int RIVUDU_ResumeAudioObject(AudioInstance_Shell* h)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    PushVoices(h, h->m_pInstance);
    PushVoices(h, h->m_pChild);
    AudioInstance* target = h->m_pChild ? h->m_pChild : h->m_pInstance;
    return target ? target->ResumePlayback() : -204;
}

int RIVUDU_StopAudioObject(AudioInstance_Shell* h, float fade)
{
    AudioDriver* d = ActiveDriver();
    if (!d)
        return 0;
    if (!h)
        return -1;
    AudioInstance* i = h->m_pInstance;
    int            result;
    PushVoices(h, i);
    PushVoices(h, h->m_pChild);
    if (i)
        i->m_Angle = -1;
    if (AudioInstance* c = h->m_pChild)
    {
        c->m_Angle  = -1;
        result      = c->StopPlayback(fade, false);
        // The parent's link is cleared only if it still names this child, since a later play
        // through another handle may have replaced it.
        h->m_pChild = nullptr;
        if (i && i->m_pPlayingChild == c)
            i->m_pPlayingChild = nullptr;
    }
    else
        result = i ? i->StopPlayback(fade, false) : -204;
    // Reset only after StopPlayback, which works on the voices pushed above. The handle stays
    // valid and can be played again, which registers it anew.
    h->m_Voice = h->m_Voice2 = -1;
    if (d->Exist_ShellPointer_In_InstanceShellArray(h))
        d->Delete_ShellPointer_From_InstanceShellArray(h);
    return result;
}

int RIVUDU_FreeAudioObject(AudioInstance_Shell* h)
{
    AudioDriver* d = ActiveDriver();
    if (!d)
        return 0;
    if (!h)
        return -300;
    // Stopped handles are freed too: the handle and its reference go.
    const int result = h->m_pInstance ? d->FreeAudioObject(h->m_pInstance) : 0;
    // The registry entry must go before ReleaseHandle, or the registry would keep a pointer to a
    // released handle. The caller must not use h afterwards.
    if (d->Exist_ShellPointer_In_InstanceShellArray(h))
        d->Delete_ShellPointer_From_InstanceShellArray(h);
    d->ReleaseHandle(h);
    return result;
}

int RIVUDU_GetAudioObjectStatus(AudioInstance_Shell* h, AAA_OBJECTSTATUS* status)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    PushVoices(h, h->m_pInstance);
    PushVoices(h, h->m_pChild);
    AudioInstance* target = h->m_pChild ? h->m_pChild : h->m_pInstance;
    return target ? target->GetObjectStatus(status) : -204;
}

int RIVUDU_SetInstanceVariance(void* instance, int index, int value)
{
    if (!ActiveDriver())
        return 0;
    if (!instance)
        return -1;
    // The pointer goes to the driver as it is; no handle values are pushed first.
    return ActiveDriver()->SetInstanceVariance(instance, index, value);
}

int RIVUDU_SetParameterModulatorValue(AudioInstance_Shell* h, AAA_PARM_NAME name, float value)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    AudioInstance* i = h->m_pInstance;
    if (!i)
        return -5;
    FullPush(h);
    // Acts on the handle's own instance even while a child plays, and only volume and pitch are
    // copied back. A missing instance gives -5 here, not the -204 of the playback calls.
    const int result = i->SetModulatorValue(name, value, false);
    h->m_Volume      = i->m_Volume;
    h->m_Pitch       = i->m_Pitch[0];
    return result;
}

int RIVUDU_GetParameterModulatorValue(AudioInstance_Shell* h, AAA_PARM_NAME name, float* value)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    AudioInstance* i = h->m_pInstance;
    if (!i)
        return -5;
    // Only volume and pitch are refreshed from the handle; the other fields are read as the
    // instance last held them.
    i->m_Volume   = h->m_Volume;
    i->m_Pitch[0] = i->m_Pitch[1] = h->m_Pitch;
    return i->GetModulatorValue(name, value);
}

int RIVUDU_Set3DParameterModulatorValue(AudioInstance_Shell* h, AAA_3DPARM_NAME name, const void* data)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    AudioInstance* target = Target3D(h);
    // Setting a 3D value on a sound that isn't in 3D is ignored with 0, while the matching getter
    // reports -320.
    if (!target)
        return 0;
    FullPush(h);
    const int result = target->Set3DParameterModulatorValue(name, data, false);
    // Taken from the target, so when the child is the one in 3D, the handle's position becomes the
    // child's.
    Pull3D(h, target);
    return result;
}

int RIVUDU_Get3DParameterModulatorValue(AudioInstance_Shell* h, AAA_3DPARM_NAME name, void* data)
{
    if (!ActiveDriver())
        return 0;
    if (!h)
        return -1;
    AudioInstance* target = Target3D(h);
    if (!target)
        return -320;
    // Pushed so that the read reflects this handle; a child target receives just the voices and
    // angle, so its position is its own.
    FullPush(h);
    return target->Get3DParameterModulatorValue(name, data);
}
