// Base library start-up and the file-handler table: sixteen replaceable file
// handlers and two print handlers that every reader and writer calls directly.
// Layers (disc, streaming, archives) chain by reading the current handlers
// with x_GetIOHandlers and installing their own with x_SetIOHandlers.
#pragma once

#include "base/x_types.h"

// The bytes arrive through a const pointer, so a receiver may read them but not change them. The
// untyped context is the value by which a receiver can tell its requests apart, since no handle or
// request number is passed.
typedef void (*x_AsyncCallback)(const void* data, unsigned int bytes, void* context);

// A handle is a bare pointer, and its type does not show which open handler made it. Handlers
// installed together therefore have to agree on what it points to, because the handle one of them
// returns is passed to the others.
typedef unsigned int* (*x_fn_Open)(const char* name, const char* mode);
typedef void (*x_fn_Close)(unsigned int* handle);
typedef int (*x_fn_Read)(unsigned int* handle, unsigned char* buffer, int bytes);
typedef int (*x_fn_Write)(unsigned int* handle, const unsigned char* buffer, int bytes);
typedef int (*x_fn_Flush)(unsigned int* handle);
// The offset is a signed int, as is the position from the tell handler, so neither can express
// more than 2147483647 bytes.
typedef int (*x_fn_Seek)(unsigned int* handle, int offset, int origin);
typedef int (*x_fn_Tell)(unsigned int* handle);
typedef int (*x_fn_FnEOF)(unsigned int* handle);
typedef int (*x_fn_FileLength)(unsigned int* handle);
// Works from a name instead of an open handle and returns nothing, so the requester has only the
// callback to hear from.
typedef void (*x_fn_AsyncLoad)(const char* name, x_AsyncCallback callback, void* context, int offset, int bytes);
// The int result pairs with the request parameter of the done handler below.
typedef int (*x_fn_AsyncRead)(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset,
                              int bytes);
typedef int (*x_fn_AsyncReadDone)(int request);
typedef int (*x_fn_ReadsQueued)(unsigned int* handle);
typedef void (*x_fn_Synchronize)();
// The name is passed by address, so a handler can put another string in the caller's pointer as
// well as fill in a start and a length.
typedef int (*x_fn_ResolveFile)(const char** name, int* start, int* length);
typedef int (*x_fn_FileExists)(const char* name);
typedef void (*x_fn_Print)(const char* text);
typedef void (*x_fn_PrintAt)(const char* text, int x, int y);

// These are variables, not functions: a call through them uses whatever is installed at that
// moment, while a copied pointer keeps naming the old handler.
extern x_fn_Open          _STDIO_Open;
extern x_fn_Close         _STDIO_Close;
extern x_fn_Read          _STDIO_Read;
extern x_fn_Write         _STDIO_Write;
extern x_fn_Flush         _STDIO_Flush;
extern x_fn_Seek          _STDIO_Seek;
extern x_fn_Tell          _STDIO_Tell;
extern x_fn_FnEOF         _STDIO_FnEOF;
extern x_fn_FileLength    _STDIO_FileLength;
extern x_fn_AsyncLoad     _STDIO_AsyncLoad;
extern x_fn_AsyncRead     _STDIO_AsyncRead;
extern x_fn_AsyncReadDone _STDIO_AsyncReadDone;
extern x_fn_ReadsQueued   _STDIO_ReadsQueued;
extern x_fn_Synchronize   _STDIO_Synchronize;
extern x_fn_ResolveFile   _STDIO_ResolveFile;
extern x_fn_FileExists    _STDIO_FileExists;
// The two print slots are outside the sixteen, so saving and restoring the file table does not
// touch them.
extern x_fn_Print         _STDIO_Print;
extern x_fn_PrintAt       _STDIO_PrintAt;

// Start and stop of the base library: heap, handlers, timer.
void x_Init();
void x_Kill();
void x_InitSTDIO();
void x_KillSTDIO();

