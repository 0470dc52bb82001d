// Streaming-sound kit. Its I/O-processor side reads the disc for sound
// streams and for files alike; this header holds the start-up calls and the
// fast-load file service (file identifiers, transfers of file data into main
// memory on stream channels, the fast-load callback).
//
// On the host the kit's fast-load thread does not run by itself: it runs
// inside HOST_SoundYield, which the engine calls where that thread would get
// the processor (the streaming file layer's service pass and its waits). So
// every transfer ends, and every fast-load callback runs, on the main thread
// at a point the engine chose.
#pragma once

#include "host/allocator.h"
#include "host/types.h"

// Start-up, in the order the engine calls them.
int  SOUND_InitIOP(void);
void SOUND_InitSPU(void);
void SOUND_InitCD(int media); // 2 for a DVD, 1 for a CD
void SOUND_InitStreamData(int flags, int streams, int bufferSectors);
void SOUND_MemAllocInit(int start, int bytes);
void SOUND_AllocateStreamBuffer(int channel, int buffers, int bytes);
void SOUND_SetMaxStreamLimit(int channels);

// Sends the queued commands to the I/O processor; negative when the disc
// reported an error, which SOUND_HandleCDErrors then deals with.
int  SOUND_FlushIOPCommand(int wait);
void SOUND_HandleCDErrors(void);

// The fast-load service.
enum
{
    SOUND_FASTLOAD_TAKEN   = 2, // the callback has taken the transfer
    SOUND_FASTLOAD_IGNORED = 4, // not this callback's transfer: it stays pending
};
typedef int (*SOUND_FastLoadCallbackFn)(void);

struct SOUND_FastLoadInfo
{
    s32 channel;
    s32 bytes;
};

struct SOUND_FileInfo
{
    s32 fileId;
    s32 size; // bytes; 0 when the file does not exist
    s32 sector;
    s32 reserved;
};

// Negative results are failures.
int  SOUND_InitFastLoad(int priority, void* stack, int stackBytes);
int  SOUND_SetFastLoadMode(int on);
void SOUND_SetFastLoadCallback(SOUND_FastLoadCallbackFn callback);
// Inside the callback: the channel and byte count of the transfer that ended.
void SOUND_CopyFastLoadInfo(SOUND_FastLoadInfo* info);

// A file identifier for PATH ("cdrom0:\..."); its record (SOUND_ReturnFileInfo)
// is filled by the next SOUND_FlushIOPCommand. Identifiers start at
// 0x10000000, clear of the sound ids the sound driver names files by.
int  SOUND_CreateFileInfo(int sector, const char* path, int flags);
void SOUND_ReturnFileInfo(SOUND_FileInfo* info);
void SOUND_FreeFileID(int fileId);

// A transfer: where it lands (16-byte aligned), which bytes of the file, then
// the stream that carries it. Data arrive in whole 16-byte units, so a
// transfer of N bytes writes N rounded up to 16 (bytes past the file's end
// read as 0); the callback is told N.
void SOUND_SetEEWriteAddress(void* address);
void SOUND_SetFileOffsetAndPlaySize(int fileId, int offset, int bytes);
// A DESTINATION of 125 to 127 makes a transfer (127 into sound memory at the
// SPU write address). A stream channel 0..7 given twice (A2 == CHANNEL) with
// a DESTINATION below 125 plays the file as a sound stream with LEFT, RIGHT
// and PITCH, looping when DESTINATION is 1; anything else is a transfer into
// main memory.
int  SOUND_PlayStream(int fileId, int channel, int a2, int left, int right, int pitch, int destination, int a7, int a8);
void SOUND_StopStream(int channel);

// The point where the kit's fast-load thread runs: transfers sent to the I/O
// processor end here, each with its callback.
void HOST_SoundYield();

// Test and inspection side.
struct HostSoundTransfer
{
    s32 channel;
    s32 fileId;
    s32 offset;
    s32 bytes;
};
struct HostSoundStats
{
    host::vector<HostSoundTransfer> transfers; // streams started
    host::vector<int>               answers;   // fast-load callback results
    int                             flushes      = 0;
    int                             cdErrorCalls = 0;
    int                             stops        = 0;
    int                             media        = 0;
    int                             maxStreams   = 0;
    host::vector<int>               streamBuffers; // channels given a buffer
};
const HostSoundStats& HOST_SoundStats();
// Forgets everything: statistics, faults, file identifiers, transfers.
void HOST_SoundReset();
// The next COUNT flushes report a disc error.
void HOST_SoundInjectFlushErrors(int count);
// The next COUNT transfers first end with a byte count one short of the
// request (which a careful callback ignores), then again as asked.
void HOST_SoundInjectShortTransfers(int count);
// Yields before each transfer ends (0: it ends at the next yield).
void HOST_SoundSetTransferDelay(int yields);
// Results of SOUND_InitFastLoad and SOUND_SetFastLoadMode.
void HOST_SoundSetFastLoadResults(int init, int mode);
// File identifiers in use.
int HOST_SoundOpenFileIds();

// ---------------------------------------------------------------------------
// The sound processor as the audio back end uses it (host/machine/spu.cpp):
// 2 MiB of sound memory with the kit's allocator, 48 voices that decode the
// console's 4-bit ADPCM, stream channels 0 to 7 fed from disc files, and a
// software mixer at 48 kHz. The effect calls are recorded, no reverb is mixed.

