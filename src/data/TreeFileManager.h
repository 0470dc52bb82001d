// The tree-file manager: the game's virtual file system. It installs itself
// as the whole file-handler table and serves a file found in a mounted
// archive as a window onto the archive's underlying file; every other name
// goes to the handlers that were installed before it.
#pragma once

#include "base/x_stdio.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <list>
#include <vector>

class CTreeFile;

// One open file of the manager; callers hold its address as the handle.
struct TF_FILE
{
    x_std::string    m_Name; // exactly as passed to open
    s32              m_Length       = 0;
    s32              m_Base         = 0; // first byte in the underlying file
    s32              m_Position     = 0;
    u8               m_AtEnd        = 0;
    unsigned int*    m_pFile        = nullptr; // previous layer's handle; null once invalidated
    u32              m_ReadAheadKey = 0xFFFFFFFF;
    s32              m_OwnsHandle   = 0;
    s32              m_DirectOffset = 0;       // offset in the archive that directly holds it
    const CTreeFile* m_pTree        = nullptr; // that archive, null outside archives
    x_std::string    m_UnderlyingName;         // what the previous layer opened
};

// A block of one archive's bytes kept in memory. Records stay at one address
// while an asynchronous read may still fill them.
struct CLookAheadBuffer
{
    u8*          m_pBuffer = nullptr;
    u32          m_Size    = 0; // capacity
    u32          m_Key     = 0; // CRC-32 of the archive's name as mounted
    s32          m_Start   = 0; // archive position of the first byte
    s32          m_Owned   = 0;
    volatile s32 m_Ready   = 0;
    volatile u32 m_Held    = 0; // bytes that arrived

    // Copies what the buffer holds for position onward; returns the count.
    int CopyImpression(s32 position, unsigned char* destination, int bytes) const;
};

class CTreeFileManager
{
public:
    CTreeFileManager();
    ~CTreeFileManager();
    CTreeFileManager(const CTreeFileManager&)            = delete;
    CTreeFileManager& operator=(const CTreeFileManager&) = delete;

    void MountTree(const char* name, bool unused, unsigned int readAheadSize = 0, void* buffer = nullptr);
    void MountTreeAsynchronous(const char* name, bool unused, unsigned int readAheadSize, void* buffer);
    void IsTreeFileMountedAndReady(const char* name, int& mounted, int& ready);
    void UnmountTree(const char* name);
    void ReleaseReadAheadCache(const char* name);
    void UnmountAll();

    static void SetFileExistsBehavior(bool lookOutside) { m_LookOutsideTreeFiles = lookOutside; }
    static void SetDebugLevel(int level) { m_DebugLevel = level; }
    // Lower case, '/' to '\', runs of '\' collapsed, trailing blanks cut.
    // The output is never longer than the input.
    static void CleanFileName(const char* source, char* destination);

    // The installed handlers.
    static unsigned int* Open(const char* name, const char* mode);
    static void          Close(unsigned int* handle);
    static int           Read(unsigned int* handle, unsigned char* buffer, int bytes);
    static int           Write(unsigned int* handle, const unsigned char* buffer, int bytes);
    static int           Flush(unsigned int* handle);
    static int           Seek(unsigned int* handle, int offset, int origin);
    static int           Tell(unsigned int* handle);
    static int           AtEOF(unsigned int* handle);
    static int           Filelength(unsigned int* handle);
    static void          AsyncLoad(const char* name, x_AsyncCallback callback, void* context, int offset, int bytes);
    static int  AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset,
                          int bytes);
    static int  AsyncReadDone(int request);
    static int  AsyncReadsQueued(unsigned int* handle);
    static void Synchronize();
    // (name, length, offset): the caller presets length -1 and offset 0.
    static int ResolveFile(const char** name, int* length, int* offset);
    static int FileExists(const char* name);

    static CTreeFileManager* s_Instance;
    static bool              m_LookOutsideTreeFiles;
    static int               m_DebugLevel;
    static f64               startTime;
    static u32               bytesReadTotal;
    static u32               readsTotal;
    static u32               missedReadsTotal;
    static u32               reloadedBuffers;

    int GetNumMounted() const { return (int)m_Trees.size(); }
    int GetNumOpenFiles() const { return (int)m_Files.size(); }

private:
    struct Resolved
    {
        const CTreeFile* tree         = nullptr; // archive that directly holds the file
        s32              directOffset = 0;
        s32              base         = 0;
        s32              length       = 0;
        unsigned int*    file         = nullptr;
        const char*      outerName    = nullptr;
    };
    // Finds a cleaned name in the newest archive that holds it.
    bool              ResolveClean(const char* cleaned, Resolved& out) const;
    bool              ResolveName(const char* name, Resolved& out) const;
    TF_FILE*          FindFile(unsigned int* handle) const;
    void              DeleteTree(CTreeFile* tree);
    void              RemoveReadAhead(u32 key);
    static void       FreeRecord(CLookAheadBuffer* record);
    static void       SweepOrphans();
    CLookAheadBuffer* FindReadAhead(u32 key) const;
    static void       LookAheadCallback(const void* data, unsigned int bytes, void* context);

    // The manager installed before this one, while both live. A manager
    // over another takes that one's previous layer as its own, so neither
    // falls through to the handlers of the managers themselves.
    CTreeFileManager* m_pUnder = nullptr;
    // The manager whose open files hold handle, newest first.
    static CTreeFileManager* Owner(unsigned int* handle);

    // The previous layer, in table order.
    x_fn_Open          m_pOpen;
    x_fn_Close         m_pClose;
    x_fn_Read          m_pRead;
    x_fn_Write         m_pWrite;
    x_fn_Flush         m_pFlush;
    x_fn_Seek          m_pSeek;
    x_fn_Tell          m_pTell;
    x_fn_FnEOF         m_pFnEOF;
    x_fn_FileLength    m_pFileLength;
    x_fn_AsyncLoad     m_pAsyncLoad;
    x_fn_AsyncRead     m_pAsyncRead;
    x_fn_AsyncReadDone m_pAsyncReadDone;
    x_fn_ReadsQueued   m_pReadsQueued;
    x_fn_Synchronize   m_pSynchronize;
    x_fn_ResolveFile   m_pResolveFile;
    x_fn_FileExists    m_pFileExists;

    struct Mounted
    {
        CTreeFile* tree;
        TF_FILE*   own; // the archive's own open file, when this manager opened it
    };
    std::list<Mounted>             m_Trees; // newest first
    std::list<TF_FILE>             m_Files;
    std::vector<CLookAheadBuffer*> m_ReadAhead;
    // Records released before their read completed; freed once it has,
    // even after the manager that made them is gone.
    static std::vector<CLookAheadBuffer*> s_Orphans;
};

extern s32 g_LastTreePos;
