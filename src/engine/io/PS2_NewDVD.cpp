/*
 * Reads files from the disc for the engine's file layer, through handlers that PS2_DVD_InitModule
 * registers. Synchronous reads go through a bounce buffer that doubles as a small sector cache,
 * while asynchronous loads wait in a queue and read straight into a buffer of their own. Both
 * share one drive, so the synchronous path first waits for a running load. PS2_Synchronize has to
 * be called repeatedly: it notices finished loads, retries failed ones, runs callbacks and starts
 * the next request.
 */
#include "engine/io/PS2_NewDVD.h"

#include "base/x_printf.h"
#include "host/cdvd.h"
#include "host/iop.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
const int kSectorBytes   = 2048;
// 32 sectors of 2048 bytes make a 65536-byte buffer, the most one synchronous command reads.
const int kBounceSectors = 32;
// A batch that keeps failing is given up after this many commands (each of
// which the drive itself tries five times).
const int kMaxReadAttempts = 8;

// An open file is only a position within a run of consecutive sectors. The address of this record
// serves as the handle given to callers.
struct CBufferedFile
{
    s32 m_Position;
    s32 m_Length;
    u8  m_AtEnd;
    u32 m_FirstSector;
};

// A queued load. InitAsyncLoad replaces m_Length with the length that really fits in the file.
struct CAsyncRequest
{
    x_std::string   m_Name;
    x_AsyncCallback m_Callback;
    void*           m_User;
    s32             m_Offset;
    s32             m_Length;

    bool InitAsyncLoad();
};

// Records are held by pointer so that a handle stays valid when the vector grows or another file
// is closed.
std::unique_ptr<std::vector<std::unique_ptr<CBufferedFile>>> gOpenFiles;
// The running request stays at the front until PS2_Synchronize removes it, and new ones join only
// at the back.
std::unique_ptr<std::deque<CAsyncRequest>>                   gAsyncRequests;

// In progress without done means the drive may still be writing to the buffer; in progress with
// done means the result awaits delivery by PS2_Synchronize. Both are false when no load has been
// issued.
bool           gAsyncRequestInProgress   = false;
bool           gAsyncRequestDone         = false;
bool           gAsyncCurrentlyInCallback = false;
CAsyncRequest* gAsyncReadRequest         = nullptr;
u8*            gAsyncReadBuffer          = nullptr;
s32            gAsyncReadLength          = 0;
// What the issued asynchronous command needs to be issued again after an error.
u32 gAsyncReadSector   = 0;
u32 gAsyncReadSectors  = 0;
int gAsyncReadError    = SCECdErNO;
int gAsyncReadAttempts = 0;

// The bounce buffer of the synchronous path and the batch it holds.
alignas(64) u8 startOfHWBuffer[kBounceSectors * kSectorBytes];
// The buffer holds sectors from cachedSectorStart up to, but not including, cachedSectorStart +
// cachedNumSectors; -1 means it holds nothing usable.
s32 cachedSectorStart = -1;
s32 cachedNumSectors  = -1;

// The last directory search.
x_std::string lastFilename;
// Belongs to lastFilename and is valid only while that name is not empty.
sceCdlFILE    fileData;

bool bIOPHasBeenRebooted = false;

sceCdRMode s_ReadMode = {5, 1, 0, 0};

// Rounds up to the 64-byte boundary the drive's transfers need, so an allocation must have 63
// spare bytes: 0x1001 becomes 0x1040, and 0x1040 stays as it is.
u8* Aligned64(u8* p) { return (u8*)(((uintptr_t)p + 63) & ~(uintptr_t)63); }

// Only starts the read. The buffer must stay allocated and untouched until sceCdSync reports the
// end.
void IssueRead(u32 lsn, u32 sectors, void* buffer)
{
    // The drive only refuses while it is still taking the previous command.
    while (!sceCdRead(lsn, sectors, buffer, &s_ReadMode))
    {
    }
}

