/*
 * Replaces the base library's file handlers with ones that read the disc through the sound kit's
 * streaming channels. Opening for writing goes to the handlers that were installed before, and
 * such files are forwarded there for their whole life. A disc read runs through ReadProcess, a
 * small state machine that starts one transfer at a time and is resumed when FastLoadCallback
 * reports that the data has arrived. Synchronous reads drive it in a blocking loop on the first
 * channel, while queued loads and reads use the second and advance only when AllowMSUpdate or a
 * new request calls CheckAsyncLoad. The constructor must save the old handlers before setting its
 * own, because the destructor puts them back.
 */
#include "engine/io/x_MultiStream.h"

#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/io/PS2_NewDVD.h"
#include "host/arena.h"
#include "host/cdvd.h"
#include "host/iop.h"
#include "host/kernel.h"
#include "host/memory.h"
#include "host/sound.h"

#include <cstring>
#include <deque>
#include <new>

CMultistreamInterface* IMultistreamInterface = nullptr;

namespace
{
const int kStackSize        = 4096;
const int kReadAheadBytes   = 65536;
const int kFirstChannel     = 8; // channel 8: synchronous reads; 9: asynchronous work
// Serves twice: as the longest slice BlockingDuringStreamLoad waits before it handles disc errors,
// and as the gap AllowMSUpdate keeps between two service passes.
const u64 kServiceTicks     = 50000;
// Set in the identifiers made up for files of the previous layer, which keeps them apart from the
// kit's own identifiers as long as those are not negative.
const u32 kPreviousLayerBit = 0x80000000u;

// The WAIT states mean that a transfer is under way and ReadProcess must not be called until it is
// in. The caller then turns WAIT_READAHEAD into READAHEAD_DONE, or WAIT_SECTION into SECTION_DONE,
// and calls again. NEXT_SECTION needs no wait and is passed straight back in.
enum eMSLoadState
{
    MS_START          = 0,
    MS_READAHEAD_DONE = 1,
    MS_SECTION_DONE   = 2,
    MS_FINISHED       = 3,
    MS_WAIT_READAHEAD = 4,
    MS_WAIT_SECTION   = 5,
    MS_NEXT_SECTION   = 6,
};

// The parts of a read split around the 16-byte alignment of its destination. Only the middle is
// transferred directly into the caller's memory; head and tail are shorter than 16 bytes and go
// through a bounce buffer.
enum
{
    SECTION_HEAD   = 0,
    SECTION_MIDDLE = 1,
    SECTION_TAIL   = 2,
};

struct _MS_FILE
{
    s32           size;
    // The size rounded up to 16, which bounds a read-ahead transfer. Clipping and end-of-file
    // tests use the exact size instead.
    s32           roundedSize;
    s32           position;
    char          path[260];
    s32           fileId;
    s32           previousLayer;
    unsigned int* previousHandle; // the previous layer's own handle, whole
    _MS_FILE*     next;
};

// The state of the one transfer a channel can have under way. Entry 0 belongs to Read and entry 1
// to the asynchronous queue, so the two never share a section split or a read-ahead block.
struct CMSStreamInfo
{
    // FastLoadCallback accepts a completion only when its byte count equals this, so it has to be
    // set before the transfer is started.
    s32          m_TransferSize = 0;
    // Cleared before a stream is played and set by FastLoadCallback. It is volatile because the
    // loop in BlockingDuringStreamLoad must fetch it anew on each turn.
    volatile s32 m_Done         = 0;
    // Used for the asynchronous channel: 0 is idle, 1 means a transfer is under way, and 2 means a
    // read's data has arrived and waits for CheckAsyncLoad to carry on.
    s32          m_AsyncState   = 0;
    s32          m_Head = 0, m_Middle = 0, m_Tail = 0;
    s32          m_Section         = 0;
    eMSLoadState m_LoadState       = MS_START;
    u8*          m_TransferAddress = nullptr;
    u8*          m_Destination     = nullptr;
    s32          m_Count           = 0;
    // The position the channel reads from: the file's own for synchronous
    // reads, a private one for asynchronous reads, which must not move it.
    s32*          m_Position          = nullptr;
    s32           m_AsyncPosition     = 0;
    // The allocation as new returned it, kept for delete[]. m_ReadAhead points to the first
    // 16-byte boundary inside it and must not be freed itself.
    u8*           m_ReadAheadBlock    = nullptr;
    u8*           m_ReadAhead         = nullptr;
    s32           m_ReadAheadCapacity = kReadAheadBytes;
    s32           m_ReadAheadStart    = 0;
    s32           m_ReadAheadSize     = 0;
    // The handle whose data fills the block, or null for none. Close clears it, since handles can
    // come round again for another file.
    unsigned int* m_ReadAheadOwner    = nullptr;

