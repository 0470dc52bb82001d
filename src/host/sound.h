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

#include "base/x_types.h"
#include "host/allocator.h"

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
// is filled by the next SOUND_FlushIOPCommand.
int  SOUND_CreateFileInfo(int sector, const char* path, int flags);
void SOUND_ReturnFileInfo(SOUND_FileInfo* info);
void SOUND_FreeFileID(int fileId);

// A transfer: where it lands (16-byte aligned), which bytes of the file, then
// the stream that carries it. Data arrive in whole 16-byte units, so a
// transfer of N bytes writes N rounded up to 16 (bytes past the file's end
// read as 0); the callback is told N.
void SOUND_SetEEWriteAddress(void* address);
void SOUND_SetFileOffsetAndPlaySize(int fileId, int offset, int bytes);
int  SOUND_PlayStream(int fileId, int channel, int a2, int a3, int a4, int a5, int volume, int a7, int a8);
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
