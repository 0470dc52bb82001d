// The console back end: the XX_ layer the driver and instances call, and the
// PS2_ functions behind it that take sound-processor voices for samples and
// stream channels for streams, compute the play values and drive the
// streaming sound kit.
#pragma once

#include "audio/AudioTypes.h"
#include "base/x_types.h"

// Declared by name alone because this header only handles pointers to them, even in the inline
// forwarders; a file that reaches into one of these classes needs its full definition.
class AudioDriver;
class AudioInstance;
class ItemObject;

// Fixed limits of the console back end. The sound processor has 48 voices, numbered 0 to 47, so
// samples have 8 to 47, which is 40 voices; the eight numbers below them match PS2_MAX_STREAMS.
enum
{
    PS2_FIRST_SFX_VOICE = 8,
    PS2_LAST_VOICE      = 47,
    PS2_MAX_STREAMS     = 8,
    // Negative, so it can't be mistaken for a voice number, and different from the -1 that
    // RIVUDU_StopAudioObject writes into a handle's voices.
    PS2_NO_VOICE        = -3, // a play that found no free voice or channel
};

// Start and stop.
int  PS2_InitializeSound(AudioDriver* driver);
void PS2_ShutDown_AudioHardware();
int  PS2_InitEffects(int type);
void PS2_SetChannelEffectOn(int voice);
void PS2_SetChannelEffectOff(int voice);
void PS2_Set3DListenerValues(unsigned int mask, const AAA_THREE_D_LISTENER* listener);

// Files.
u32         PS2_OpenFile(const char* name);
void        PS2_CloseFile(u32 handle);
// One read call serves the five XX_Load...(handle, ...) wrappers below. Size, offset and whence
// are all plain ints, so swapping two of them still compiles.
int         PS2_ReadTree(u32 handle, void* buffer, int size, int offset, int whence);
const char* PS2_BuildFileName(int id, const char* extension);
int         PS2_GetSoundMemHeader(ItemObject* item, const void* header, int size);
// A stream header goes with an instance, while a sample header goes with an item. The two classes
// are distinct, so passing the wrong kind of pointer fails to compile.
int         PS2_GetStreamHeader(AudioInstance* instance, const void* header, int size);

// Samples: PS2_PlaySFX gives PS2_NO_VOICE when no voice is free.
int  PS2_PlaySFX(AudioInstance* instance);
// The id comes first here, then the voices, but PS2_IsSFX_ActiveOnChannel takes the voice first.
// Both are ints, so a swapped call compiles without complaint.
int  PS2_StopSFX(int id, int voice, int voice2, AudioInstance* instance);
bool PS2_IsSFX_ActiveOnChannel(int voice, int id);
int  PS2_Load_SFX(ItemObject* item);
void PS2_UnloadSFX_Delete_ID(ItemObject* item);

// Streams.
int  PS2_SetUpStream_ForPlay(AudioInstance* instance);
int  PS2_PlayStream(AudioInstance* instance);
int  PS2_StopStream(AudioInstance* instance);
// Unlike the sample test, this one also needs the instance, and the channel comes before the id.
bool PS2_IsStreamActive_OnChannel(AudioInstance* instance, int channel, int id);
void PS2_UnloadStream_Delete_ID(ItemObject* item);

// Common.
int  PS2_PauseSound(AudioInstance* instance);
int  PS2_ResumeSound(AudioInstance* instance);
void PS2_SetChannelVolume(AudioInstance* instance);
void PS2_BendChannelPitch(AudioInstance* instance);
void PS2_StopAllSounds();
void PS2_ClearSound_System();
void PS2_PauseAll();
void PS2_ResumeAll();
void PS2_PumpSoundHardware();
void PS2_Refresh_Audio();
void PS2_Restore_Sound_After_Video();
int  PS2_GetMaxStreams();
// The three results come back through the pointers; with no return value, a caller gets no sign of
// failure from this call.
void PS2_GetSoundPlayValues(AudioInstance* instance, int* left, int* right, int* pitch);

void PS2_Set_Stereo_Stream_Size(int bytes);
int  PS2_Get_Stereo_Stream_Size();
void PS2_Set_Mono_Stream_Size(int bytes);
int  PS2_Get_Mono_Stream_Size();
void PS2_SetUseThirdPS2StereoStream_Flag(int on);
int  PS2_GetUseThirdPS2StereoStream_Flag();
// This pair has no PS2_ prefix although it sits in the global namespace with the rest, so the bare
// names must stay unique across the program.
void SetMultistreamInitStatus(int on);
int  GetMultistreamInitStatus();

// The gain table of surround: entry i is (cos, sin) of 45 + i/2 degrees.
const float* PS2_PL2_Position(int entry);