// The handle is compared but not dereferenced until it matches, so null or unknown handles give
// null instead of a bad access.
CBufferedFile* FindFile(unsigned int* handle)
{
    if (!handle || !gOpenFiles)
        return nullptr;
    for (const std::unique_ptr<CBufferedFile>& f : *gOpenFiles)
        if ((unsigned int*)f.get() == handle)
            return f.get();
    return nullptr;
}

// Marks the load as done but leaves its callback and buffer to PS2_Synchronize, so no callback
// runs from inside an open or a read.
void WaitForAsyncCompletion()
{
    if (!gAsyncRequestInProgress)
        return;
    int status = sceCdStatus();
    if (status == SCECdStatSpin || status == SCECdStatRead || status == SCECdStatSeek)
    {
        sceCdSync(0);
        gAsyncReadError = sceCdGetError();
    }
    gAsyncRequestDone = true;
}

// Does not stop the drive, so it may run only when no read can still write to the buffer. Without
// a buffer it merely resets the state.
void FreeAsyncBuffer()
{
    delete[] gAsyncReadBuffer;
    gAsyncReadBuffer        = nullptr;
    gAsyncReadRequest       = nullptr;
    gAsyncRequestInProgress = false;
    gAsyncRequestDone       = false;
}

// Starts queued requests from the front until one is under way. A request that
// cannot start leaves the queue before its callback runs, so the callback may
// queue more without meeting itself again.
void StartQueuedRequests()
{
    // A callback that queues another load comes back here with gAsyncCurrentlyInCallback set and
    // leaves at once; the outer loop then picks up the new request, so failures do not nest.
    while (gAsyncRequests && !gAsyncCurrentlyInCallback && !gAsyncRequestInProgress && !gAsyncRequests->empty())
    {
        if (gAsyncRequests->front().InitAsyncLoad())
            break;
        CAsyncRequest failed = std::move(gAsyncRequests->front());
        gAsyncRequests->pop_front();
        if (failed.m_Callback)
        {
            gAsyncCurrentlyInCallback = true;
            failed.m_Callback(nullptr, 0, failed.m_User);
            gAsyncCurrentlyInCallback = false;
        }
    }
}

// Copies COUNT bytes from OFFSET of the file starting at FIRSTSECTOR. Returns
// the bytes copied, fewer only when the disc could not be read.
u32 ReadProxy(u8* dest, u32 offset, u32 count, u32 firstSector)
{
    u32 copied = 0;
    s64 s      = firstSector + offset / kSectorBytes;
    // Only the front of the range can come from the cache. With sectors 100 to 131 held and a file
    // starting at 100, offset 5000 lies in sector 102, p is 904 + 2 * 2048 = 5000, and up to 60536
    // bytes are copied. If more is wanted, the loop below goes on at a sector boundary.
    if (cachedNumSectors > 0 && s >= cachedSectorStart && s < (s64)cachedSectorStart + cachedNumSectors)
    {
        u32 p = offset % kSectorBytes + (u32)(s - cachedSectorStart) * kSectorBytes;
        u32 m = std::min(count, (u32)cachedNumSectors * kSectorBytes - p);
        std::memcpy(dest, startOfHWBuffer + p, m);
        dest += m;
        offset += m;
        count -= m;
        copied += m;
    }
    while (count > 0)
    {
        u32 r     = offset % kSectorBytes;
        // Counts the sectors touched, including the unwanted bytes before the offset. Offset 3000
        // with count 2000 gives r = 952 and k = 4999 / 2048 = 2, starting one sector into the
        // file.
        u32 k     = std::min<u32>((count + r + kSectorBytes - 1) / kSectorBytes, kBounceSectors);
        u32 batch = firstSector + (offset - r) / kSectorBytes;

        // The buffer is overwritten from here on: it holds no batch until one
        // has been read without error.
        cachedSectorStart = -1;
        cachedNumSectors  = -1;
        int error         = SCECdErNO;
        for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt)
        {
            IssueRead(batch, k, startOfHWBuffer);
            sceCdSync(0);
            error = sceCdGetError();
            if (error == SCECdErNO)
                break;
        }
        if (error != SCECdErNO)
        {
            x_printf("Disc read error %d at sector %u\n", error, batch);
            // Bytes from earlier batches are already in dest, so the caller gets their count and
            // can move its position by that much.
            return copied;
        }
        u32 m = std::min(k * kSectorBytes - r, count);
        std::memcpy(dest, startOfHWBuffer + r, m);
        cachedNumSectors  = (s32)k;
        cachedSectorStart = (s32)batch;
        dest += m;
        offset += m;
        count -= m;
        copied += m;
    }
    return copied;
}
} // namespace