// A null argument installs that slot's host default.
void x_SetIOHandlers(x_fn_Open open, x_fn_Close close, x_fn_Read read, x_fn_Write write, x_fn_Flush flush,
                     x_fn_Seek seek, x_fn_Tell tell, x_fn_FnEOF fnEOF, x_fn_FileLength fileLength,
                     x_fn_AsyncLoad asyncLoad, x_fn_AsyncRead asyncRead, x_fn_AsyncReadDone asyncReadDone,
                     x_fn_ReadsQueued readsQueued, x_fn_Synchronize synchronize, x_fn_ResolveFile resolveFile,
                     x_fn_FileExists fileExists);
// Flush, tell, end-of-file, length and queued-reads handlers share one signature. Swapping two of
// those five arguments still compiles, so check their order by eye.
void x_GetIOHandlers(x_fn_Open& open, x_fn_Close& close, x_fn_Read& read, x_fn_Write& write, x_fn_Flush& flush,
                     x_fn_Seek& seek, x_fn_Tell& tell, x_fn_FnEOF& fnEOF, x_fn_FileLength& fileLength,
                     x_fn_AsyncLoad& asyncLoad, x_fn_AsyncRead& asyncRead, x_fn_AsyncReadDone& asyncReadDone,
                     x_fn_ReadsQueued& readsQueued, x_fn_Synchronize& synchronize, x_fn_ResolveFile& resolveFile,
                     x_fn_FileExists& fileExists);
// To put print handlers back later, copy _STDIO_Print and _STDIO_PrintAt first; x_GetIOHandlers
// does not report them.
void x_SetPrintHandlers(x_fn_Print print, x_fn_PrintAt printAt);

// The sixteen handlers as one value, for code that saves the table and puts
// it back.
struct x_IOHandlers
{
    // The members follow the parameter order of x_SetIOHandlers; keep the two in step when adding
    // a slot.
    x_fn_Open          open;
    x_fn_Close         close;
    x_fn_Read          read;
    x_fn_Write         write;
    x_fn_Flush         flush;
    x_fn_Seek          seek;
    x_fn_Tell          tell;
    x_fn_FnEOF         fnEOF;
    x_fn_FileLength    fileLength;
    x_fn_AsyncLoad     asyncLoad;
    x_fn_AsyncRead     asyncRead;
    x_fn_AsyncReadDone asyncReadDone;
    x_fn_ReadsQueued   readsQueued;
    x_fn_Synchronize   synchronize;
    x_fn_ResolveFile   resolveFile;
    x_fn_FileExists    fileExists;

    // Returned by value, so a snapshot does not follow later changes to the table.
    static x_IOHandlers Current();
    void                Install() const;
};

// Output helpers (conversions of x_vsprintf).
int         x_sprintf(char* buffer, const char* format, ...);
const char* fs(const char* format, ...);
int         x_fprintf(unsigned int* handle, const char* format, ...);
int         x_fputc(int character, unsigned int* handle);

// The host defaults, reachable for layers and tests.
unsigned int* DUMMY_Open(const char* name, const char* mode);
// Each default has the exact signature of its slot, so it can be assigned there without a cast.
void          DUMMY_Close(unsigned int* handle);
int           DUMMY_Read(unsigned int* handle, unsigned char* buffer, int bytes);
int           DUMMY_Write(unsigned int* handle, const unsigned char* buffer, int bytes);
int           DUMMY_Flush(unsigned int* handle);
int           DUMMY_Seek(unsigned int* handle, int offset, int origin);
int           DUMMY_Tell(unsigned int* handle);
int           DUMMY_FnEOF(unsigned int* handle);
int           DUMMY_FileLength(unsigned int* handle);
void          DUMMY_AsyncLoad(const char* name, x_AsyncCallback callback, void* context, int offset, int bytes);
int DUMMY_AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset, int bytes);
int DUMMY_AsyncReadDone(int request);
int DUMMY_ReadsQueued(unsigned int* handle);
void DUMMY_Synchronize();
int  DUMMY_ResolveFile(const char** name, int* start, int* length);
int  DUMMY_FileExists(const char* name);
void DUMMY_Print(const char* text);
void DUMMY_PrintAt(const char* text, int x, int y);
