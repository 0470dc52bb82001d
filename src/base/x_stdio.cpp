/*
 * Routes file access and text output through a table of replaceable function pointers that starts
 * on the DUMMY_ host functions. x_SetIOHandlers and x_SetPrintHandlers swap entries, with null
 * standing for the default. x_fprintf collects text in one shared buffer that belongs to a single
 * handle at a time and passes it on when the handle changes, the buffer fills or DUMMY_Close
 * closes that handle. DUMMY_AsyncLoad reads at once but keeps the result until DUMMY_Synchronize
 * runs the callbacks, so a caller has to synchronize to receive its data.
 */
#include "base/x_stdio.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "host/hostio.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

x_fn_Open          _STDIO_Open          = DUMMY_Open;
x_fn_Close         _STDIO_Close         = DUMMY_Close;
x_fn_Read          _STDIO_Read          = DUMMY_Read;
x_fn_Write         _STDIO_Write         = DUMMY_Write;
x_fn_Flush         _STDIO_Flush         = DUMMY_Flush;
x_fn_Seek          _STDIO_Seek          = DUMMY_Seek;
x_fn_Tell          _STDIO_Tell          = DUMMY_Tell;
x_fn_FnEOF         _STDIO_FnEOF         = DUMMY_FnEOF;
x_fn_FileLength    _STDIO_FileLength    = DUMMY_FileLength;
x_fn_AsyncLoad     _STDIO_AsyncLoad     = DUMMY_AsyncLoad;
x_fn_AsyncRead     _STDIO_AsyncRead     = DUMMY_AsyncRead;
x_fn_AsyncReadDone _STDIO_AsyncReadDone = DUMMY_AsyncReadDone;
x_fn_ReadsQueued   _STDIO_ReadsQueued   = DUMMY_ReadsQueued;
x_fn_Synchronize   _STDIO_Synchronize   = DUMMY_Synchronize;
x_fn_ResolveFile   _STDIO_ResolveFile   = DUMMY_ResolveFile;
x_fn_FileExists    _STDIO_FileExists    = DUMMY_FileExists;
x_fn_Print         _STDIO_Print         = DUMMY_Print;
x_fn_PrintAt       _STDIO_PrintAt       = DUMMY_PrintAt;

namespace
{
// One finished load waiting for its callback. The record owns data, which DUMMY_Synchronize
// releases after the callback.
struct _AsyncRead
{
    x_AsyncCallback callback;
    unsigned char*  data;
    void*           context;
    int             bytes;
};

std::vector<_AsyncRead> sAsyncReads;

const int     kOutputBufferBytes = 16384;
char          s_Buffer[kOutputBufferBytes];
int           s_BufferIndex     = 0;
unsigned int* s_CurrentBufferFP = nullptr;

// x_fprintf and fs use separate scratch texts, so the result of fs can be an argument of
// x_fprintf.
char s_Buf1[512];
char s_Buf2[512];

// Keys are descriptors plus one: descriptor 0 becomes key 1, which leaves key 0 free. Both
// conversions must keep the same offset.
int           HandleToFd(unsigned int* handle) { return (int)HOST_HandleKey(handle) - 1; }
unsigned int* FdToHandle(int fd) { return (unsigned int*)HOST_KeyHandle((u32)(fd + 1)); }

void FlushOutputBuffer()
{
    if (s_CurrentBufferFP && s_BufferIndex > 0)
        _STDIO_Write(s_CurrentBufferFP, (const unsigned char*)s_Buffer, s_BufferIndex);
    s_BufferIndex = 0;
}
} // namespace

//------------------------------------------------------------------------------
// Start and stop

void x_Init()
{
    x_MemoryInit();
    x_InitSTDIO();
    x_InitTime();
}

void x_Kill()
{
    x_KillSTDIO();
    x_MemoryKill();
    x_KillTime();
}

void x_InitSTDIO() {}

void x_KillSTDIO()
{
    // Nulls put every host default back, so calls made after the stop still reach a function.
    x_SetIOHandlers(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr);
    x_SetPrintHandlers(nullptr, nullptr);
}

