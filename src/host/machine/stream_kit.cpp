#include "host/machine/cdvd_disc.h"
#include "host/machine/spu.h"
#include "host/sound.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Transfer
{
    s32   channel;
    s32   fileId;
    s32   offset;
    s32   bytes;
    void* dest;
    int   delay;
    int   shortBy; // 1 while an injected short ending is due
};

struct Kit
{
    HostSoundStats               stats;
    host::map<int, host::string> files; // identifier -> path
    SOUND_FileInfo               pendingInfo  = {-1, 0, 0, 0};
    SOUND_FileInfo               info         = {-1, 0, 0, 0};
    void*                        writeAddress = nullptr;
    s32                          nextOffset   = 0;
    s32                          nextBytes    = 0;
    host::deque<Transfer>        queued; // waiting for a flush
    host::deque<Transfer>        sent;   // with the I/O processor
    SOUND_FastLoadCallbackFn     callback       = nullptr;
    SOUND_FastLoadInfo           current        = {0, 0};
    int                          flushErrors    = 0;
    int                          shortTransfers = 0;
    int                          delay          = 0;
    int                          initResult     = 0;
    int                          modeResult     = 0;
};

Kit s_Kit;

constexpr int kFirstOpenedFileId = 0x10000000;

void DropChannel(host::deque<Transfer>& list, int channel)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Transfer& t) { return t.channel == channel; }),
               list.end());
}

void Land(const Transfer& t)
{
    const u32 bytes = ((u32)std::max(t.bytes, 0) + 15u) & ~15u;
    if (!t.dest || !bytes)
        return;
    auto                 it = s_Kit.files.find(t.fileId);
    const HostDiscEntry* e  = it == s_Kit.files.end() ? nullptr : HostDisc_Find(it->second.c_str());
    if (e && t.offset >= 0)
        HostDisc_ReadFile(*e, (u32)t.offset, t.dest, bytes);
    else
        std::memset(t.dest, 0, bytes);
}
} // namespace

int  SOUND_InitIOP(void) { return 0; }
void SOUND_InitSPU(void) {}
void SOUND_InitCD(int media) { s_Kit.stats.media = media; }
void SOUND_InitStreamData(int, int, int) {}
void SOUND_AllocateStreamBuffer(int channel, int, int) { s_Kit.stats.streamBuffers.push_back(channel); }
void SOUND_SetMaxStreamLimit(int channels) { s_Kit.stats.maxStreams = channels; }

int SOUND_FlushIOPCommand(int)
{
    ++s_Kit.stats.flushes;
    HostSpu_RunCommands();
    if (s_Kit.flushErrors > 0)
    {
        --s_Kit.flushErrors;
        return -1;
    }
    s_Kit.info = s_Kit.pendingInfo;
    for (Transfer& t : s_Kit.queued)
    {
        DropChannel(s_Kit.sent, t.channel); // a channel carries one transfer
        s_Kit.sent.push_back(t);
    }
    s_Kit.queued.clear();
    return 0;
}

void SOUND_HandleCDErrors(void) { ++s_Kit.stats.cdErrorCalls; }

int  SOUND_InitFastLoad(int, void*, int) { return s_Kit.initResult; }
int  SOUND_SetFastLoadMode(int) { return s_Kit.modeResult; }
void SOUND_SetFastLoadCallback(SOUND_FastLoadCallbackFn callback) { s_Kit.callback = callback; }

void SOUND_CopyFastLoadInfo(SOUND_FastLoadInfo* info)
{
    if (info)
        *info = s_Kit.current;
}

int SOUND_CreateFileInfo(int, const char* path, int)
{
    // The sound driver names files itself, by a sample's or stream's own id
    // (kit command 109), and frees that id once loaded: the identifiers handed
    // out here start above any such id, so freeing one never releases a file
    // that another layer still reads through.
    int id = kFirstOpenedFileId;
    while (s_Kit.files.count(id))
        ++id;
    s_Kit.files[id]        = path ? path : "";
    const HostDiscEntry* e = HostDisc_Find(path);
    s_Kit.pendingInfo      = {id, e ? (s32)e->size : 0, e ? (s32)e->lsn : 0, 0};
    return id;
}

