// Streaming file handlers: every file read goes through the streaming-sound
// kit's fast-load service, so streamed sound and file loading share the disc
// drive without fighting over it. Channel 8 carries synchronous reads,
// channel 9 asynchronous loads and reads.
#pragma once

#include "base/x_stdio.h"
#include "base/x_string.h"

class CMultistreamInterface
{
public:
    CMultistreamInterface();
    ~CMultistreamInterface();

    // True when the fast-load service started and the handlers are installed.
    static bool IsInstalled();

    static unsigned int* Open(const char* name, const char* mode);
    static void          Close(unsigned int* handle);
    static int           Read(unsigned int* handle, unsigned char* buffer, int bytes);
    static int           Write(unsigned int* handle, const unsigned char* buffer, int bytes);
    static int           Seek(unsigned int* handle, int offset, int origin);
    static int           Tell(unsigned int* handle);
    static int           FnEOF(unsigned int* handle);
    static int           FileLength(unsigned int* handle);
    static void          AsyncLoad(const char* name, x_AsyncCallback callback, void* user, int offset, int length);
    static int           AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* user, void* buffer, int offset,
                                   int length);
    static int           AsyncReadDone(int request);
    static int           ReadsQueued(unsigned int* handle);
    static void          Synchronize();
    static int           FileExists(const char* name);

    // Runs where the kit's fast-load thread takes a finished transfer.
    static int FastLoadCallback();
    // The disc form of a name, as the disc layer spells it.
    static x_std::string ProcessFilename(const char* name);

private:
    s32 m_StackSize;
};

extern CMultistreamInterface* IMultistreamInterface;

// Boot: loads the kit's modules, starts it and installs the handlers in front
// of the disc handlers. Called again (a restart of the boot loop), it first
// shuts the earlier instance down.
void InitMultistreamInterface();
// Stops the kit's file transfers, frees the layer's memory and, when its
// handlers are still installed, puts back the ones it found.
void KillMultistreamInterface();