enum
{
    SOUND_MEMORY_BYTES     = 2 * 1024 * 1024,
    SOUND_VOICES           = 48,
    SOUND_STREAMS          = 8,
    SOUND_MIX_RATE         = 48000,
    SOUND_PITCH_UNITY      = 4096, // plays a source at 48 kHz
    SOUND_PITCH_MAX        = 16383,
    SOUND_VOLUME_UNITY     = 16383, // per side; negative inverts the phase
    SOUND_RAMP_SAMPLES     = 64,    // a smooth volume change takes this many output samples
    SOUND_DEST_IOP         = 125,
    SOUND_DEST_EE          = 126,
    SOUND_DEST_SPU         = 127,
    SOUND_CMD_FILE_INFO    = 109, // file id, header, 0, handle, size, 1, name
    SOUND_CMD_FILE_OPEN    = 111, // name
    SOUND_IOP_REQUEST_LOAD = 1,
};

// Sound memory: an address, or -1 (no room) or -2 (allocator not started).
int  SOUND_MemAllocate(int bytes);
void SOUND_MemFree(int address);
void SOUND_MemFreeAll(void);
int  SOUND_MemAllocClose(void);
void SOUND_SetSPUWriteAddress(u32 address);
void SOUND_SetIOPWriteAddress(u32 address);
// Ends the transfer on CHANNEL; 0, or -1 when its file was not described.
int SOUND_WaitForFileToLoad(int channel, int);

// Samples: an id names the sound-memory address its data start at.
void SOUND_PatchSFX(int id, u32 address);
void SOUND_FreeSpotFXID(int id);
void SOUND_FreeAllSpotFXIDs(void);
void SOUND_FreeFileMemory(void);
void SOUND_FreeSpotFXMemory(void);
void SOUND_ClosePCMPlayback(void);

// Voices. A voice number, or -1 when none is free.
int SOUND_FindFreeSPUChannel(int first, int last);
int SOUND_PlaySFX(int id, int voice, int left, int right, int pitch, int, int);
// COUNT: 0 loops endlessly, n plays n times.
int SOUND_PlaySFXLoop(int id, int voice, int left, int right, int pitch, int, int, int count);
int SOUND_StopSound(int voice);
// The first voice of FIRST..LAST that plays sample ID, or -1.
int  SOUND_FindSFX_ID(int first, int last, int id);
void SOUND_SetChannelVolumeSmooth(int voice, int left, int right);
void SOUND_SetChannelPitch(int voice, int pitch);
void SOUND_Pause(void);
void SOUND_Resume(void);
void SOUND_PauseSPUChannels(int first, int second);
void SOUND_ResumeSPUChannels(int first, int second);
void SOUND_SetSPUChannelRelease(int voice, int release);

// Streams: channels 0..7 play the data of a described file. Info: 0 idle,
// 1 busy.
int  SOUND_GetStreamInfo(int channel);
int  SOUND_FindStreamFile_ID(int first, int last, int id);
int  SOUND_ReturnMIBBufferSize(int blockAlign, int channels);
void SOUND_ResizeStreamBuffer(int channel, int bytes);
void SOUND_SetStreamForMIBPlayback(int channel, int blockAlign, int channels);
void SOUND_SetStreamParent_Int(int channel, int, int blockAlign);
void SOUND_SetStreamChild_Int(int channel, int parent, int, int, int, int right, u32 address);
void SOUND_CloseStreamBuffer(int channel);
int  SOUND_LastStream(void);

// The kit's command queue; commands run at the next flush.
void SOUND_StartCommand(int code);
void SOUND_AddLongData(int value);
void SOUND_AddString(const char* text);
void SOUND_EndCommand(void);
// The handle the last file-open command reported (negative: not found).
int  SOUND_OpenFileResult(void);
void SOUND_GetStatus(int request, int);

// Effects: recorded only.
int  SOUND_MemAllocateEffectBuffer(int type);
void SOUND_SetEffectBufferAddress(u32 first, u32 second);
void SOUND_EnableEffects(int core, int type, int, int, int, int);
void SOUND_SetEffectMasterVolume(int core, int left, int right);
void SOUND_AllChannelEffectsOn(int core);
void SOUND_SetChannelEffectOn(int voice);
void SOUND_SetChannelEffectOff(int voice);

// Host side. Decodes one 16-byte ADPCM block into 28 samples, carrying the
// filter history; returns the flags byte.
int HOST_SpuDecodeBlock(const u8* block, s32 history[2], s16 out[28]);
// Mixes COUNT stereo frames (interleaved left, right) and advances the voices.
void HOST_SpuMix(s16* out, int count);
// The frame flip: mixes 1/60 s (800 frames) and streams it to the WAV file.
void HOST_SpuFrame(void);
// Where each frame's mix also goes as it is made (the sound device of a
// windowed run); null for nowhere.
void HOST_SpuSetLiveSink(void (*sink)(const s16* frames, int count));
// The run's mix as a 16-bit stereo 48 kHz WAV file: Start names it (made at
// the next mixed frame), Finish writes the sizes into its header and closes
// it (false when a write failed). The data stop, with one message, at the
// format's 4 GiB limit or at a smaller one set for tests (0: the format's).
void HOST_SpuStartWav(const char* path);
bool HOST_SpuFinishWav(void);
void HOST_SpuSetWavLimit(u64 bytes);

struct HostVoiceState
{
    bool on, paused, looping;
    s32  id, left, right, pitch, effect;
    u32  address; // where its data started in sound memory (samples)
};
HostVoiceState HOST_SpuVoice(int voice); // voices 0..47; stream channels are voices 0..7
u8*            HOST_SpuMemory(void);     // SOUND_MEMORY_BYTES
struct HostSpuEffects
{
    int buffers = 0, enables = 0, masterLeft = 0, masterRight = 0, allOn = 0;
};
const HostSpuEffects& HOST_SpuEffects(void);
// Finishes the WAV file and forgets voices, memory and streams.
void HOST_SpuReset(void);