// The XX_ layer.
inline int  XX_InitializeSound(AudioDriver* d) { return PS2_InitializeSound(d); }
// The layer adds no logic: an inline body passes its arguments straight on, so return codes such
// as PS2_NO_VOICE reach the caller unchanged.
inline void XX_ShutDown_AudioHardware() { PS2_ShutDown_AudioHardware(); }
inline void XX_PumpSoundHardware() { PS2_PumpSoundHardware(); }
inline u32  XX_OpenFile(const char* name) { return PS2_OpenFile(name); }
inline void XX_CloseFile(u32 handle) { PS2_CloseFile(handle); }
inline int  XX_PlaySFX(AudioInstance* i) { return PS2_PlaySFX(i); }
inline int  XX_StopSFX(int id, int v, int v2, AudioInstance* i) { return PS2_StopSFX(id, v, v2, i); }
inline int  XX_PlayStream(AudioInstance* i) { return PS2_PlayStream(i); }
inline int  XX_StopStream(AudioInstance* i) { return PS2_StopStream(i); }
inline int  XX_SetUpStream_ForPlay(AudioInstance* i) { return PS2_SetUpStream_ForPlay(i); }
// These three do nothing on this platform. Shared code may call them freely, but must not expect
// an instance's voice fields or the headphone setting to change as a result.
inline void XX_FreeInstanceVoice(AudioInstance*) {}
inline void XX_UpdateVoiceStatus(AudioInstance*) {}
inline void XX_SetHeadPhones(bool) {}
inline int  XX_GetSoundMemHeader(ItemObject* item, const void* h, int n) { return PS2_GetSoundMemHeader(item, h, n); }
inline int  XX_GetStreamHeader(AudioInstance* i, const void* h, int n) { return PS2_GetStreamHeader(i, h, n); }
// The only two XX_ functions without an inline body here; they need a definition in a source file,
// or any call to them fails at link time.
void        XX_Initialize_SampleHeader_FromMegaMDF(AudioInstance* instance, int id);
void        XX_Initialize_StreamHeader_FromMegaMDF(AudioInstance* instance, int id);
inline int  XX_PauseSound(AudioInstance* i) { return PS2_PauseSound(i); }
inline int  XX_ResumeSound(AudioInstance* i) { return PS2_ResumeSound(i); }
inline void XX_PauseAll() { PS2_PauseAll(); }
inline void XX_ResumeAll() { PS2_ResumeAll(); }
inline int  XX_InitEffectsProcessing(int type) { return PS2_InitEffects(type); }
inline int  XX_Load_SFX(ItemObject* item) { return PS2_Load_SFX(item); }
inline void XX_Refresh_Audio() { PS2_Refresh_Audio(); }
inline void XX_Restore_Sound_After_Video() { PS2_Restore_Sound_After_Video(); }
inline void XX_UnloadSFX_Delete_ID(ItemObject* item) { PS2_UnloadSFX_Delete_ID(item); }
inline void XX_UnloadStream_Delete_ID(ItemObject* item) { PS2_UnloadStream_Delete_ID(item); }
inline int  XX_GetMaxStreams() { return PS2_GetMaxStreams(); }
inline void XX_StopAllSounds() { PS2_StopAllSounds(); }
inline void XX_ClearSound_System() { PS2_ClearSound_System(); }
// The five loaders are the same read under different names, so a change to PS2_ReadTree affects
// sample, stream and list object loading alike.
inline int  XX_LoadSampleMdf(u32 h, void* b, int n, int o, int w) { return PS2_ReadTree(h, b, n, o, w); }
inline int  XX_LoadSampleHeader(u32 h, void* b, int n, int o, int w) { return PS2_ReadTree(h, b, n, o, w); }
inline int  XX_LoadStreamMDF(u32 h, void* b, int n, int o, int w) { return PS2_ReadTree(h, b, n, o, w); }
inline int  XX_LoadStreamHeader(u32 h, void* b, int n, int o, int w) { return PS2_ReadTree(h, b, n, o, w); }
inline int  XX_LoadListObjectMdf(u32 h, void* b, int n, int o, int w) { return PS2_ReadTree(h, b, n, o, w); }
inline bool XX_IsStreamActive_OnChannel(AudioInstance* i, int c, int id)
{
    return PS2_IsStreamActive_OnChannel(i, c, id);
}
inline bool XX_IsSFX_ActiveOnChannel(int voice, int id) { return PS2_IsSFX_ActiveOnChannel(voice, id); }
inline void XX_SetChannelVolume(AudioInstance* i) { PS2_SetChannelVolume(i); }
inline void XX_BendChannelPitch(AudioInstance* i) { PS2_BendChannelPitch(i); }
inline void XX_Set3DListenerValues(unsigned int m, const AAA_THREE_D_LISTENER* l) { PS2_Set3DListenerValues(m, l); }
// RIVUDU_SetNumberPS2StereoStreams calls this with 1 for a count of three or more and with 0 for
// less.
inline void XX_Set_UseThirdPS2StereoStream_Flag(int on) { PS2_SetUseThirdPS2StereoStream_Flag(on); }