// Replaces the whole set, so a handler passed as null returns to the default rather than keeping
// its former value. The flush, tell, end-of-file, length and queued-read defaults share one
// signature, so swapping two of them would compile without complaint; the order must match in
// x_GetIOHandlers and x_IOHandlers.
void x_SetIOHandlers(x_fn_Open open, x_fn_Close close, x_fn_Read read, x_fn_Write write, x_fn_Flush flush,
                     x_fn_Seek seek, x_fn_Tell tell, x_fn_FnEOF fnEOF, x_fn_FileLength fileLength,
                     x_fn_AsyncLoad asyncLoad, x_fn_AsyncRead asyncRead, x_fn_AsyncReadDone asyncReadDone,
                     x_fn_ReadsQueued readsQueued, x_fn_Synchronize synchronize, x_fn_ResolveFile resolveFile,
                     x_fn_FileExists fileExists)
{
    _STDIO_Open          = open ? open : DUMMY_Open;
    _STDIO_Close         = close ? close : DUMMY_Close;
    _STDIO_Read          = read ? read : DUMMY_Read;
    _STDIO_Write         = write ? write : DUMMY_Write;
    _STDIO_Flush         = flush ? flush : DUMMY_Flush;
    _STDIO_Seek          = seek ? seek : DUMMY_Seek;
    _STDIO_Tell          = tell ? tell : DUMMY_Tell;
    _STDIO_FnEOF         = fnEOF ? fnEOF : DUMMY_FnEOF;
    _STDIO_FileLength    = fileLength ? fileLength : DUMMY_FileLength;
    _STDIO_AsyncLoad     = asyncLoad ? asyncLoad : DUMMY_AsyncLoad;
    _STDIO_AsyncRead     = asyncRead ? asyncRead : DUMMY_AsyncRead;
    _STDIO_AsyncReadDone = asyncReadDone ? asyncReadDone : DUMMY_AsyncReadDone;
    _STDIO_ReadsQueued   = readsQueued ? readsQueued : DUMMY_ReadsQueued;
    _STDIO_Synchronize   = synchronize ? synchronize : DUMMY_Synchronize;
    _STDIO_ResolveFile   = resolveFile ? resolveFile : DUMMY_ResolveFile;
    _STDIO_FileExists    = fileExists ? fileExists : DUMMY_FileExists;
}

void x_GetIOHandlers(x_fn_Open& open, x_fn_Close& close, x_fn_Read& read, x_fn_Write& write, x_fn_Flush& flush,
                     x_fn_Seek& seek, x_fn_Tell& tell, x_fn_FnEOF& fnEOF, x_fn_FileLength& fileLength,
                     x_fn_AsyncLoad& asyncLoad, x_fn_AsyncRead& asyncRead, x_fn_AsyncReadDone& asyncReadDone,
                     x_fn_ReadsQueued& readsQueued, x_fn_Synchronize& synchronize, x_fn_ResolveFile& resolveFile,
                     x_fn_FileExists& fileExists)
{
    open          = _STDIO_Open;
    close         = _STDIO_Close;
    read          = _STDIO_Read;
    write         = _STDIO_Write;
    flush         = _STDIO_Flush;
    seek          = _STDIO_Seek;
    tell          = _STDIO_Tell;
    fnEOF         = _STDIO_FnEOF;
    fileLength    = _STDIO_FileLength;
    asyncLoad     = _STDIO_AsyncLoad;
    asyncRead     = _STDIO_AsyncRead;
    asyncReadDone = _STDIO_AsyncReadDone;
    readsQueued   = _STDIO_ReadsQueued;
    synchronize   = _STDIO_Synchronize;
    resolveFile   = _STDIO_ResolveFile;
    fileExists    = _STDIO_FileExists;
}

x_IOHandlers x_IOHandlers::Current()
{
    // A snapshot that Install can put back later; the two print handlers are not part of it.
    x_IOHandlers h;
    x_GetIOHandlers(h.open, h.close, h.read, h.write, h.flush, h.seek, h.tell, h.fnEOF, h.fileLength, h.asyncLoad,
                    h.asyncRead, h.asyncReadDone, h.readsQueued, h.synchronize, h.resolveFile, h.fileExists);
    return h;
}

void x_IOHandlers::Install() const
{
    x_SetIOHandlers(open, close, read, write, flush, seek, tell, fnEOF, fileLength, asyncLoad, asyncRead, asyncReadDone,
                    readsQueued, synchronize, resolveFile, fileExists);
}