    // The owner is compared first because the same offsets exist in other files too. The sums are
    // made in 64 bits so that a position near the top of the range cannot overflow.
    bool IsLoaded(unsigned int* handle, s32 position, s32 count) const
    {
        return m_ReadAheadOwner == handle && position >= m_ReadAheadStart &&
               (s64)position + count < (s64)m_ReadAheadStart + m_ReadAheadSize;
    }
    // Splits a read so that the middle starts on a 16-byte boundary and is a multiple of 16 long.
    // For a destination ending in hex 4 and 100 bytes, the head is 12, 88 remain, the tail is 88 %
    // 16 = 8 and the middle is 80. With an aligned destination the head is 0 and the middle comes
    // first.
    void CalculateSections(u8* destination, s32 count)
    {
        // Fewer than 16 bytes have no aligned middle worth splitting off, so they are treated as
        // one tail whatever the destination's alignment.
        if (count < 16)
        {
            m_Head = m_Middle = 0;
            m_Tail            = count;
            m_Section         = SECTION_TAIL;
            return;
        }
        const s32 misalign = (s32)((uintptr_t)destination & 15);
        if (misalign)
        {
            m_Head    = 16 - misalign;
            m_Section = SECTION_HEAD;
            count -= m_Head;
        }
        else
        {
            m_Head    = 0;
            m_Section = SECTION_MIDDLE;
        }
        if (count < 16)
        {
            m_Middle = 0;
            m_Tail   = count;
        }
        else
        {
            m_Tail   = count % 16;
            m_Middle = count - m_Tail;
        }
    }
    s32 SectionSize() const
    {
        return m_Section == SECTION_HEAD ? m_Head : m_Section == SECTION_MIDDLE ? m_Middle : m_Tail;
    }
};

// One queued request of either kind. A load has m_ReadId 0, is opened by name and owns its
// destination buffer; a read has a positive identifier, uses an already open handle and writes
// into the caller's buffer.
struct CMSAsyncLoadQ
{
    x_std::string   m_Name;
    x_AsyncCallback m_Callback;
    u8*             m_Destination;
    void*           m_User;
    s32             m_Offset;
    s32             m_Length;
    s32             m_AllocSize;
    s32             m_ReadId;
    unsigned int*   m_Handle;