bool CAsyncRequest::InitAsyncLoad()
{
    sceCdlFILE file;
    // Only ranges inside the file are read: a length past its end stops at the end.
    if (!sceCdSearchFile(&file, m_Name.c_str()) || file.size == 0 || m_Offset < 0 || (u32)m_Offset >= file.size)
    {
        gAsyncRequestInProgress = false;
        return false;
    }
    gAsyncRequestInProgress = true;
    const s32 rest          = (s32)file.size - m_Offset;
    // A negative length asks for the rest of the file. For a 10000-byte file and offset 9000, a
    // length of -1 or 4000 becomes 1000.
    if (m_Length < 0 || m_Length > rest)
        m_Length = rest;
    gAsyncReadLength = m_Length;

    const u32 r       = (u32)m_Offset % kSectorBytes;
    const u32 sectors = ((u32)m_Length + r + kSectorBytes - 1) / kSectorBytes;
    // The drive delivers whole sectors, so the buffer covers the sector-rounded range plus the
    // spare bytes Aligned64 may skip.
    gAsyncReadBuffer  = new u8[sectors * kSectorBytes + 63];
    // Points into the queue; adding to the back of a deque does not move its elements.
    gAsyncReadRequest = this;

    gAsyncReadSector   = file.lsn + ((u32)m_Offset - r) / kSectorBytes;
    gAsyncReadSectors  = sectors;
    gAsyncReadError    = SCECdErNO;
    // The command issued here counts as the first attempt, which leaves seven for PS2_Synchronize.
    gAsyncReadAttempts = 1;
    IssueRead(gAsyncReadSector, gAsyncReadSectors, Aligned64(gAsyncReadBuffer));
    return true;
}

// Builds the name form the disc directory uses: "data/level.dat" becomes "\DATA\LEVEL.DAT;1", and
// "readme" becomes "\README.;1" because a name without an extension still needs its dot.
x_std::string ProcessFilename(const char* name)
{
    x_std::string s(name ? name : "");
    bool          dot = false;
    for (char& c : s)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (c == '/')
            c = '\\';
        if (c == '.')
            dot = true;
    }
    if (s.empty() || s[0] != '\\')
        s.insert(0, "\\");
    if (!dot)
        s += '.';
    if (s[s.size() - 1] != '1')
        s += ";1";
    return s;
}

unsigned int* PS2_Open(const char* name, const char*)
{
    if (!gOpenFiles)
        return nullptr;
    x_std::string discName = ProcessFilename(name);
    // A directory search cannot run beside a read.
    WaitForAsyncCompletion();
    // Opening the same name again reuses the last search result and spares the drive a directory
    // lookup.
    if (lastFilename.empty() || !(discName == lastFilename))
    {
        sceCdlFILE found;
        if (!sceCdSearchFile(&found, discName.c_str()))
            return nullptr;
        // Both are stored only after a successful search, so a missing file leaves the previous
        // pair intact.
        fileData     = found;
        lastFilename = discName;
    }
    std::unique_ptr<CBufferedFile> f(new CBufferedFile{0, (s32)fileData.size, 0, fileData.lsn});
    unsigned int*                  handle = (unsigned int*)f.get();
    gOpenFiles->push_back(std::move(f));
    return handle;
}

void PS2_Close(unsigned int* handle)
{
    if (!gOpenFiles)
        return;
    for (auto it = gOpenFiles->begin(); it != gOpenFiles->end(); ++it)
        if ((unsigned int*)it->get() == handle)
        {
            // Erasing destroys the record, so the handle is dead from here on. An unknown handle
            // changes nothing.
            gOpenFiles->erase(it);
            return;
        }
}