void x_SetPrintHandlers(x_fn_Print print, x_fn_PrintAt printAt)
{
    _STDIO_Print   = print ? print : DUMMY_Print;
    _STDIO_PrintAt = printAt ? printAt : DUMMY_PrintAt;
}

//------------------------------------------------------------------------------
// Output helpers

int x_sprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = x_vsprintf(buffer, format, args);
    va_end(args);
    return n;
}

// The scratch texts are 512 bytes; an over-long text is cut to fit.
const char* fs(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Each call overwrites s_Buf2, so two results used in one expression show the same text; copy
    // it to keep it.
    x_vsnprintf(s_Buf2, sizeof(s_Buf2), format, args);
    va_end(args);
    return s_Buf2;
}

int x_fprintf(unsigned int* handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    x_vsnprintf(s_Buf1, sizeof(s_Buf1), format, args);
    va_end(args);
    int length = (int)std::strlen(s_Buf1);

    // Text for another handle first pushes out what the previous one collected, because the buffer
    // records only one owner.
    if (s_CurrentBufferFP != handle)
    {
        FlushOutputBuffer();
        s_CurrentBufferFP = handle;
    }
    for (int i = 0; i < length; ++i)
    {
        if (s_BufferIndex >= kOutputBufferBytes)
            FlushOutputBuffer();
        s_Buffer[s_BufferIndex++] = s_Buf1[i];
    }
    return length;
}

int x_fputc(int character, unsigned int* handle)
{
    unsigned char byte = (unsigned char)character;
    // Bypasses s_Buffer. The byte comes back as 0 to 255, so 0xFF is not confused with the -1 for
    // a write that returned 0.
    return _STDIO_Write(handle, &byte, 1) ? byte : -1;
}

//------------------------------------------------------------------------------
// Host defaults

unsigned int* DUMMY_Open(const char* name, const char* mode)
{
    bool read = false, write = false, append = false;
    for (const char* m = mode; m && *m; ++m)
    {
        switch (*m)
        {
        case 'r':
        case 'R':
            read = true;
            break;
        case 'w':
        case 'W':
            write = true;
            break;
        case 'a':
        case 'A':
            append = true;
            break;
        default:
            break;
        }
    }
    int flags = 0;
    if (write || append)
    {
        // w gives write-only, create and truncate; a replaces truncate with append, also when both
        // letters are present; r next to either opens for reading too.
        flags = read ? SCE_RDWR : SCE_WRONLY;
        flags |= SCE_CREAT;
        if (append)
            flags |= SCE_APPEND;
        else
            flags |= SCE_TRUNC;
    }
    else
        flags = SCE_RDONLY;

    // The name is prefixed into a bounded local buffer; a longer name is cut.
    char path[512];
    std::snprintf(path, sizeof(path), "host:%s", name ? name : "");
    int fd = sceOpen(path, flags);
    if (fd < 0)
        return nullptr;
    if (append)
        sceLseek(fd, 0, SCE_SEEK_END);
    return FdToHandle(fd);
}

void DUMMY_Close(unsigned int* handle)
{
    // Buffered text has to go out while the descriptor is still open. Clearing the owner keeps a
    // later x_fprintf from flushing into a closed handle.
    if (s_CurrentBufferFP == handle)
    {
        FlushOutputBuffer();
        s_CurrentBufferFP = nullptr;
    }
    sceClose(HandleToFd(handle));
}

int DUMMY_Read(unsigned int* handle, unsigned char* buffer, int bytes)
{
    return sceRead(HandleToFd(handle), buffer, bytes);
}

int DUMMY_Write(unsigned int* handle, const unsigned char* buffer, int bytes)
{
    return sceWrite(HandleToFd(handle), buffer, bytes);
}

int DUMMY_Flush(unsigned int*) { return 0; }

int DUMMY_Seek(unsigned int* handle, int offset, int origin)
{
    int whence = origin == 2 ? SCE_SEEK_END : origin == 1 ? SCE_SEEK_CUR : SCE_SEEK_SET;
    // Returns 0 or -1, not the new position; DUMMY_Tell gives that.
    return sceLseek(HandleToFd(handle), offset, whence) == -1 ? -1 : 0;
}