    // Failure is reported as a null buffer with length 0. A successful read of no bytes also has
    // length 0, but passes on the destination it was given.
    void DoCallback(bool ok) const
    {
        if (!m_Callback)
            return;
        if (ok)
            m_Callback(m_Destination, (unsigned int)m_Length, m_User);
        else
            m_Callback(nullptr, 0, m_User);
    }
};

u8*                       m_pStack    = nullptr;
_MS_FILE*                 m_OpenFiles = nullptr;
CMSStreamInfo             m_status[2];
std::deque<CMSAsyncLoadQ> m_AsyncLoads;
// Starts at 1 because 0 marks a load in the queue.
s32                       m_nextReadID            = 1;
u32                       m_nextPreviousLayerFile = 0;
u64                       m_lastUpdate            = 0;
bool                      m_Installed             = false;
// Bounce buffer for heads and tails, 256 bytes for each channel, so that a blocking read and an
// asynchronous one can both have a section under way.
alignas(16) u8 _asynctmpbuff[512];

// The handlers found at installation. Several of them serve the files opened for writing, and the
// whole set is put back by the destructor.
x_fn_Open          m_OpenFnPtr;
x_fn_Close         m_CloseFnPtr;
x_fn_Read          m_ReadFnPtr;
x_fn_Write         m_WriteFnPtr;
x_fn_Flush         m_FlushFnPtr;
x_fn_Seek          m_SeekFnPtr;
x_fn_Tell          m_TellFnPtr;
x_fn_FnEOF         m_EOFFnPtr;
x_fn_FileLength    m_FileLengthFnPtr;
x_fn_AsyncLoad     m_AsyncLoadFnPtr;
x_fn_AsyncRead     m_AsyncReadFnPtr;
x_fn_AsyncReadDone m_AsyncReadDoneFnPtr;
x_fn_ReadsQueued   m_ReadsQueuedFnPtr;
x_fn_Synchronize   m_SynchronizeFnPtr;
x_fn_ResolveFile   m_ResolveFileFnPtr;
x_fn_FileExists    m_FileExistsFnPtr;

s32 Round16(s32 n) { return n <= 0 ? 0 : (s32)(((u32)n + 15u) & ~15u); }

// The key is the identifier plus one, so identifier 0 gets key 1 and not 0. FindStreamFile and
// Close subtract the one again.
unsigned int* HandleOf(s32 fileId) { return (unsigned int*)HOST_KeyHandle((u32)fileId + 1u); }

_MS_FILE* FindStreamFile(unsigned int* handle)
{
    const s32 id = (s32)(HOST_HandleKey(handle) - 1u);
    for (_MS_FILE* f = m_OpenFiles; f; f = f->next)
        if (f->fileId == id)
            return f;
    return nullptr;
}

// Sends the queued commands; a disc error goes to the kit until it clears.
void Flush()
{
    while (SOUND_FlushIOPCommand(0) < 0)
        SOUND_HandleCDErrors();
}

// Sets up and sends a single transfer of the given bytes from the file offset to the landing
// address. Size and done flag are written before the commands go out, because FastLoadCallback
// compares the one and sets the other. The cache is synchronised over the rounded range first,
// since the kit is given the uncached address of the same memory.
void StartTransfer(s32 fileId, int channelIndex, u8* landing, s32 offset, s32 bytes)
{
    CMSStreamInfo& s = m_status[channelIndex];
    SOUND_SetEEWriteAddress(HOST_Uncached(landing));
    SOUND_SetFileOffsetAndPlaySize(fileId, offset, bytes);
    s.m_TransferSize = bytes;
    s.m_Done         = 0;
    SOUND_PlayStream(fileId, channelIndex + kFirstChannel, 0, 0, 0, 0, 126, 0, 0);
    SyncDCache(landing, landing + Round16(bytes));
    Flush();
}

// Looks NAME up with the kit: its identifier and size (0: not found).
s32 LookUp(const char* name, char* path, size_t pathBytes, s32& size)
{
    x_std::string disc = CMultistreamInterface::ProcessFilename(name);
    size               = 0;
    int n              = std::snprintf(path, pathBytes, "%s%s", "cdrom0:\\", disc.c_str());
    if (n < 0 || (size_t)n >= pathBytes)
        return -1; // too long to be a disc name
    s32 id = SOUND_CreateFileInfo(-1, path, 0);
    SOUND_FlushIOPCommand(0);
    SOUND_FileInfo info;
    SOUND_ReturnFileInfo(&info);
    size = info.size;
    if (size <= 0)
    {
        // Not on the disc: the identifier is not kept.
        SOUND_FreeFileID(id);
        size = 0;
    }
    return id;
}

// Does one step of a read on channel entry ci and returns the next state. The caller must have
// filled in destination, count and position. Position advances through a pointer, so the same code
// moves a file's own position for Read and a private one for asynchronous reads.
int ReadProcess(int state, unsigned int* handle, _MS_FILE* file, int ci)
{
    CMSStreamInfo& s        = m_status[ci];
    s32&           position = *s.m_Position;
    const int      channel  = ci + kFirstChannel;
    switch (state)
    {
    case MS_START:
        if (s.IsLoaded(handle, position, s.m_Count))
        {
            std::memcpy(s.m_Destination, s.m_ReadAhead + (position - s.m_ReadAheadStart), (size_t)s.m_Count);
            position += s.m_Count;
            return MS_FINISHED;
        }
        s.CalculateSections(s.m_Destination, s.m_Count);
        // Reads that are aligned and a multiple of 16 long skip this and go straight to their
        // destination. The margin of 32 leaves room for rounding: up to 15 bytes are added in
        // front and up to 15 behind, so the block cannot overflow.
        if ((s.m_Head || s.m_Tail) && s.m_Count < s.m_ReadAheadCapacity - 32)
        {
            // Small unaligned reads: the rest of the file (or what fits) in one go.
            const s32 start    = position & ~15;
            // For position 100, count 50 and a rounded size of 1008, start is 96 and the remaining
            // 912 bytes are taken, so later small reads need no disc access. With a rounded size
            // of 200000 the rest does not fit, and only Round16(150) - 96 = 64 bytes are taken.
            const s32 take     = file->roundedSize - start < s.m_ReadAheadCapacity ? file->roundedSize - start
                                                                                   : Round16(position + s.m_Count) - start;
            s.m_ReadAheadStart = start;
            s.m_ReadAheadSize  = take;
            s.m_ReadAheadOwner = handle;
            Flush();
            StartTransfer(file->fileId, ci, s.m_ReadAhead, start, take);
            return MS_WAIT_READAHEAD;
        }
        [[fallthrough]];
    case MS_NEXT_SECTION:
    {
        const s32 n = s.SectionSize();
        Flush();
        u8* landing         = s.m_Section == SECTION_MIDDLE ? s.m_Destination : _asynctmpbuff + ci * 256;
        s.m_TransferAddress = landing;
        // Heads and tails ask for a full 16 bytes although fewer are wanted; the surplus stays in
        // the bounce buffer and only n bytes are copied out.
        const s32 ask       = s.m_Section == SECTION_MIDDLE ? n : 16;
        const s32 from      = position;
        // The position moves on before the data arrives, so in MS_SECTION_DONE it already marks
        // the end of the section.
        position += n;
        StartTransfer(file->fileId, ci, landing, from, ask);
        return MS_WAIT_SECTION;
    }
    case MS_READAHEAD_DONE:
        SOUND_StopStream(channel);
        std::memcpy(s.m_Destination, s.m_ReadAhead + (position - s.m_ReadAheadStart), (size_t)s.m_Count);
        position += s.m_Count;
        return MS_FINISHED;
    case MS_SECTION_DONE:
    {
        SOUND_StopStream(channel);
        const s32 n = s.SectionSize();
        if (s.m_Section == SECTION_MIDDLE)
        {
            // Clears whatever part of the section lies past the end of the file. With n = 64, a
            // position of 1010 after the section and a size of 1000, the last 10 bytes are set to
            // 0.
            if (position > file->size)
            {
                const s32 over = position - file->size < n ? position - file->size : n;
                std::memset(s.m_Destination + n - over, 0, (size_t)over);
            }
            if (s.m_Tail)
            {
                s.m_Destination += n;
                s.m_Section = SECTION_TAIL;
                return MS_NEXT_SECTION;
            }
            return MS_FINISHED;
        }
        std::memcpy(s.m_Destination, s.m_TransferAddress, (size_t)n);
        if (s.m_Section == SECTION_TAIL)
            return MS_FINISHED;
        s.m_Destination += n;
        // Without a middle there is still a tail: the split happens only from 16 bytes up and a
        // head takes at most 15, so at least one byte remains.
        s.m_Section = s.m_Middle ? SECTION_MIDDLE : SECTION_TAIL;
        return MS_NEXT_SECTION;
    }
    default:
        return MS_FINISHED;
    }
}

void AllowMSUpdate();

// Waits until the transfer on entry 0 is done, and has no other way out. It keeps servicing the
// asynchronous queue meanwhile, so callbacks of queued requests can run inside a blocking Read.
void BlockingDuringStreamLoad()
{
    FlushCache(0);
    for (;;)
    {
        // The kit gets the processor in slices; a slice ends early once the
        // transfer is in, since waiting on would only cost time.
        const u64 start = x_GetTimerTicks();
        do
        {
            FlushCache(0);
            AllowMSUpdate();
        } while (!m_status[0].m_Done && x_GetTimerTicks() - start < kServiceTicks);
        SOUND_HandleCDErrors();
        SOUND_FlushIOPCommand(0);
        if (m_status[0].m_Done)
            break;
    }
    FlushCache(0);
}

enum UpdateResult
{
    UPDATE_PENDING,
    UPDATE_FINISHED,
    UPDATE_FILE_GONE,
};

// Call this only for a request at MS_START or one whose transfer has arrived, because a waiting
// state is taken as complete. It then runs on until the read is finished or another transfer has
// been started.
UpdateResult UpdateAsyncRead(const CMSAsyncLoadQ& request)
{
    _MS_FILE* f = FindStreamFile(request.m_Handle);
    if (!f)
        return UPDATE_FILE_GONE;
    CMSStreamInfo& s     = m_status[1];
    int            state = s.m_LoadState;
    if (state == MS_WAIT_SECTION)
        state = MS_SECTION_DONE;
    else if (state == MS_WAIT_READAHEAD)
        state = MS_READAHEAD_DONE;
    do
        state = ReadProcess(state, request.m_Handle, f, 1);
    while (state == MS_NEXT_SECTION);
    s.m_LoadState = (eMSLoadState)state;
    return state == MS_FINISHED ? UPDATE_FINISHED : UPDATE_PENDING;
}

// Requests leave the queue before their callbacks run, so a callback may queue
// more without meeting its own request again.
void KickNextAsyncLoad()
{
    CMSStreamInfo& s = m_status[1];
    while (s.m_AsyncState == 0 && !m_AsyncLoads.empty())
    {
        CMSAsyncLoadQ& q = m_AsyncLoads.front();
        if (q.m_ReadId != 0)
        {
            if (!FindStreamFile(q.m_Handle))
            {
                CMSAsyncLoadQ failed = q;
                m_AsyncLoads.pop_front();
                failed.DoCallback(false);
                continue;
            }
            s.m_Position      = &s.m_AsyncPosition;
            s.m_Count         = q.m_Length;
            s.m_Destination   = q.m_Destination;
            s.m_AsyncPosition = q.m_Offset;
            s.m_LoadState     = MS_START;
            // A read can end here without a transfer, when it is empty or lies wholly in the
            // read-ahead block. The entry is copied before the pop, which destroys what q refers
            // to.
            if (q.m_Length <= 0 || UpdateAsyncRead(q) == UPDATE_FINISHED)
            {
                CMSAsyncLoadQ done = q;
                m_AsyncLoads.pop_front();
                done.DoCallback(true);
                continue;
            }
            s.m_AsyncState = 1;
            return;
        }

        unsigned int* handle = CMultistreamInterface::Open(q.m_Name.c_str(), "rb");
        _MS_FILE*     f      = handle ? FindStreamFile(handle) : nullptr;
        // Only ranges inside the file: a negative length means to the end, and
        // a length past the end stops there.
        bool ok = f && q.m_Offset >= 0 && q.m_Offset < f->size;
        if (ok)
        {
            // Comparing with the remainder avoids adding offset and length, which could overflow.
            // In a file of 1000 bytes with offset 300, a length of -1 or 900 becomes 700.
            if (q.m_Length < 0 || q.m_Length > f->size - q.m_Offset)
                q.m_Length = f->size - q.m_Offset;
            q.m_AllocSize   = Round16(q.m_Length);
            q.m_Destination = new (std::nothrow) u8[q.m_AllocSize ? q.m_AllocSize : 16];
            ok              = q.m_Destination != nullptr;
        }
        if (!ok)
        {
            if (handle)
                CMultistreamInterface::Close(handle);
            CMSAsyncLoadQ failed = q;
            m_AsyncLoads.pop_front();
            failed.DoCallback(false);
            continue;
        }
        q.m_Handle = handle;
        SOUND_SetEEWriteAddress(HOST_Uncached(q.m_Destination));
        SOUND_SetFileOffsetAndPlaySize(f->fileId, q.m_Offset, q.m_Length);
        s.m_TransferSize = q.m_Length;
        Flush();
        s.m_Done = 0;
        SOUND_PlayStream(f->fileId, kFirstChannel + 1, 0, 0, 0, 0, 126, 0, 0);
        Flush();
        s.m_AsyncState = 1;
        return;
    }
}

void CheckAsyncLoad()
{
    CMSStreamInfo& s = m_status[1];
    switch (s.m_AsyncState)
    {
    case 0:
        KickNextAsyncLoad();
        break;
    case 2:
    {
        if (m_AsyncLoads.empty())
        {
            s.m_AsyncState = 0;
            break;
        }
        const UpdateResult r = UpdateAsyncRead(m_AsyncLoads.front());
        if (r == UPDATE_PENDING)
        {
            // Another section has been started, so the request stays at the front and waits for
            // the next completion.
            s.m_AsyncState = 1;
            break;
        }
        // Finished, or its file was closed meanwhile: either way it is over.
        CMSAsyncLoadQ done = m_AsyncLoads.front();
        m_AsyncLoads.pop_front();
        s.m_AsyncState = 0;
        done.DoCallback(r == UPDATE_FINISHED);
        KickNextAsyncLoad();
        break;
    }
    default:
        break;
    }
}

// The regular service pass, run at most once per interval. After a pass at tick 100000 the next
// one runs from tick 150001. If the timer shows an earlier value than last time, the pass runs at
// once and does not wait for the clock to catch up.
void AllowMSUpdate()
{
    // The kit's fast-load thread gets its turn whether or not this pass runs.
    HOST_SoundYield();
    const u64 now = x_GetTimerTicks();
    if (now >= m_lastUpdate && now - m_lastUpdate < kServiceTicks + 1)
        return;
    FlushCache(0);
    CheckAsyncLoad();
    SOUND_HandleCDErrors();
    SOUND_FlushIOPCommand(0);
    m_lastUpdate = now;
}

void FreeBuffers()
{
    for (CMSStreamInfo& s : m_status)
    {
        delete[] s.m_ReadAheadBlock;
        s = CMSStreamInfo();
    }
    delete[] m_pStack;
    m_pStack = nullptr;
}
} // namespace