int PS2_Read(unsigned int* handle, unsigned char* buffer, int bytes)
{
    CBufferedFile* f = FindFile(handle);
    if (!f)
        return 0;
    // 64-bit arithmetic keeps position plus bytes from overflowing. At position 90 of a 100-byte
    // file, a request for 20 gives n = 10 and sets m_AtEnd. A read that ends exactly at the end
    // leaves it clear until the next one, as with the C library's feof.
    s64 end    = std::min<s64>((s64)f->m_Position + bytes, f->m_Length);
    s64 n      = end - f->m_Position;
    f->m_AtEnd = n != bytes;
    if (n < 1)
        return 0;
    WaitForAsyncCompletion();
    u32 got = ReadProxy(buffer, (u32)f->m_Position, (u32)n, f->m_FirstSector);
    // Moves by what arrived, so after a partial read the next call starts at the first missing
    // byte.
    f->m_Position += (s32)got;
    // Nothing could be read: the disc has failed.
    if (got == 0)
        return -1;
    return (int)got;
}

// The disc is read-only, so writing reports no bytes.
int PS2_Write(unsigned int*, const unsigned char*, int) { return 0; }

int PS2_Flush(unsigned int*) { return 0; }

// Returns 0 on success and 1 on failure, like fseek. Origins 0, 1 and 2 count from the start, the
// current position and the end: in a 100-byte file, origin 2 with offset -10 gives 90. Positions
// past the end are accepted, and PS2_Read then returns 0.
int PS2_Seek(unsigned int* handle, int offset, int origin)
{
    CBufferedFile* f = FindFile(handle);
    if (!f)
        return 1;
    f->m_AtEnd = 0;
    s64 base   = origin == 0 ? 0 : origin == 1 ? f->m_Position : origin == 2 ? f->m_Length : -1;
    s64 pos    = base + offset;
    // A position before the start (or beyond what a position can hold) is refused.
    if (pos < 0 || pos > 0x7FFFFFFF)
        return 1;
    f->m_Position = (s32)pos;
    return 0;
}

int PS2_Tell(unsigned int* handle)
{
    CBufferedFile* f = FindFile(handle);
    return f ? f->m_Position : -1;
}

int PS2_EOF(unsigned int* handle)
{
    CBufferedFile* f = FindFile(handle);
    // An unknown handle counts as at its end, so a loop that reads until the end stops.
    return f ? f->m_AtEnd : 1;
}

int PS2_FileLength(unsigned int* handle)
{
    CBufferedFile* f = FindFile(handle);
    return f ? f->m_Length : -1;
}

// The callback can run before this returns, with null data and length 0, when the module is not
// set up or the file cannot be loaded and the drive is free to try. Callers must have their own
// state ready first.
void PS2_AsyncLoad(const char* name, x_AsyncCallback callback, void* user, int offset, int length)
{
    if (!gAsyncRequests)
    {
        if (callback)
            callback(nullptr, 0, user);
        return;
    }
    gAsyncRequests->push_back(CAsyncRequest{ProcessFilename(name), callback, user, offset, length});
    StartQueuedRequests();
}