int DUMMY_Tell(unsigned int* handle) { return sceLseek(HandleToFd(handle), 0, SCE_SEEK_CUR); }

int DUMMY_FileLength(unsigned int* handle)
{
    int fd     = HandleToFd(handle);
    // The length is found by moving to the end, so the old position is saved and restored.
    int pos    = sceLseek(fd, 0, SCE_SEEK_CUR);
    int length = sceLseek(fd, 0, SCE_SEEK_END);
    sceLseek(fd, pos, SCE_SEEK_SET);
    return length;
}

int DUMMY_FnEOF(unsigned int* handle)
{
    int fd     = HandleToFd(handle);
    int pos    = sceLseek(fd, 0, SCE_SEEK_CUR);
    int length = sceLseek(fd, 0, SCE_SEEK_END);
    sceLseek(fd, pos, SCE_SEEK_SET);
    // True as soon as the position equals the length, without a read having to fail first as with
    // C's feof.
    return pos == length;
}

void DUMMY_AsyncLoad(const char* name, x_AsyncCallback callback, void* context, int offset, int bytes)
{
    char path[512];
    std::snprintf(path, sizeof(path), "host:%s", name ? name : "");
    int fd = sceOpen(path, SCE_RDONLY);
    if (fd < 0)
    {
        // Failure is reported at once, before this function returns, with null and 0; only
        // successful loads wait for DUMMY_Synchronize.
        callback(nullptr, 0, context);
        return;
    }
    int length = sceLseek(fd, 0, SCE_SEEK_END);
    if (length <= 0)
    {
        callback(nullptr, 0, context);
        sceClose(fd);
        return;
    }
    // Keep the request inside the file: a bad offset or count cannot make the
    // buffer larger than what is there to read.
    if (offset < 0 || offset > length)
        offset = length;
    // A negative count means the rest of the file. In a 100-byte file, offset 80 with 50 bytes is
    // cut to 20.
    if (bytes < 0 || bytes > length - offset)
        bytes = length - offset;
    sceLseek(fd, offset, SCE_SEEK_SET);
    // An empty range still gets a one-byte buffer, so its callback receives a non-null pointer
    // with count 0, unlike a failed open.
    unsigned char* data = new unsigned char[bytes > 0 ? bytes : 1];
    sceRead(fd, data, bytes);
    sAsyncReads.push_back({callback, data, context, bytes});
    sceClose(fd);
}

void DUMMY_Synchronize()
{
    std::vector<_AsyncRead> done;
    // The list is emptied before the callbacks run, so a load started inside one is queued for the
    // next call and does not disturb this loop.
    done.swap(sAsyncReads);
    for (const _AsyncRead& r : done)
    {
        // data is freed right after the callback, which must copy what it needs.
        r.callback(r.data, (unsigned int)r.bytes, r.context);
        delete[] r.data;
    }
}

int DUMMY_AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset, int bytes)
{
    // Runs to completion before returning, using the installed seek and read handlers; the
    // callback is optional and comes inside this call.
    _STDIO_Seek(handle, offset, 0);
    _STDIO_Read(handle, (unsigned char*)buffer, bytes);
    if (callback)
        callback(buffer, (unsigned int)bytes, context);
    return 1;
}

int DUMMY_AsyncReadDone(int) { return 1; }
int DUMMY_ReadsQueued(unsigned int*) { return 0; }
int DUMMY_ResolveFile(const char**, int*, int*) { return 0; }

int DUMMY_FileExists(const char* name)
{
    const char* n      = name;
    int         start  = -1;
    int         length = 0;
    // The resolver is asked first; its default answers 0, so the trial open decides. Both go
    // through the installed handlers, and what the resolver puts in the locals is ignored.
    if (_STDIO_ResolveFile(&n, &start, &length))
        return 1;
    unsigned int* h = _STDIO_Open(name, "rb");
    if (h)
    {
        _STDIO_Close(h);
        return 1;
    }
    return 0;
}

// Never used as a format: a '%' in the text is printed as it stands.
void DUMMY_Print(const char* text) { std::printf("%s", text ? text : ""); }

// Positioned text is dropped by default, whereas DUMMY_Print sends its text to standard output.
void DUMMY_PrintAt(const char*, int, int) {}