x_std::string CMultistreamInterface::ProcessFilename(const char* name) { return ::ProcessFilename(name); }

CMultistreamInterface::CMultistreamInterface() : m_StackSize(kStackSize)
{
    x_printf("Multistream stdio interface init:\n");
    sceSifInitRpc(0);
    for (const char* module : {"LIBSD", "STREAM"})
    {
        char path[64];
        std::snprintf(path, sizeof(path), "%s%s\\%s.IRX", "cdrom0:\\", "DATA\\SOUND", module);
        int result = sceSifLoadModule(path, 0, nullptr);
        if (result < 0)
            x_printf("Can't load %s module (%d)\n", module, result);
    }
    SOUND_InitIOP();
    SOUND_InitSPU();
    SOUND_InitCD(sceCdGetDiskType() == SCECdPS2DVD ? 2 : 1);
    SOUND_InitStreamData(0, 200, 2000);
    SOUND_MemAllocInit(2000, 2067152);
    SOUND_FlushIOPCommand(0);
    for (int ci = 0; ci < 2; ++ci)
    {
        SOUND_AllocateStreamBuffer(ci + kFirstChannel, 1, 0x10000);
        CMSStreamInfo& s   = m_status[ci];
        // The extra 15 bytes pay for moving the start up to a 16-byte boundary, so that the full
        // read-ahead capacity remains behind it.
        s.m_ReadAheadBlock = new u8[kReadAheadBytes + 15];
        s.m_ReadAhead      = (u8*)(((uintptr_t)s.m_ReadAheadBlock + 15) & ~(uintptr_t)15);
        s.m_ReadAheadOwner = nullptr;
    }
    SOUND_SetMaxStreamLimit(10);
    SOUND_FlushIOPCommand(0);

    m_pStack = new u8[m_StackSize];
    // On failure the constructor leaves before touching the handlers. m_Installed stays false, and
    // the previous layer goes on serving files.
    if (SOUND_InitFastLoad(2, m_pStack, m_StackSize) < 0)
    {
        x_printf("SOUND_InitFastLoad() failed\n");
        return;
    }
    x_printf("SOUND_InitFastLoad() succeeded; thread priority %d\n", 2);
    if (SOUND_SetFastLoadMode(1) >= 0)
        x_printf("SOUND_SetFastLoadMode() succeeded!\n");
    else
        x_printf("SOUND_SetFastLoadMode() failed!\n");
    SOUND_SetFastLoadCallback(FastLoadCallback);
    m_nextReadID = 1;
    x_GetIOHandlers(m_OpenFnPtr, m_CloseFnPtr, m_ReadFnPtr, m_WriteFnPtr, m_FlushFnPtr, m_SeekFnPtr, m_TellFnPtr,
                    m_EOFFnPtr, m_FileLengthFnPtr, m_AsyncLoadFnPtr, m_AsyncReadFnPtr, m_AsyncReadDoneFnPtr,
                    m_ReadsQueuedFnPtr, m_SynchronizeFnPtr, m_ResolveFileFnPtr, m_FileExistsFnPtr);
    x_SetIOHandlers(Open, Close, Read, Write, nullptr, Seek, Tell, FnEOF, FileLength, AsyncLoad, AsyncRead,
                    AsyncReadDone, ReadsQueued, Synchronize, nullptr, FileExists);
    m_Installed = true;
}