void SOUND_ReturnFileInfo(SOUND_FileInfo* info)
{
    if (info)
        *info = s_Kit.info;
}

void SOUND_FreeFileID(int fileId) { s_Kit.files.erase(fileId); }

void SOUND_SetEEWriteAddress(void* address) { s_Kit.writeAddress = address; }

void SOUND_SetFileOffsetAndPlaySize(int fileId, int offset, int bytes)
{
    HostSpu_SetNextRead(fileId, offset, bytes);
    s_Kit.nextOffset = offset;
    s_Kit.nextBytes  = bytes;
}

int SOUND_PlayStream(int fileId, int channel, int again, int left, int right, int pitch, int destination, int, int)
{
    // A stream channel named twice, below the transfer destinations, plays a
    // sound stream.
    if (destination < SOUND_DEST_IOP && channel >= 0 && channel < SOUND_STREAMS && again == channel)
        return HostSpu_StartStream(fileId, channel, left, right, pitch, destination);
    if (destination == SOUND_DEST_SPU)
    {
        HostSpu_QueueLoad(fileId, channel, s_Kit.nextOffset, s_Kit.nextBytes);
        return 0;
    }
    Transfer t{channel, fileId, s_Kit.nextOffset, s_Kit.nextBytes, s_Kit.writeAddress, s_Kit.delay, 0};
    if (s_Kit.shortTransfers > 0)
    {
        --s_Kit.shortTransfers;
        t.shortBy = 1;
    }
    DropChannel(s_Kit.queued, channel);
    s_Kit.queued.push_back(t);
    s_Kit.stats.transfers.push_back({channel, fileId, t.offset, t.bytes});
    return 0;
}

void SOUND_StopStream(int channel)
{
    ++s_Kit.stats.stops;
    DropChannel(s_Kit.queued, channel);
    DropChannel(s_Kit.sent, channel);
}

void HOST_SoundYield()
{
    // Only what was with the I/O processor on entry ends now. A callback may
    // yield again (a read made from inside it waits here): that inner yield
    // serves only the transfers started since.
    host::deque<Transfer> now;
    now.swap(s_Kit.sent);
    while (!now.empty())
    {
        Transfer t = now.front();
        now.pop_front();
        if (t.delay > 0)
        {
            --t.delay;
            s_Kit.sent.push_back(t);
            continue;
        }
        Land(t);
        s_Kit.current = {t.channel, t.bytes - t.shortBy};
        int answer    = s_Kit.callback ? s_Kit.callback() : SOUND_FASTLOAD_TAKEN;
        s_Kit.stats.answers.push_back(answer);
        if ((answer & 0xF) == SOUND_FASTLOAD_IGNORED)
        {
            // The stream goes on: the same data come round again.
            t.shortBy = 0;
            if (std::none_of(s_Kit.sent.begin(), s_Kit.sent.end(),
                             [&](const Transfer& o) { return o.channel == t.channel; }))
                s_Kit.sent.push_back(t);
        }
    }
}

const HostSoundStats& HOST_SoundStats() { return s_Kit.stats; }

void HOST_SoundReset() { s_Kit = Kit(); }

void HOST_SoundInjectFlushErrors(int count) { s_Kit.flushErrors = count; }

void HOST_SoundInjectShortTransfers(int count) { s_Kit.shortTransfers = count; }

void HOST_SoundSetTransferDelay(int yields) { s_Kit.delay = yields < 0 ? 0 : yields; }

void HOST_SoundSetFastLoadResults(int init, int mode)
{
    s_Kit.initResult = init;
    s_Kit.modeResult = mode;
}

int HOST_SoundOpenFileIds() { return (int)s_Kit.files.size(); }