void PS2_Synchronize()
{
    if (gAsyncRequestInProgress && !gAsyncRequestDone)
    {
        // Mode 1 only asks whether the drive has finished, so a frame is not held up while a load
        // runs.
        if (sceCdSync(1) == 0)
        {
            gAsyncReadError = sceCdGetError();
            WaitForAsyncCompletion();
        }
    }
    if (gAsyncRequestInProgress && gAsyncRequestDone)
    {
        if (gAsyncReadError != SCECdErNO && gAsyncReadAttempts < kMaxReadAttempts)
        {
            // The data did not arrive: read the range again.
            ++gAsyncReadAttempts;
            gAsyncReadError   = SCECdErNO;
            gAsyncRequestDone = false;
            IssueRead(gAsyncReadSector, gAsyncReadSectors, Aligned64(gAsyncReadBuffer));
            return;
        }
        // The request is taken out of the queue and the flags are cleared before the callback
        // runs. A callback may therefore open and read files without waiting on a load that is
        // already over.
        CAsyncRequest req = std::move(gAsyncRequests->front());
        gAsyncRequests->pop_front();
        gAsyncReadRequest       = nullptr;
        gAsyncRequestInProgress = false;
        gAsyncRequestDone       = false;
        const bool failed       = gAsyncReadError != SCECdErNO;
        if (failed)
            x_printf("Disc read error %d loading %s\n", gAsyncReadError, req.m_Name.c_str());
        // Skips the bytes between the sector start and the requested offset: offset 9000 starts
        // 808 bytes into sector 4 of the file.
        const u8* data            = Aligned64(gAsyncReadBuffer) + (u32)req.m_Offset % kSectorBytes;
        // While this is set no queued load can start, which would replace gAsyncReadBuffer while
        // the callback is still using it.
        gAsyncCurrentlyInCallback = true;
        if (req.m_Callback)
            req.m_Callback(failed ? nullptr : data, failed ? 0 : (unsigned int)gAsyncReadLength, req.m_User);
        gAsyncCurrentlyInCallback = false;
        // The data lives only as long as the callback, which has to copy whatever it wants to
        // keep.
        delete[] gAsyncReadBuffer;
        gAsyncReadBuffer = nullptr;
    }
    StartQueuedRequests();
}

void PS2_DVD_InitModule()
{
    sceSifInitRpc(0);
    sceCdInit(SCECdINIT);
    int type;
    // The type is not known while the drive is still examining the disc, and the media mode below
    // depends on it.
    while ((type = sceCdGetDiskType()) == SCECdDETCT)
    {
    }
    // An empty drive is set up as for a DVD.
    const int media = (type == SCECdPS2DVD || type == SCECdNODISC) ? SCECdMmodeDvd : SCECdMmodeCd;
    sceCdMmode(media);

    // The I/O processor is restarted once per program run, even if the module is shut down and set
    // up again.
    if (!bIOPHasBeenRebooted)
    {
        while (!sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP300.IMG;1"))
        {
        }
        while (!sceSifSyncIop())
        {
        }
        bIOPHasBeenRebooted = true;
    }
    // The restart discards the I/O processor's side of these connections, so RPC, the drive and
    // the file system calls all have to be set up anew.
    sceSifInitRpc(0);
    sceCdInit(SCECdINIT);
    sceCdMmode(media);
    sceFsReset();

    // A fresh start: nothing of an earlier disc is remembered.
    FreeAsyncBuffer();
    gAsyncCurrentlyInCallback = false;
    cachedSectorStart         = -1;
    cachedNumSectors          = -1;
    lastFilename.clear();
    // From here on PS2_Open accepts files. Replacing an older list frees its records, so handles
    // from before are no longer valid.
    gOpenFiles.reset(new std::vector<std::unique_ptr<CBufferedFile>>());
    gAsyncRequests.reset(new std::deque<CAsyncRequest>());

    x_SetIOHandlers(PS2_Open, PS2_Close, PS2_Read, PS2_Write, PS2_Flush, PS2_Seek, PS2_Tell, PS2_EOF, PS2_FileLength,
                    PS2_AsyncLoad, nullptr, nullptr, nullptr, PS2_Synchronize, nullptr, nullptr);
}

void PS2_DVD_KillModule()
{
    PS2_Synchronize();
    if (gOpenFiles && !gOpenFiles->empty())
        x_printf("There are %d files that are still open when shutting down!\n", (int)gOpenFiles->size());
    sceCdInit(SCECdEXIT);
    // The handlers are removed before the lists they work on are freed.
    x_SetIOHandlers(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr);
    // The drive has stopped, so a read still under way can no longer land.
    FreeAsyncBuffer();
    gOpenFiles.reset();
    // Requests still queued are dropped without their callbacks being run.
    gAsyncRequests.reset();
    lastFilename.clear();
}