CMultistreamInterface::~CMultistreamInterface()
{
    // Nothing may land in memory that is about to be freed.
    SOUND_StopStream(kFirstChannel);
    SOUND_StopStream(kFirstChannel + 1);
    SOUND_SetFastLoadCallback(nullptr);
    // The old handlers are restored only while this layer's Open is still the installed one;
    // otherwise a layer set on top later would be thrown out.
    if (m_Installed && _STDIO_Open == Open)
        x_SetIOHandlers(m_OpenFnPtr, m_CloseFnPtr, m_ReadFnPtr, m_WriteFnPtr, m_FlushFnPtr, m_SeekFnPtr, m_TellFnPtr,
                        m_EOFFnPtr, m_FileLengthFnPtr, m_AsyncLoadFnPtr, m_AsyncReadFnPtr, m_AsyncReadDoneFnPtr,
                        m_ReadsQueuedFnPtr, m_SynchronizeFnPtr, m_ResolveFileFnPtr, m_FileExistsFnPtr);
    m_Installed = false;
    // Only loads own their buffer, while a read's buffer belongs to its caller. Requests still
    // queued are dropped without their callbacks being run.
    for (const CMSAsyncLoadQ& q : m_AsyncLoads)
        if (q.m_ReadId == 0)
            delete[] q.m_Destination;
    m_AsyncLoads.clear();
    while (m_OpenFiles)
    {
        _MS_FILE* f = m_OpenFiles;
        m_OpenFiles = f->next;
        if (!f->previousLayer)
            SOUND_FreeFileID(f->fileId);
        delete f;
    }
    FreeBuffers();
}

