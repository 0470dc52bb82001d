/*
 * Drives the PS2 sound hardware through the sound kit: opens the sound tree, fills in rates and
 * block sizes, and starts, stops, pauses and retunes voices. Samples play from sound memory on one
 * voice, or on two for surround. Streams play from the tree file, mono on channel 6 or 7 and
 * stereo on a pair starting at 0, 2 or 4. Playing stores the voices in the AudioInstance, and
 * later volume, pitch and pause calls work from them. PS2_InitializeSound must run first, and
 * PS2_SetUpStream_ForPlay must describe a stream before it plays.
 */
#include "audio/PS2_Audio.h"

#include "audio/AudioDriver.h"
#include "audio/MultiStreamGlue.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "host/sound.h"

#include <algorithm>
#include <cstring>

namespace
{
// Shutting down clears the four flags but not the two sizes, which init_adpcm sets again at the
// next start.
int s_MultistreamInitialized = 0;
int s_ThirdStereo            = 0;
int s_EffectsInitialized     = 0;
int s_MasterVolumeSetOnce    = 0;
int s_StereoStreamSize       = 0;
int s_MonoStreamSize         = 0;

AudioDriver* Driver() { return AudioDriver::DriverPointer; }
// Without a driver the output counts as stereo, so the surround paths stay off.
int          SpeakerConfig() { return Driver() ? Driver()->m_SpeakerConfig : SPEAKERCONFIG_STEREO; }

bool IsSurroundSample(const AudioInstance* i)
{
    return i->m_pItem && (i->m_pItem->m_Flags & AUDIO_FLAG_SURROUND) && i->m_pItem->m_Kind == AUDIO_KIND_SAMPLE &&
           SpeakerConfig() == SPEAKERCONFIG_SURROUND;
}

bool IsStereoStream(const AudioInstance* i)
{
    return i->m_pItem && i->m_pItem->m_Kind == AUDIO_KIND_STREAM && i->m_Stereo;
}

// The effect send of an instance: 3D word 10, else override parameter 11.
bool EffectOn(const AudioInstance* i)
{
    const ItemObject* item = i->m_pItem;
    // For a 3D instance with 3D parameters word 10 alone decides. The others use the override
    // table, and without an entry there the value stays 0 and the effect off.
    if (i->Is3D() && item->m_pParms->m_p3D)
        return item->m_pParms->m_p3D->Word(10) > 0.0f;
    float value = 0.0f;
    return item && item->Override(11, value) && value > 0.0f;
}

void SetEffect(int voice, bool on)
{
    if (on)
        PS2_SetChannelEffectOn(voice);
    else
        PS2_SetChannelEffectOff(voice);
}

// VAG headers are big-endian and the PS2 is little-endian, so the bytes are joined by hand: 00 00
// AC 44 gives 0xAC44, which is 44100.
u32 ReadBig32(const u8* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

unsigned int* TreeStdio() { return Driver() ? Driver()->m_pTreeStdio : nullptr; }
} // namespace

// ---- start and stop -----------------------------------------------------------------

int PS2_InitializeSound(AudioDriver* driver)
{
    if (s_MultistreamInitialized)
        return -1;
    // Makes a second call do nothing; running init_adpcm again would clear the lists and allocate
    // another set of stream buffers.
    s_MultistreamInitialized = 1;
    init_adpcm(driver, nullptr, nullptr);
    return -1;
}

void PS2_ShutDown_AudioHardware()
{
    // Must come before the flags are reset, because it uses the third stereo flag to tell which
    // stream buffers to close.
    SOUND_CloseEverything();
    s_MultistreamInitialized = s_ThirdStereo = s_EffectsInitialized = s_MasterVolumeSetOnce = 0;
    Initialize_LoadedStream_List();
    Initialize_LoadedSFX_List();
    Initialize_LoopingSFX_List();
}

int PS2_InitEffects(int type)
{
    // Type 0 means no effects. The initialized flag stays as it was, and while it is 0 the effect
    // functions below do nothing.
    if (type == 0)
        return 0;
    const int first  = SOUND_MemAllocateEffectBuffer(type);
    const int second = SOUND_MemAllocateEffectBuffer(type);
    if (!first || !second)
        return -1;
    // The kit gets the last byte of the 64 KB block in which each buffer starts: 0x1E0000 becomes
    // 0x1EFFFF.
    SOUND_SetEffectBufferAddress((u32)first | 0xFFFF, (u32)second | 0xFFFF);
    SOUND_EnableEffects(0, type, 0, 0, 0, 0);
    SOUND_EnableEffects(1, type, 0, 0, 0, 0);
    s_EffectsInitialized = 1;
    return 0;
}

void PS2_SetChannelEffectOn(int voice)
{
    if (voice >= 0 && voice <= PS2_LAST_VOICE && s_EffectsInitialized)
        SOUND_SetChannelEffectOn(voice);
}

void PS2_SetChannelEffectOff(int voice)
{
    if (voice >= 0 && voice <= PS2_LAST_VOICE && s_EffectsInitialized)
        SOUND_SetChannelEffectOff(voice);
}

void PS2_Set3DListenerValues(unsigned int, const AAA_THREE_D_LISTENER* listener)
{
    if (!s_EffectsInitialized || !listener)
        return;
    // Word 15 is the effect level. It is held between 0 and 1 so that the product fits 16 bits:
    // 0.5 gives 16383, and 3.0 gives 32767.
    float level = listener->m_Values[15];
    level       = level <= 0.00001f ? 0.0f : level > 1.0f ? 1.0f : level;
    const int v = (s16)(int)(32767.0f * level);
    SOUND_SetEffectMasterVolume(0, v, v);
    SOUND_SetEffectMasterVolume(1, v, v);
    // Done once per start. Switching all channels on again would override the choice made for each
    // voice when its sound started.
    if (!s_MasterVolumeSetOnce)
    {
        s_MasterVolumeSetOnce = 1;
        SOUND_AllChannelEffectsOn(0);
        SOUND_AllChannelEffectsOn(1);
    }
}

// ---- files ----------------------------------------------------------------------------

u32 PS2_OpenFile(const char* name)
{
    // The 16 extra bytes leave room for the 8 characters of the device prefix and the terminator.
    char kit[AUDIO_PATH_BYTES + 16];
    if (std::strncmp(name, "cdrom0", 6) == 0)
        x_sprintf(kit, "%s", name);
    else
        x_sprintf(kit, "cdrom0:\\%s", name);
    // The tree is opened twice: through the kit for the sound hardware, and through stdio for
    // PS2_ReadTree, which reads into main memory.
    const int handle = SOUND_File_Open(kit);
    if (Driver())
    {
        // The driver holds one stdio file, so a tree opened earlier is closed before its pointer
        // is replaced.
        if (Driver()->m_pTreeStdio)
            _STDIO_Close(Driver()->m_pTreeStdio);
        Driver()->m_pTreeStdio = _STDIO_Open(name, "rb");
    }
    // Callers see 0 for a failed open, and PS2_CloseFile ignores that value.
    return handle < 0 ? 0 : (u32)handle;
}

void PS2_CloseFile(u32 handle)
{
    if (!handle)
        return;
    SOUND_File_Close((int)handle);
    if (Driver() && Driver()->m_pTreeStdio)
    {
        _STDIO_Close(Driver()->m_pTreeStdio);
        Driver()->m_pTreeStdio = nullptr;
    }
}

int PS2_ReadTree(u32, void* buffer, int size, int offset, int)
{
    // The handle is not used: reads go to the driver's stdio file. With no open file, a size below
    // 1 or a negative offset the result is 0 and the buffer is untouched.
    unsigned int* f = TreeStdio();
    if (!f || size <= 0 || offset < 0)
        return 0;
    _STDIO_Seek(f, offset, 0);
    return _STDIO_Read(f, (unsigned char*)buffer, size);
}

const char* PS2_BuildFileName(int id, const char* extension)
{
    // The result lives in a static buffer and holds only until the next call.
    static char name[AUDIO_PATH_BYTES + 48];
    char        own[AUDIO_PATH_BYTES + 32];
    // The id is padded to seven digits, and path, number and extension are put in upper case. Id
    // 42 with .vag and an empty path gives host0:\0000042.VAG.
    x_sprintf(own, "%s%07d%s", Driver() ? Driver()->m_ExtractPath : "", id, extension ? extension : "");
    for (char* c = own; *c; ++c)
        *c = (char)x_toupper((unsigned char)*c);
    x_sprintf(name, "host0:\\%s", own);
    return name;
}

int PS2_GetSoundMemHeader(ItemObject* item, const void* header, int size)
{
    if (!item || !header || size < AUDIO_VAG_HEADER_BYTES || !item->m_pParms)
        return 0;
    // Only the low byte is the channel count, so the other three bytes of the word are kept.
    item->m_ChannelWord = (item->m_ChannelWord & ~0xFFu) | 1;
    item->m_pParms->BlockAlign(0);
    // A VAG header holds its sample rate at byte 16.
    item->m_pParms->Frequency(ReadBig32((const u8*)header + 16));
    return 1;
}

int PS2_GetStreamHeader(AudioInstance* instance, const void* header, int size)
{
    ItemObject* item = instance ? instance->m_pItem : nullptr;
    if (!item || !header || size < AUDIO_STEREO_DATA_START || !item->m_pParms)
        return 0;
    const u8*  h      = (const u8*)header;
    const bool stereo = item->Channels() == 2;
    // A stereo file starts with an 8-byte preamble that has the block alignment at byte 4. The
    // first VAG header follows, so its rate lies at 8 + 16 = 24 instead of 16.
    u16        align  = 0;
    if (stereo)
        std::memcpy(&align, h + 4, 2);
    const u32 frequency = ReadBig32(h + (stereo ? 8 : 0) + 16);
    item->m_pParms->BlockAlign(align);
    // Rates are capped at 48000, the output rate of the sound hardware.
    item->m_pParms->Frequency(std::min<u32>(frequency, 48000));
    // With -1 the instance owns no voice, and the pause, volume and pitch functions leave the
    // hardware alone until it plays.
    instance->m_StreamChannel = instance->m_Voice = instance->m_Voice2 = -1;
    return 1;
}

void XX_Initialize_SampleHeader_FromMegaMDF(AudioInstance* instance, int id)
{
    ItemObject* item = instance->m_pItem;
    if (!item || !item->m_pParms || !Driver())
        return;
    // Sets the same fields as PS2_GetSoundMemHeader, but takes the rate from the driver's table,
    // so no sound data need be read.
    item->m_ChannelWord = (item->m_ChannelWord & ~0xFFu) | 1;
    item->m_pParms->BlockAlign(0);
    item->m_pParms->Frequency(std::min<u32>(Driver()->Get_Frequency_From_MegaMDF(id), 48000));
    instance->m_StreamChannel = instance->m_Voice = instance->m_Voice2 = -1;
}

void XX_Initialize_StreamHeader_FromMegaMDF(AudioInstance* instance, int id)
{
    ItemObject* item = instance->m_pItem;
    if (!item || !item->m_pParms || !Driver())
        return;
    // A channel count outside 1 to 16 is replaced by 1, and the stream is then handled as mono.
    if (item->Channels() < 1 || item->Channels() > 16)
        item->m_ChannelWord = (item->m_ChannelWord & ~0xFFu) | 1;
    item->m_pParms->BlockAlign(item->Channels() == 2 ? (u16)Driver()->Get_BlockAlign_From_MegaMDF(id) : 0);
    item->m_pParms->Frequency(std::min<u32>(Driver()->Get_Frequency_From_MegaMDF(id), 48000));
    instance->m_StreamChannel = instance->m_Voice = instance->m_Voice2 = -1;
}

// ---- samples ------------------------------------------------------------------------

int PS2_PlaySFX(AudioInstance* i)
{
    ItemObject* item = i ? i->m_pItem : nullptr;
    // A sample that never reached sound memory has nothing to play.
    if (!item || !item->m_pParms || !item->m_SpuAddress)
        return PS2_NO_VOICE;
    const int voice = SOUND_FindFreeSPUChannel(PS2_FIRST_SFX_VOICE, PS2_LAST_VOICE);
    // Voices 0 to 5 are the stereo stream pairs, so a result below 6 counts as no free voice.
    if (voice < 6 || voice > PS2_LAST_VOICE)
        return PS2_NO_VOICE;
    int voice2 = -1;
    if ((item->m_Flags & AUDIO_FLAG_SURROUND) && SpeakerConfig() == SPEAKERCONFIG_SURROUND)
    {
        // The first voice is not taken until it plays: look past it.
        voice2 = SOUND_FindFreeSPUChannel(voice + 1, PS2_LAST_VOICE);
        // Without a second voice the sound still plays on the first one alone.
        if (voice2 < 6 || voice2 > PS2_LAST_VOICE)
            voice2 = -1;
    }
    i->m_StreamChannel = i->m_Voice = voice;
    i->m_Voice2                     = voice2;
    i->m_Flags |= AudioInstance::FLAG_3D_DIRTY;
    int left = 0, right = 0, pitch = 0;
    PS2_GetSoundPlayValues(i, &left, &right, &pitch);
    const bool effect = EffectOn(i);
    // Set on or off for each play, before the sound starts, so that the voice does not keep the
    // setting of the sound it played before.
    SetEffect(voice, effect);
    if (voice2 != -1)
        SetEffect(voice2, effect);
    // A count of 1 plays once through the plain call; other counts go to the looping call.
    const int loops = item->m_pParms->LoopCount();
    int       result;
    if (loops == 1)
        result = SOUND_PlaySFX(i->m_Id, voice, left, right, pitch, 0, 8);
    else
        result = SOUND_PlaySFXLoop(i->m_Id, voice, left, right, pitch, 0, 8, loops);
    // The second voice plays the same sample with the left volume negated, for example 1000 and
    // 800 become -1000 and 800. A matrix surround decoder steers such out-of-phase sound to the
    // rear. The search began after the first voice, so the lowest second voice is 7.
    if (voice2 >= 7 && voice2 <= PS2_LAST_VOICE)
    {
        if (loops == 1)
            SOUND_PlaySFX(i->m_Id, voice2, -left, right, pitch, 0, 8);
        else
            SOUND_PlaySFXLoop(i->m_Id, voice2, -left, right, pitch, 0, 8, loops);
    }
    return result;
}

int PS2_StopSFX(int id, int voice, int voice2, AudioInstance* i)
{
    if (voice < PS2_FIRST_SFX_VOICE || voice > PS2_LAST_VOICE)
        return 0;
    // The voice may have passed to another sound since, so it is stopped only while it still plays
    // this id.
    if (SOUND_FindSFX_ID(voice, voice, id) == voice)
    {
        SOUND_StopSound(voice);
        if (i)
            i->m_Voice = i->m_StreamChannel = -1;
    }
    // The second voice is tested by itself, so it is stopped even when the first has already
    // ended.
    if (i && i->m_pItem && (i->m_pItem->m_Flags & AUDIO_FLAG_SURROUND) && voice2 != -1 &&
        SOUND_FindSFX_ID(voice2, voice2, id) == voice2)
    {
        SOUND_StopSound(voice2);
        i->m_Voice2 = -1;
    }
    return 0;
}

bool PS2_IsSFX_ActiveOnChannel(int voice, int id)
{
    // Searching a range of one voice turns the kit's search into a test of that voice.
    return voice >= 0 && voice <= PS2_LAST_VOICE && SOUND_FindSFX_ID(voice, voice, id) == voice;
}

int PS2_Load_SFX(ItemObject* item) { return MULTISTREAM_LoadSFX_Sample_From_TreeFile(item); }

void PS2_UnloadSFX_Delete_ID(ItemObject* item)
{
    // The entry must go before the source lookup below; otherwise the item would find itself and
    // the memory would never be freed.
    DeleteSFX_FromLoadedList(item->m_Id);
    if (!item->m_SpuAddress)
    {
        SOUND_FreeSpotFXID(item->m_Id);
        return;
    }
    // If ids 10 and 11 share a source, unloading 10 still finds 11 and keeps the memory, and
    // unloading 11 then frees it.
    if (GetSoundID_FromLoadedList_BySampleSourceID(item->m_SourceId) == -1)
        SOUND_MemFree((int)item->m_SpuAddress);
    SOUND_FreeSpotFXID(item->m_Id);
}

// ---- streams -------------------------------------------------------------------------

int PS2_SetUpStream_ForPlay(AudioInstance* i)
{
    ItemObject* item = i->m_pItem;
    // A listed file has been described to the kit already, so -1 is returned without sending the
    // description again.
    if (Is_StreamFileID_In_LoadedList(i->m_Id))
        return -1;
    AddStreamFileID_ToLoadedList(i->m_Id);
    const bool         stereo = item->Channels() == 2;
    const int          header = stereo ? AUDIO_STEREO_DATA_START : AUDIO_VAG_HEADER_BYTES;
    // The play size leaves out the stereo headers, or for mono the 48-byte header and 16 bytes
    // more: a mono item of 1008 bytes plays 944 bytes from offset 48.
    const int          size   = stereo ? item->m_DataSize - AUDIO_STEREO_DATA_START : item->m_DataSize - 64;
    const AudioDriver* d      = Driver();
    SOUND_CreateFileInfo_FromTreeFile(i->m_Id, PS2_BuildFileName(i->m_Id, ".VAG"), d ? (int)d->m_TreeHandle : -1,
                                      (u32)header, 0x3FFFFFFF, 0, 0);
    SOUND_FlushIOPCommand(0);
    // The description above carries a fixed large size; the real start in the tree and the real
    // length are set here.
    SOUND_SetFileOffsetAndPlaySize(i->m_Id, item->m_BaseOffset + header, size);
    return 0;
}

int PS2_PlayStream(AudioInstance* i)
{
    ItemObject* item = i ? i->m_pItem : nullptr;
    if (!item || !item->m_pParms)
        return -1;
    const int stereoCount = Driver() ? Driver()->m_StereoStreams : 3;
    const int monoCount   = Driver() ? Driver()->m_MonoStreams : 2;
    // A stream that already runs on some channel is left as it is, and the call counts as a
    // success.
    if (SOUND_FindStreamFile_ID(0, stereoCount + monoCount - 1, i->m_Id) >= 0)
        return 0;
    i->m_Flags |= AudioInstance::FLAG_3D_DIRTY;
    int left = 0, right = 0, pitch = 0;
    PS2_GetSoundPlayValues(i, &left, &right, &pitch);
    const int  loops  = item->m_pParms->LoopCount();
    const bool effect = EffectOn(i);
    const bool stereo = item->Channels() == 2;
    const int  header = stereo ? AUDIO_STEREO_DATA_START : AUDIO_VAG_HEADER_BYTES;
    const int  size   = stereo ? item->m_DataSize - AUDIO_STEREO_DATA_START : item->m_DataSize - 64;
    // Set again for each play, because PS2_SetUpStream_ForPlay does so only when the file is first
    // listed.
    SOUND_SetFileOffsetAndPlaySize(i->m_Id, item->m_BaseOffset + header, size);
    if (!stereo)
    {
        int channel = -1;
        // Takes the first idle one of the two mono channels.
        for (int c : {6, 7})
            if (channel < 0 && SOUND_GetStreamInfo(c) == 0)
                channel = c;
        if (channel < 0)
            return PS2_NO_VOICE;
        // For a stream the channel number is also the voice number, so all three fields get the
        // same value.
        i->m_StreamSlot = i->m_StreamChannel = i->m_Voice = channel;
        i->m_Voice2                                       = -1;
        SetEffect(channel, effect);
        SOUND_PlayStream(i->m_Id, channel, channel, left, right, pitch, loops != 0 ? 1 : 0, 0, 8);
        i->m_StreamPlaying = 1;
        return 0;
    }
    int first = -1;
    for (int pair = 0; pair < (s_ThirdStereo ? 6 : 4) && first < 0; pair += 2)
    {
        // The sum tells the state of the pair. 0 is idle, 1 is a half left running without its
        // partner, which is stopped so the pair can be reused, and a larger sum moves the search
        // to the next pair.
        const int busy = SOUND_GetStreamInfo(pair) + SOUND_GetStreamInfo(pair + 1);
        if (busy == 1)
        {
            SOUND_StopStream(pair);
            SOUND_StopSound(pair);
            SOUND_StopStream(pair + 1);
            SOUND_StopSound(pair + 1);
        }
        if (busy <= 1)
            first = pair;
    }
    if (first < 0)
        return PS2_NO_VOICE;
    i->m_StreamSlot = i->m_StreamChannel = i->m_Voice = first;
    i->m_Voice2                                       = first + 1;
    SetEffect(first, effect);
    SetEffect(first + 1, effect);
    const int b       = item->m_pParms->BlockAlign();
    // The two channels are interleaved in blocks of b bytes, so the buffer size follows from the
    // block size and the channel count of 2.
    const int bytes   = SOUND_ReturnMIBBufferSize(b, 2);
    const u32 address = GetStereo_SPU_BufferAddress(first);
    // Zero means that no buffer was set up for this pair, so nothing is started.
    if (!address)
        return -1;
    SOUND_ResizeStreamBuffer(first, bytes);
    SOUND_SetStreamForMIBPlayback(first, b, 2);
    SOUND_PlayStream(i->m_Id, first, first, left, 1, pitch, loops > 0 ? 1 : 0, 0, 8);
    SOUND_SetStreamParent_Int(first, 0, b);
    // The first channel is the parent and plays the left side; the second is its child and gets
    // the right volume. The child's data start one block after the parent's, plus 104 bytes: with
    // b = 4096 that is 4200 bytes into the buffer.
    SOUND_SetStreamChild_Int(first + 1, first, first + 1, 1, 1, right, address + (u32)b + 104);
    i->m_StreamPlaying = 1;
    return 0;
}

int PS2_StopStream(AudioInstance* i)
{
    int result = 0;
    if (!i->m_Stereo)
    {
        // A stopped instance has slot 0, which is a valid channel, so it is the -1 in
        // m_StreamChannel that shows nothing is playing.
        if (i->m_StreamSlot >= 0 && i->m_StreamSlot < PS2_MAX_STREAMS && i->m_StreamChannel >= 0)
        {
            result = SOUND_StopSound(i->m_StreamSlot);
            SOUND_StopStream(i->m_StreamSlot);
        }
    }
    else if (i->m_StreamSlot == 0 || i->m_StreamSlot == 2 || i->m_StreamSlot == 4)
    {
        const int first = i->m_StreamSlot;
        // Slot 0 is also the value after a stop, so the pair is stopped only if this id is really
        // found on it.
        if (SOUND_FindStreamFile_ID(first, first + 1, i->m_Id) >= 0)
        {
            result = SOUND_StopSound(first);
            SOUND_StopSound(first + 1);
            SOUND_StopStream(first);
        }
    }
    else
    {
        // The slot does not name the start of a pair, so every stream channel is searched for the
        // id. The result is that of the first one stopped.
        bool once = false;
        for (int c = 0; c < PS2_MAX_STREAMS; ++c)
            if (SOUND_FindStreamFile_ID(c, c, i->m_Id) == c)
            {
                const int r = SOUND_StopSound(c);
                SOUND_StopStream(c);
                if (!once)
                    result = r;
                once = true;
            }
    }
    i->m_StreamChannel = i->m_Voice = i->m_Voice2 = -1;
    i->m_StreamPlaying                            = 0;
    i->m_StreamSlot                               = 0;
    return result;
}

bool PS2_IsStreamActive_OnChannel(AudioInstance*, int channel, int id)
{
    // Channels 4 and 5 carry streams only while the third stereo pair is enabled.
    if (channel < 0 || channel >= PS2_MAX_STREAMS || ((channel == 4 || channel == 5) && !s_ThirdStereo))
        return false;
    return SOUND_FindStreamFile_ID(channel, channel, id) == channel;
}

void PS2_UnloadStream_Delete_ID(ItemObject* item)
{
    // Once off the list, the file can be described again by PS2_SetUpStream_ForPlay.
    DeleteStreamFileID_FromLoadedList(item->m_Id);
    SOUND_FreeFileID(item->m_Id);
}

// ---- common --------------------------------------------------------------------------

int PS2_PauseSound(AudioInstance* i)
{
    if (!i || i->m_Voice < 0 || i->m_Voice > PS2_LAST_VOICE || !i->m_pItem || AudioIsListKind(i->m_pItem->m_Kind))
        return 0;
    // Clearing the lowest bit gives the start of the pair from either half: voice 3 gives 2, so
    // voices 2 and 3 pause together.
    if (IsStereoStream(i))
        SOUND_PauseSPUChannels(i->m_Voice & ~1, (i->m_Voice & ~1) + 1);
    else
    {
        SOUND_PauseSPUChannels(i->m_Voice, i->m_Voice);
        if (IsSurroundSample(i) && i->m_Voice2 != -1)
            SOUND_PauseSPUChannels(i->m_Voice2, i->m_Voice2);
    }
    return 0;
}

int PS2_ResumeSound(AudioInstance* i)
{
    if (!i || i->m_Voice < 0 || i->m_Voice > PS2_LAST_VOICE || !i->m_pItem || AudioIsListKind(i->m_pItem->m_Kind))
        return 0;
    // A stereo stream resumes as a pair. Voices 1 and 3 are second halves of pairs, so an instance
    // that is not stereo resumes nothing there.
    if (IsStereoStream(i))
        SOUND_ResumeSPUChannels(i->m_Voice & ~1, (i->m_Voice & ~1) + 1);
    else if ((i->m_Voice == 1 || i->m_Voice == 3) && !i->m_Stereo)
        return 0;
    else
    {
        SOUND_ResumeSPUChannels(i->m_Voice, i->m_Voice);
        if (IsSurroundSample(i) && i->m_Voice2 != -1)
            SOUND_ResumeSPUChannels(i->m_Voice2, i->m_Voice2);
    }
    return 0;
}

void PS2_SetChannelVolume(AudioInstance* i)
{
    int left = 0, right = 0, pitch = 0;
    PS2_GetSoundPlayValues(i, &left, &right, &pitch);
    if (IsSurroundSample(i))
    {
        if (i->m_Voice >= PS2_FIRST_SFX_VOICE && i->m_Voice <= PS2_LAST_VOICE)
            SOUND_SetChannelVolumeSmooth(i->m_Voice, left, right);
    }
    else if (IsStereoStream(i))
    {
        // Each half of the pair feeds one side only, so the other side's volume is 0.
        if (i->m_Voice >= 0 && i->m_Voice < PS2_MAX_STREAMS)
            SOUND_SetChannelVolumeSmooth(i->m_Voice, left, 0);
        if (i->m_Voice2 >= 0 && i->m_Voice2 < PS2_MAX_STREAMS)
            SOUND_SetChannelVolumeSmooth(i->m_Voice2, 0, right);
    }
    else if (i->m_Voice >= 0 && i->m_Voice <= PS2_LAST_VOICE)
        SOUND_SetChannelVolumeSmooth(i->m_Voice, left, right);
}

void PS2_BendChannelPitch(AudioInstance* i)
{
    int left = 0, right = 0, pitch = 0;
    PS2_GetSoundPlayValues(i, &left, &right, &pitch);
    if (IsSurroundSample(i))
    {
        for (int v : {i->m_Voice, i->m_Voice2})
            if (v >= PS2_FIRST_SFX_VOICE && v <= PS2_LAST_VOICE)
                SOUND_SetChannelPitch(v, pitch);
    }
    else if (IsStereoStream(i))
    {
        // Both halves need the same pitch or they would drift apart. An unused voice is -1 and
        // fails the range test.
        for (int v : {i->m_Voice, i->m_Voice2})
            if (v >= 0 && v < PS2_MAX_STREAMS)
                SOUND_SetChannelPitch(v, pitch);
    }
    else if (i->m_Voice >= 0 && i->m_Voice <= PS2_LAST_VOICE)
        SOUND_SetChannelPitch(i->m_Voice, pitch);
}

void PS2_StopAllSounds()
{
    for (int v = 0; v <= PS2_LAST_VOICE; ++v)
        SOUND_StopSound(v);
}

void PS2_ClearSound_System()
{
    // Voices are stopped before the memory they play from is freed.
    PS2_StopAllSounds();
    SOUND_FreeFileMemory();
    SOUND_FreeSpotFXMemory();
    SOUND_FreeAllSpotFXIDs();
    SOUND_MemFreeAll();
}

void PS2_PauseAll()
{
    PS2_PumpSoundHardware();
    if (Driver())
        Driver()->Set_All_Sounds_Pitches_ToCurrentScaleValue();
    // The second pump flushes the pitch changes just made, so they go out before everything is
    // paused.
    PS2_PumpSoundHardware();
    SOUND_Pause();
}

void PS2_ResumeAll() { SOUND_Resume(); }
void PS2_PumpSoundHardware() { MULTISTREAM_Audio_Update(); }

void PS2_Refresh_Audio()
{
    MULTISTREAM_Audio_Update();
    SOUND_FlushIOPCommand(1);
}

void PS2_Restore_Sound_After_Video() { MULTISTREAM_Restore_After_Video(); }
int  PS2_GetMaxStreams() { return PS2_MAX_STREAMS; }

void PS2_Set_Stereo_Stream_Size(int bytes) { s_StereoStreamSize = bytes; }
int  PS2_Get_Stereo_Stream_Size() { return s_StereoStreamSize; }
void PS2_Set_Mono_Stream_Size(int bytes) { s_MonoStreamSize = bytes; }
int  PS2_Get_Mono_Stream_Size() { return s_MonoStreamSize; }
// Set this before PS2_InitializeSound, because init_adpcm reads it to decide whether channel 4
// gets a buffer. Switched on later, the third pair has address 0, and PS2_PlayStream returns -1
// when it picks that pair.
void PS2_SetUseThirdPS2StereoStream_Flag(int on) { s_ThirdStereo = on ? 1 : 0; }
int  PS2_GetUseThirdPS2StereoStream_Flag() { return s_ThirdStereo; }
// Setting 0 lets PS2_InitializeSound run init_adpcm again.
void SetMultistreamInitStatus(int on) { s_MultistreamInitialized = on; }
int  GetMultistreamInitStatus() { return s_MultistreamInitialized; }