bool CMultistreamInterface::IsInstalled() { return m_Installed; }

unsigned int* CMultistreamInterface::Open(const char* name, const char* mode)
{
    _MS_FILE* f = nullptr;
    // Only a mode containing 'w' goes to the previous layer. Any other mode, or none, looks the
    // name up on the disc and yields null when it is not there.
    if (mode && std::strchr(mode, 'w'))
    {
        unsigned int* prev = m_OpenFnPtr(name, mode);
        if (!prev)
            return nullptr;
        // The previous layer's handle is kept whole; the identifier only marks
        // the file as that layer's.
        f                 = new _MS_FILE();
        f->previousLayer  = 1;
        f->previousHandle = prev;
        // The remainder keeps the lower bits at 0x7FFFFFFE or less. With all bits set, the plus
        // one in HandleOf would wrap the key round to 0.
        f->fileId         = (s32)(kPreviousLayerBit | (m_nextPreviousLayerFile++ % 0x7FFFFFFFu));
        std::snprintf(f->path, sizeof(f->path), "%s", name ? name : "");
    }
    else
    {
        char path[260];
        s32  size = 0;
        s32  id   = LookUp(name, path, sizeof(path), size);
        if (size == 0)
            return nullptr;
        f                 = new _MS_FILE();
        f->size           = size;
        f->roundedSize    = Round16(size);
        f->position       = 0;
        f->fileId         = id;
        f->previousLayer  = 0;
        f->previousHandle = nullptr;
        std::memcpy(f->path, path, sizeof(path));
    }
    f->next     = m_OpenFiles;
    m_OpenFiles = f;
    return HandleOf(f->fileId);
}

int CMultistreamInterface::FileExists(const char* name)
{
    char path[260];
    s32  size = 0;
    s32  id   = LookUp(name, path, sizeof(path), size);
    if (size == 0)
        return 0;
    SOUND_FreeFileID(id);
    return 1;
}

void CMultistreamInterface::Close(unsigned int* handle)
{
    const s32 id = (s32)(HOST_HandleKey(handle) - 1u);
    for (_MS_FILE** link = &m_OpenFiles; *link; link = &(*link)->next)
    {
        _MS_FILE* f = *link;
        if (f->fileId != id)
            continue;
        *link = f->next;
        // Read-ahead data belong to the file: a later file that gets the same
        // handle must not see them.
        for (CMSStreamInfo& s : m_status)
            if (s.m_ReadAheadOwner == handle)
                s.m_ReadAheadOwner = nullptr;
        if (f->previousLayer)
            m_CloseFnPtr(f->previousHandle);
        else
            SOUND_FreeFileID(f->fileId);
        delete f;
        return;
    }
}

// Blocks until the clipped count is in the buffer and returns that count, or 0 at the end of the
// file, for an unknown handle or for a count that is not positive.
int CMultistreamInterface::Read(unsigned int* handle, unsigned char* buffer, int bytes)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return 0;
    if (f->previousLayer)
        return m_ReadFnPtr(f->previousHandle, buffer, bytes);
    // Only the bytes the file holds are read.
    const s32 avail = f->position < f->size ? f->size - f->position : 0;
    const s32 count = bytes < avail ? bytes : avail;
    if (count <= 0)
        return 0;
    CMSStreamInfo& s = m_status[0];
    s.m_Destination  = buffer;
    s.m_Count        = count;
    s.m_Position     = &f->position;
    int state        = ReadProcess(MS_START, handle, f, 0);
    while (state != MS_FINISHED)
    {
        if (state == MS_WAIT_READAHEAD)
        {
            BlockingDuringStreamLoad();
            state = MS_READAHEAD_DONE;
        }
        else if (state == MS_WAIT_SECTION)
        {
            BlockingDuringStreamLoad();
            state = MS_SECTION_DONE;
        }
        state = ReadProcess(state, handle, f, 0);
    }
    return count;
}

int CMultistreamInterface::Write(unsigned int* handle, const unsigned char* buffer, int bytes)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return -1;
    // Files read through the kit are on the disc, which cannot be written.
    return f->previousLayer ? m_WriteFnPtr(f->previousHandle, buffer, bytes) : 0;
}

// Origins 0, 1 and 2 count from the start, the current position and the end. The sum is made in 64
// bits so that overflow shows up in the range test. A position past the end is accepted; Read then
// returns 0 and FnEOF reports the end.
int CMultistreamInterface::Seek(unsigned int* handle, int offset, int origin)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return -1;
    if (f->previousLayer)
        return m_SeekFnPtr(f->previousHandle, offset, origin);
    s64 pos = f->position;
    if (origin == 0)
        pos = offset;
    else if (origin == 1)
        pos += offset;
    else if (origin == 2)
        pos = (s64)f->size + offset;
    // A position before the start (or beyond what a position can hold) is refused.
    if (pos < 0 || pos > 0x7FFFFFFF)
        return -1;
    f->position = (s32)pos;
    return 0;
}

int CMultistreamInterface::Tell(unsigned int* handle)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return -1;
    return f->previousLayer ? m_TellFnPtr(f->previousHandle) : f->position;
}

// True as soon as the position reaches the size, without a read having to fail first as with C's
// feof.
int CMultistreamInterface::FnEOF(unsigned int* handle)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return 0;
    return f->previousLayer ? m_EOFFnPtr(f->previousHandle) : f->position >= f->size;
}

int CMultistreamInterface::FileLength(unsigned int* handle)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return -1;
    return f->previousLayer ? m_FileLengthFnPtr(f->previousHandle) : f->size;
}

// The name is only queued here and the file opened when its turn comes, so a missing file shows up
// as a failed callback. If the channel is idle, that callback can run before this returns.
void CMultistreamInterface::AsyncLoad(const char* name, x_AsyncCallback callback, void* user, int offset, int length)
{
    m_AsyncLoads.push_back(
        CMSAsyncLoadQ{ProcessFilename(name), callback, nullptr, user, offset, length, Round16(length), 0, nullptr});
    CheckAsyncLoad();
}

// Leaves the file's own position alone. The callback can run before the identifier is returned,
// for instance when the data is already in the read-ahead block. A result of 0 means that the
// handle is unknown.
int CMultistreamInterface::AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* user, void* buffer,
                                     int offset, int length)
{
    _MS_FILE* f = FindStreamFile(handle);
    if (!f)
        return 0;
    if (f->previousLayer)
        return m_AsyncReadFnPtr(f->previousHandle, callback, user, buffer, offset, length);
    // A read that reaches past the end stops at the end; one that starts
    // outside the file delivers nothing.
    if (offset < 0 || offset > f->size)
    {
        offset = f->size;
        length = 0;
    }
    if (length < 0 || length > f->size - offset)
        length = f->size - offset;
    const s32 id = m_nextReadID++;
    if (m_nextReadID <= 0)
        m_nextReadID = 1;
    m_AsyncLoads.push_back(
        CMSAsyncLoadQ{x_std::string(), callback, (u8*)buffer, user, offset, length, Round16(length), id, handle});
    CheckAsyncLoad();
    return id;
}

// A request counts as done once it has left the queue, so failed reads and unknown identifiers
// also give 1. It has left before its callback runs, and asking from inside that callback gives 1
// as well.
int CMultistreamInterface::AsyncReadDone(int request)
{
    AllowMSUpdate();
    for (const CMSAsyncLoadQ& q : m_AsyncLoads)
        if (q.m_ReadId == request)
            return 0;
    return 1;
}

// A null handle counts the whole queue, loads by name included. With a handle only reads are
// counted, although a started load has a handle too.
int CMultistreamInterface::ReadsQueued(unsigned int* handle)
{
    AllowMSUpdate();
    if (!handle)
        return (int)m_AsyncLoads.size();
    int n = 0;
    for (const CMSAsyncLoadQ& q : m_AsyncLoads)
        if (q.m_ReadId != 0 && q.m_Handle == handle)
            ++n;
    return n;
}

void CMultistreamInterface::Synchronize() { AllowMSUpdate(); }

// Called by the kit when a transfer is complete. Channels 8 and 9 map to entries 0 and 1, and
// completions with another channel or byte count are declined. A read is only marked as arrived,
// leaving the copying and the next section to CheckAsyncLoad, whereas a load by name is delivered
// and closed right here.
int CMultistreamInterface::FastLoadCallback()
{
    SOUND_FastLoadInfo info;
    SOUND_CopyFastLoadInfo(&info);
    const int ci = info.channel - kFirstChannel;
    if (ci < 0 || ci > 1 || info.bytes != m_status[ci].m_TransferSize)
        return SOUND_FASTLOAD_IGNORED;
    CMSStreamInfo& s = m_status[ci];
    s.m_Done         = 1;
    FlushCache(0);
    if (ci == 0 || m_AsyncLoads.empty())
        return SOUND_FASTLOAD_TAKEN;
    CMSAsyncLoadQ& q = m_AsyncLoads.front();
    if (q.m_ReadId != 0)
    {
        s.m_AsyncState = 2;
        return SOUND_FASTLOAD_TAKEN;
    }
    // The load stays at the front with the channel marked busy, so a request made by the callback
    // is queued but not started. The buffer is freed right afterwards, so the callback must copy
    // what it wants to keep.
    q.DoCallback(true);
    // The callback may have queued more; the front is still this load.
    CMSAsyncLoadQ& done = m_AsyncLoads.front();
    delete[] done.m_Destination;
    s.m_AsyncState = 0;
    Close(done.m_Handle);
    m_AsyncLoads.pop_front();
    return SOUND_FASTLOAD_TAKEN;
}

// The old interface goes first, so that its destructor has put the previous handlers back before
// the new constructor saves them.
void InitMultistreamInterface()
{
    KillMultistreamInterface();
    IMultistreamInterface = new (std::nothrow) CMultistreamInterface();
}

// Can be called repeatedly, since deleting a null pointer does nothing.
void KillMultistreamInterface()
{
    delete IMultistreamInterface;
    IMultistreamInterface = nullptr;
}
