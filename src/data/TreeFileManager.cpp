/*
 * Serves files out of mounted archives by taking over the global file handlers. A handler finds
 * the current manager through s_Instance, treats the handle as a TF_FILE, a window with base,
 * length and position onto an underlying file, and passes the real work to the handlers saved at
 * construction. Names are cleaned, hashed and looked up from the newest mount to the oldest; those
 * not found go to the saved handlers. Read-ahead records, matched by a hash of the name, can
 * answer reads from memory. Managers stack through m_pUnder and share the static state.
 */
#include "data/TreeFileManager.h"

#include "base/x_crc32.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"
#include "data/GameServices.h"
#include "data/TreeFile.h"
#include "engine/DebugServices.h"

#include <algorithm>
#include <cstring>
#include <new>

// Top of the stack of managers. The handlers are static functions with no object of their own, so
// they reach their manager through this pointer; null means there is none.
CTreeFileManager*              CTreeFileManager::s_Instance             = nullptr;
bool                           CTreeFileManager::m_LookOutsideTreeFiles = true;
int                            CTreeFileManager::m_DebugLevel           = 0;
f64                            CTreeFileManager::startTime              = 0.0;
u32                            CTreeFileManager::bytesReadTotal         = 0;
u32                            CTreeFileManager::readsTotal             = 0;
u32                            CTreeFileManager::missedReadsTotal       = 0;
u32                            CTreeFileManager::reloadedBuffers        = 0;
s32                            g_LastTreePos                            = -1;
// Records dropped while their read was still running. The list is static, so it outlives the
// manager that queued them.
std::vector<CLookAheadBuffer*> CTreeFileManager::s_Orphans;

namespace
{
// Hashes the bytes as they stand. Directory lookups pass cleaned names, while read-ahead keys take
// the name as the caller wrote it, so a read-ahead match needs the same spelling on both sides.
u32 NameKey(const char* name) { return x_crc32((const unsigned char*)name, (unsigned int)std::strlen(name), 0); }

// A cleaned copy of a name; short names stay on the stack.
class CleanName
{
public:
    explicit CleanName(const char* name)
    {
        // Cleaning never lengthens a name, so the source's size is enough. Names of up to 255
        // characters use m_Local.
        const size_t n = std::strlen(name) + 1;
        m_pText        = n <= sizeof(m_Local) ? m_Local : new char[n];
        CTreeFileManager::CleanFileName(name, m_pText);
    }
    ~CleanName()
    {
        if (m_pText != m_Local)
            delete[] m_pText;
    }
    CleanName(const CleanName&)             = delete;
    CleanName&  operator=(const CleanName&) = delete;
    const char* c_str() const { return m_pText; }

private:
    char  m_Local[256];
    char* m_pText;
};

f64 Elapsed()
{
    const f64 t = x_GetTime() - CTreeFileManager::startTime;
    return t > 0.0 ? t : 0.0;
}
} // namespace

// Copies what the buffer holds from position onward and returns the count, 0 when position lies
// outside it. With m_Start 100 and m_Held 50, a request for 20 bytes at 140 copies 10, from offset
// 40 of the buffer.
int CLookAheadBuffer::CopyImpression(s32 position, unsigned char* destination, int bytes) const
{
    const s64 end = (s64)m_Start + m_Held;
    if (bytes <= 0 || position < m_Start || position >= end)
        return 0;
    const int n = (int)std::min<s64>(end - position, bytes);
    std::memcpy(destination, m_pBuffer + (position - m_Start), (size_t)n);
    return n;
}

// ---------------------------------------------------------------------------
// Construction and mounting

CTreeFileManager::CTreeFileManager()
{
    startTime = x_GetTime();
    SweepOrphans();
    x_GetIOHandlers(m_pOpen, m_pClose, m_pRead, m_pWrite, m_pFlush, m_pSeek, m_pTell, m_pFnEOF, m_pFileLength,
                    m_pAsyncLoad, m_pAsyncRead, m_pAsyncReadDone, m_pReadsQueued, m_pSynchronize, m_pResolveFile,
                    m_pFileExists);
    // With a manager in place, the installed handlers are this class's own. Saving them would make
    // Open call itself without end, so the set saved by the manager underneath is taken over.
    // Names not found here therefore go straight to that set, and the lower manager's archives are
    // not searched.
    if (s_Instance && m_pOpen == Open)
    {
        CTreeFileManager* under = s_Instance;
        m_pUnder                = under;
        m_pOpen                 = under->m_pOpen;
        m_pClose                = under->m_pClose;
        m_pRead                 = under->m_pRead;
        m_pWrite                = under->m_pWrite;
        m_pFlush                = under->m_pFlush;
        m_pSeek                 = under->m_pSeek;
        m_pTell                 = under->m_pTell;
        m_pFnEOF                = under->m_pFnEOF;
        m_pFileLength           = under->m_pFileLength;
        m_pAsyncLoad            = under->m_pAsyncLoad;
        m_pAsyncRead            = under->m_pAsyncRead;
        m_pAsyncReadDone        = under->m_pAsyncReadDone;
        m_pReadsQueued          = under->m_pReadsQueued;
        m_pSynchronize          = under->m_pSynchronize;
        m_pResolveFile          = under->m_pResolveFile;
        m_pFileExists           = under->m_pFileExists;
    }
    x_SetIOHandlers(Open, Close, Read, Write, Flush, Seek, Tell, AtEOF, Filelength, AsyncLoad, AsyncRead, AsyncReadDone,
                    AsyncReadsQueued, Synchronize, ResolveFile, FileExists);
    s_Instance = this;
}

CTreeFileManager::~CTreeFileManager()
{
    // The archives first, so that their own files close through them.
    while (!m_Trees.empty())
    {
        x_printf("TreeFile [%s] still mounted on exit.\n", m_Trees.front().tree->GetName().c_str());
        DeleteTree(m_Trees.front().tree);
    }
    while (!m_Files.empty())
    {
        x_printf("File [%s] still open on exit.\n", m_Files.front().m_Name.c_str());
        Close((unsigned int*)&m_Files.front());
    }
    for (CLookAheadBuffer* record : m_ReadAhead)
    {
        if (record->m_Ready)
            FreeRecord(record);
        else
            s_Orphans.push_back(record);
    }
    m_ReadAhead.clear();
    if (!s_Orphans.empty())
    {
        m_pSynchronize();
        SweepOrphans();
        // A read still in flight keeps its record: it is left, not freed.
    }
    if (s_Instance == this && m_pUnder)
    {
        // The manager underneath keeps serving through the same handlers.
        s_Instance = m_pUnder;
        return;
    }
    if (s_Instance != this)
    {
        // Gone before a manager stacked over it: that one now stands on
        // whatever this one stood on.
        for (CTreeFileManager* m = s_Instance; m; m = m->m_pUnder)
        {
            // Closes the gap in the chain. The handlers saved in m were copied from this manager's
            // saved set, so they stay valid.
            if (m->m_pUnder == this)
            {
                m->m_pUnder = m_pUnder;
                return;
            }
        }
    }
    s_Instance = nullptr;
    x_SetIOHandlers(m_pOpen, m_pClose, m_pRead, m_pWrite, m_pFlush, m_pSeek, m_pTell, m_pFnEOF, m_pFileLength,
                    m_pAsyncLoad, m_pAsyncRead, m_pAsyncReadDone, m_pReadsQueued, m_pSynchronize, m_pResolveFile,
                    m_pFileExists);
}

// Mounts an archive in front of the earlier ones, so its files win over theirs. With a
// readAheadSize, the archive's first bytes are read into the caller's buffer or a new one; if that
// allocation or open fails, the mount goes on without a record. An archive that cannot be opened
// is still listed, with an empty directory. The bool is ignored.
void CTreeFileManager::MountTree(const char* name, bool, unsigned int readAheadSize, void* buffer)
{
    if (!name)
        return;
    x_printf("MOUNT: Using Treefile %s.\n", name);
    SweepOrphans();
    if (readAheadSize)
    {
        u8* bytes = buffer ? (u8*)buffer : new (std::nothrow) u8[readAheadSize];
        if (bytes)
        {
            // Label the data with the archive's own place in the archive
            // that holds it, as reads through its handle look them up.
            Resolved      where;
            const s32     start = ResolveName(name, where) ? where.directOffset : 0;
            unsigned int* file  = _STDIO_Open(name, "rb");
            if (file)
            {
                const int got = _STDIO_Read(file, bytes, (int)readAheadSize);
                _STDIO_Close(file);
                CLookAheadBuffer* record = new CLookAheadBuffer;
                record->m_pBuffer        = bytes;
                // m_Size is the capacity, m_Held the bytes that are valid; a failed read leaves 0
                // held, so nothing is served from the buffer.
                record->m_Size           = readAheadSize;
                record->m_Key            = NameKey(name);
                record->m_Start          = start;
                record->m_Owned          = buffer ? 0 : 1;
                record->m_Held           = got > 0 ? (u32)got : 0;
                record->m_Ready          = 1;
                // Added before the archive is opened, so that when it lies inside another mounted
                // archive its directory reads already find this buffer.
                m_ReadAhead.push_back(record);
            }
            else if (!buffer)
                delete[] bytes;
        }
    }
    CTreeFile* tree = new CTreeFile(name);
    // The second field is this manager's entry for the archive's handle, or null when there is
    // none; ResolveClean takes the base and the underlying handle from it.
    m_Trees.push_front(Mounted{tree, FindFile(tree->GetHandle())});
}

// Mounts like MountTree, but here the directory is read first, at once, and the read-ahead bytes
// arrive later through LookAheadCallback. A buffer passed in has to stay valid until that read is
// done.
void CTreeFileManager::MountTreeAsynchronous(const char* name, bool, unsigned int readAheadSize, void* buffer)
{
    if (!name)
        return;
    x_printf("ASYNCMOUNT: Using Treefile %s.\n", name);
    SweepOrphans();
    const x_std::string copy(name);
    Resolved            where;
    const s32           start = ResolveName(copy.c_str(), where) ? where.directOffset : 0;
    CTreeFile*          tree  = new CTreeFile(copy.c_str());
    TF_FILE*            own   = FindFile(tree->GetHandle());
    if (readAheadSize && tree->GetHandle())
    {
        const char*   outer  = copy.c_str();
        int           length = -1, offset = 0;
        // Finds the file that really holds the archive. An archive at 4096 of an outer file gives
        // that file's name and offset 4096; one that lies in no other keeps its name, and its
        // length is asked from the opened file.
        const int     resolved = _STDIO_ResolveFile(&outer, &length, &offset);
        unsigned int* file     = _STDIO_Open(outer, "rb");
        if (file)
        {
            if (!resolved)
            {
                length = _STDIO_FileLength(file);
                offset = 0;
            }
            _STDIO_Close(file);
            // Not more than the archive holds: 65536 asked of a 10000 byte archive gives 10000,
            // and a negative length gives 0.
            const u32 size  = (u32)std::max(0, std::min((int)readAheadSize, length));
            u8*       bytes = buffer ? (u8*)buffer : new (std::nothrow) u8[size ? size : 1];
            if (bytes && size)
            {
                CLookAheadBuffer* record = new CLookAheadBuffer;
                record->m_pBuffer        = bytes;
                record->m_Size           = size;
                record->m_Key            = NameKey(copy.c_str());
                record->m_Start          = start;
                record->m_Owned          = buffer ? 0 : 1;
                // Has to be 0 before the read is queued, because LookAheadCallback sets it to 1.
                record->m_Ready          = 0;
                m_ReadAhead.push_back(record);
                // The record stays at this address until its read is done.
                _STDIO_AsyncRead(tree->GetHandle(), LookAheadCallback, record, bytes, offset, (int)size);
            }
            else if (bytes && !buffer)
                delete[] bytes;
        }
    }
    m_Trees.push_front(Mounted{tree, own});
}

void CTreeFileManager::LookAheadCallback(const void*, unsigned int bytes, void* context)
{
    CLookAheadBuffer* record = (CLookAheadBuffer*)context;
    // Stored before m_Ready, since users of the record take m_Ready as the sign that m_Held is
    // valid. The count is cut to the buffer's size.
    record->m_Held           = std::min(bytes, record->m_Size);
    record->m_Ready          = 1;
}

void CTreeFileManager::IsTreeFileMountedAndReady(const char* name, int& mounted, int& ready)
{
    mounted = ready = 0;
    if (!name || !*name)
        return;
    for (const Mounted& m : m_Trees)
    {
        const x_std::string& stored = m.tree->GetName();
        // The first character is left out of the comparison and the rest ignores case. The test
        // for an empty name above makes name + 1 valid.
        if (stored.empty() || x_stricmp(stored.c_str() + 1, name + 1) != 0)
            continue;
        mounted                        = 1;
        const CLookAheadBuffer* record = FindReadAhead(NameKey(stored.c_str()));
        // Without a record there is nothing to wait for, so the archive counts as ready.
        ready                          = record ? (record->m_Ready ? 1 : 0) : 1;
        return;
    }
}

void CTreeFileManager::UnmountTree(const char* name)
{
    if (!name)
        return;
    for (const Mounted& m : m_Trees)
    {
        if (m.tree->GetName() == name)
        {
            // DeleteTree removes the list element m refers to, so the loop has to end here.
            DeleteTree(m.tree);
            RemoveReadAhead(NameKey(name));
            return;
        }
    }
}

void CTreeFileManager::ReleaseReadAheadCache(const char* name)
{
    // The archive stays mounted; files that used the record go back to direct reads, as Read
    // clears their key when it finds no record.
    if (name)
        RemoveReadAhead(NameKey(name));
}

void CTreeFileManager::UnmountAll()
{
    while (!m_Trees.empty())
        DeleteTree(m_Trees.front().tree);
    while (!m_ReadAhead.empty())
        RemoveReadAhead(m_ReadAhead.front()->m_Key);
}

void CTreeFileManager::DeleteTree(CTreeFile* tree)
{
    // Files opened through the archive lose their window onto it: their
    // reads fail from now on, and closing them stays safe.
    for (TF_FILE& f : m_Files)
    {
        if (f.m_pTree == tree)
        {
            f.m_pTree = nullptr;
            f.m_pFile = nullptr;
        }
    }
    // Taken off the list before the delete: the destructor closes the archive's handle through the
    // installed handlers and so comes back into Close, which walks m_Trees.
    m_Trees.remove_if([tree](const Mounted& m) { return m.tree == tree; });
    delete tree;
}

CLookAheadBuffer* CTreeFileManager::FindReadAhead(u32 key) const
{
    for (CLookAheadBuffer* record : m_ReadAhead)
        if (record->m_Key == key)
            return record;
    return nullptr;
}

void CTreeFileManager::FreeRecord(CLookAheadBuffer* record)
{
    // A buffer passed in by the caller stays the caller's to free.
    if (record->m_Owned)
        delete[] record->m_pBuffer;
    delete record;
}

void CTreeFileManager::RemoveReadAhead(u32 key)
{
    auto it = std::find_if(m_ReadAhead.begin(), m_ReadAhead.end(),
                           [key](const CLookAheadBuffer* r) { return r->m_Key == key; });
    if (it == m_ReadAhead.end())
        return;
    CLookAheadBuffer* record = *it;
    m_ReadAhead.erase(it);
    if (record->m_Ready)
        FreeRecord(record);
    else
        s_Orphans.push_back(record); // its read still writes into it
    SweepOrphans();
}

void CTreeFileManager::SweepOrphans()
{
    // After an erase the next record moves to index i, so i advances only when a record is kept.
    for (size_t i = 0; i < s_Orphans.size();)
    {
        if (s_Orphans[i]->m_Ready)
        {
            FreeRecord(s_Orphans[i]);
            s_Orphans.erase(s_Orphans.begin() + (long)i);
        }
        else
            ++i;
    }
}

// ---------------------------------------------------------------------------
// Names

void CTreeFileManager::CleanFileName(const char* source, char* destination)
{
    // Lowers the case, turns slashes into backslashes, folds runs of them into one and drops
    // trailing spaces: 'Data//Maps/A.TXT ' becomes 'data\maps\a.txt'. The result is never longer
    // than the source, so destination needs strlen(source) + 1 bytes.
    char* out = destination;
    for (const char* in = source; *in; ++in)
    {
        char c = (char)x_tolower((unsigned char)*in);
        if (c == '/')
            c = '\\';
        if (c == '\\' && out > destination && out[-1] == '\\')
            continue;
        *out++ = c;
    }
    while (out > destination && out[-1] == ' ')
        --out;
    *out = 0;
}

bool CTreeFileManager::ResolveClean(const char* cleaned, Resolved& out) const
{
    const u32 hash = NameKey(cleaned); // once for every archive searched
    for (const Mounted& m : m_Trees)
    {
        // Mounting adds to the front of m_Trees, so a name in a newer archive hides the same name
        // in an older one.
        const int index = m.tree->FindFileByHash(hash);
        if (index < 0)
            continue;
        const CFileEntry& e    = m.tree->GetEntry(index);
        // Two offsets are kept, one in the archive and one in the underlying file: an entry at 200
        // in an archive that starts at 4096 has directOffset 200 and base 4296. The sum is made in
        // 64 bits so that the next test can catch one too large for s32, which ends the search
        // without trying older archives.
        const s64         base = (s64)e.m_Offset + (m.own ? m.own->m_Base : 0);
        if (base + e.m_Length > 0x7FFFFFFF)
            return false;
        out.tree         = m.tree;
        out.directOffset = (s32)e.m_Offset;
        out.base         = (s32)base;
        out.length       = (s32)e.m_Length;
        // An archive opened through this manager lies in the file its own
        // handle is a window onto; the chain of enclosing archives is summed
        // in that handle's base already.
        out.file      = m.own ? m.own->m_pFile : m.tree->GetHandle();
        out.outerName = m.own ? m.own->m_UnderlyingName.c_str() : m.tree->GetName().c_str();
        return true;
    }
    return false;
}

bool CTreeFileManager::ResolveName(const char* name, Resolved& out) const
{
    if (m_Trees.empty())
        return false;
    CleanName cleaned(name);
    return ResolveClean(cleaned.c_str(), out);
}

TF_FILE* CTreeFileManager::FindFile(unsigned int* handle) const
{
    if (!handle)
        return nullptr;
    // Compares addresses and does not read through the handle, so an unknown pointer is not
    // dereferenced.
    for (const TF_FILE& f : m_Files)
        if ((const unsigned int*)&f == handle)
            return const_cast<TF_FILE*>(&f);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Handlers

unsigned int* CTreeFileManager::Open(const char* name, const char* mode)
{
    CTreeFileManager* m = s_Instance;
    if (!m || !name || !mode)
        return nullptr;
    if (DebugServices::ShowFileLoads() && !GameServices::LevelsLoading() && GameServices::HasGame())
    {
        GameServices::LogWarning("Loading File: %s", name);
        const x_std::string text = x_std::string("Loading File ") + name;
        GameServices::DisplayNW(text.c_str(), 5.0f, nullptr);
    }
    const bool write = std::strpbrk(mode, "wW") != nullptr;
    Resolved   where;
    const bool resolved = !write && m->ResolveName(name, where);
    // A write counts as unresolved, so with m_LookOutsideTreeFiles off it is refused here too.
    if (!resolved && !m_LookOutsideTreeFiles)
        return nullptr;

    // A file in an archive borrows the archive's underlying handle; a new one is opened just for
    // files from outside. m_OwnsHandle records the difference for Close.
    unsigned int* file = resolved ? where.file : m->m_pOpen(name, mode);
    if (!file)
        return nullptr;
    s32 length = resolved ? where.length : (write ? 0 : -1);
    if (length == -1)
        length = m->m_pFileLength(file);

    // The entry's address is the handle the caller gets, so m_Files has to keep its elements in
    // place while others are added and removed.
    m->m_Files.emplace_back();
    TF_FILE& f         = m->m_Files.back();
    f.m_Name           = name;
    f.m_Length         = length < 0 ? 0 : length;
    f.m_Base           = resolved ? where.base : 0;
    f.m_pFile          = file;
    f.m_ReadAheadKey   = resolved ? NameKey(name) : 0xFFFFFFFF;
    f.m_OwnsHandle     = resolved ? 0 : 1;
    f.m_DirectOffset   = resolved ? where.directOffset : 0;
    f.m_pTree          = resolved ? where.tree : nullptr;
    f.m_UnderlyingName = resolved ? where.outerName : name;

    if (m_DebugLevel >= 1)
    {
        const f64 t = Elapsed();
        if (resolved)
            x_printf("Time: %8.5f B/s: %8.5f Seek: %9d Length: %8d SYNC: Open: (Really %s) %s\n", t,
                     t > 0 ? bytesReadTotal / t : 0.0, f.m_Base, f.m_Length, where.outerName, name);
        else
            x_printf("Time: %8.5f B/s: %8.5f Seek: %9d Length: %8d SYNC: Open: %s\n", t,
                     t > 0 ? bytesReadTotal / t : 0.0, 0, f.m_Length, name);
    }
    if (m_DebugLevel >= 2)
    {
        if (!resolved)
            x_printf("Out of sequence tree file read. Read from outside tree volume.\n");
        else if (f.m_Base != g_LastTreePos)
            x_printf("Out of sequence tree file read. Seek = %d\n", f.m_Base);
    }
    // A file at 5000 of length 300 leaves 5300, the base the next file needs to count as in
    // sequence. After a file from outside, no base matches.
    g_LastTreePos = resolved ? f.m_Base + f.m_Length : -1;
    return (unsigned int*)&f;
}

// A handle may come from a manager that has since been covered by another, so the stack is
// searched downward. When nobody knows the handle the top is returned; Close then finds no entry
// and does nothing.
CTreeFileManager* CTreeFileManager::Owner(unsigned int* handle)
{
    for (CTreeFileManager* m = s_Instance; m; m = m->m_pUnder)
        if (m->FindFile(handle))
            return m;
    return s_Instance;
}

void CTreeFileManager::Close(unsigned int* handle)
{
    CTreeFileManager* m = Owner(handle);
    TF_FILE*          f = m ? m->FindFile(handle) : nullptr;
    if (!f)
        return;
    // The underlying handle is closed by the entry that opened it; a file in an archive just gives
    // up its window.
    if (f->m_OwnsHandle && f->m_pFile)
    {
        // Files that share this handle (those inside an archive opened
        // through it) cannot read any more.
        for (TF_FILE& other : m->m_Files)
            if (&other != f && !other.m_OwnsHandle && other.m_pFile == f->m_pFile)
                other.m_pFile = nullptr;
        m->m_pClose(f->m_pFile);
    }
    for (Mounted& t : m->m_Trees)
        if (t.own == f)
            t.own = nullptr;
    m->m_Files.remove_if([f](const TF_FILE& x) { return &x == f; });
}

// Serves a read in up to three steps: what the read-ahead buffer holds, a refill of that buffer,
// and a direct read for what is still left. Position, buffer, delivered and n move together, so a
// step goes on where the last one stopped. The return value may be smaller than the request.
int CTreeFileManager::Read(unsigned int* handle, unsigned char* buffer, int bytes)
{
    CTreeFileManager* m = s_Instance;
    TF_FILE*          f = (TF_FILE*)handle;
    if (!m || !f)
        return 0;
    bytesReadTotal += (u32)bytes;
    ++readsTotal;
    // Cut to what is left of the file: at position 90 of 100, a request for 20 gives n = 10. The
    // short delivery then sets m_AtEnd below.
    s64 n = (s64)bytes + f->m_Position < 0 ? 0 : std::min<s64>((s64)f->m_Length - f->m_Position, bytes);
    if (n < 0)
        n = 0;
    int delivered = 0;
    // The window was lost when its archive was unmounted or the shared handle was closed, so this
    // reads as end of file.
    if (!f->m_pFile)
    {
        f->m_AtEnd = 1;
        return 0;
    }

    if (f->m_ReadAheadKey != 0xFFFFFFFF && n > 0)
    {
        // If the record is gone the key is cleared, and later reads of this file skip the search
        // even if a record with that key is added again.
        CLookAheadBuffer* record = m->FindReadAhead(f->m_ReadAheadKey);
        if (!record)
            f->m_ReadAheadKey = 0xFFFFFFFF;
        else if (record->m_Ready)
        {
            const s32 o      = f->m_DirectOffset;
            // Record positions count from the start of the enclosing archive. With o 1000, a
            // buffer holding 512 bytes from 1000 and m_Position 400, a request for 200 copies 112
            // and leaves n = 88 for the refill.
            int       copied = record->CopyImpression(o + f->m_Position, buffer, (int)n);
            f->m_Position += copied;
            buffer += copied;
            delivered += copied;
            n -= copied;
            if (n > 0)
            {
                ++reloadedBuffers;
                // A rest as large as the buffer or larger leaves the buffer as it is and goes to
                // the direct read below.
                if (n < (s64)record->m_Size)
                {
                    // Refill the buffer from here and serve the rest from it.
                    m->m_pSeek(f->m_pFile, f->m_Base + f->m_Position, 0);
                    const int got   = m->m_pRead(f->m_pFile, record->m_pBuffer, (int)record->m_Size);
                    record->m_Held  = got > 0 ? (u32)got : 0;
                    record->m_Start = o + f->m_Position;
                    // Takes back the count made on entry, so readsTotal leaves out reads that
                    // needed a refill.
                    --readsTotal;
                    copied = record->CopyImpression(o + f->m_Position, buffer, (int)n);
                    f->m_Position += copied;
                    buffer += copied;
                    delivered += copied;
                    n -= copied;
                }
                else
                {
                    x_printf("Big File! Bytes: %d    Read Calls: %d    Big Files: %d   Buffer Loads: %d\n",
                             bytesReadTotal, readsTotal, missedReadsTotal, reloadedBuffers);
                    ++missedReadsTotal;
                }
            }
        }
    }
    if (n > 0)
    {
        // Files in one archive share this handle, so another file may have moved its position
        // since the last read; without the seek the bytes would come from the wrong place.
        m->m_pSeek(f->m_pFile, f->m_Base + f->m_Position, 0);
        const int got = m->m_pRead(f->m_pFile, buffer, (int)n);
        if (got > 0)
        {
            f->m_Position += got;
            delivered += got;
        }
    }
    if (delivered < bytes)
        f->m_AtEnd = 1;
    return delivered;
}

int CTreeFileManager::Write(unsigned int* handle, const unsigned char* buffer, int bytes)
{
    CTreeFileManager* m = s_Instance;
    TF_FILE*          f = (TF_FILE*)handle;
    if (!m || !f || !f->m_pFile)
        return 0;
    m->m_pSeek(f->m_pFile, f->m_Base + f->m_Position, 0);
    const int written = m->m_pWrite(f->m_pFile, buffer, bytes);
    if (written > 0)
    {
        // Writing past the end extends the file: 5 bytes at position 10 of a 12 byte file make
        // m_Length 15.
        f->m_Position += written;
        if (f->m_Position > f->m_Length)
            f->m_Length = f->m_Position;
    }
    f->m_AtEnd = 0;
    return written;
}

int CTreeFileManager::Flush(unsigned int* handle)
{
    TF_FILE* f = (TF_FILE*)handle;
    return s_Instance && f && f->m_pFile ? s_Instance->m_pFlush(f->m_pFile) : 0;
}

int CTreeFileManager::Seek(unsigned int* handle, int offset, int origin)
{
    TF_FILE* f = (TF_FILE*)handle;
    if (!f)
        return -1;
    // Moves m_Position alone; the underlying handle is positioned by the next Read or Write.
    // Origin 0 is the start, 1 the current position, anything else the end. In a 100 byte file,
    // 150 from the start stops at 100 and returns 0, while -10 from the start stops at 0 and
    // returns 1.
    const s64 target = (s64)offset + (origin == 0 ? 0 : origin == 1 ? f->m_Position : f->m_Length);
    f->m_Position    = target < 0 ? 0 : (s32)std::min<s64>(target, f->m_Length);
    f->m_AtEnd       = 0;
    return target < 0 ? 1 : 0;
}

int CTreeFileManager::Tell(unsigned int* handle) { return handle ? ((TF_FILE*)handle)->m_Position : 0; }

// The flag is set by a read that delivers less than asked, not by reaching the end: reading
// exactly the last 10 bytes leaves it 0, and a further read sets it. A null handle counts as
// ended.
int CTreeFileManager::AtEOF(unsigned int* handle) { return handle ? ((TF_FILE*)handle)->m_AtEnd : 1; }

int CTreeFileManager::Filelength(unsigned int* handle) { return handle ? ((TF_FILE*)handle)->m_Length : 0; }

void CTreeFileManager::AsyncLoad(const char* name, x_AsyncCallback callback, void* context, int offset, int bytes)
{
    CTreeFileManager* m = s_Instance;
    if (!m || !name)
    {
        // Reported as an empty load, so a caller that waits for the callback is not left waiting.
        if (callback)
            callback(nullptr, 0, context);
        return;
    }
    CleanName cleaned(name);
    Resolved  where;
    if (!m->ResolveClean(cleaned.c_str(), where))
    {
        if (m_DebugLevel >= 3)
            x_printf("Time: %8.5f B/s: %8.5f Seek: %9d Length: %8d ASYNC: %s\n", Elapsed(), 0.0, offset, bytes,
                     cleaned.c_str());
        m->m_pAsyncLoad(cleaned.c_str(), callback, context, offset, bytes);
        return;
    }
    // Keep the load inside the file's window.
    offset = std::max(0, std::min(offset, where.length));
    // A negative count means the rest of the file. With length 1000 and offset 900, both -1 and
    // 200 give 100.
    bytes  = bytes < 0 ? where.length - offset : std::min(bytes, where.length - offset);
    if (m_DebugLevel >= 3)
        x_printf("Time: %8.5f B/s: %8.5f Seek: %9d Length: %8d ASYNC: %s\n", Elapsed(), 0.0, where.base + offset, bytes,
                 where.outerName);
    m->m_pAsyncLoad(where.outerName, callback, context, where.base + offset, bytes);
}

// The offset counts from the start of the underlying file, not of this file's window: m_Base is
// not added and m_Position does not move. Without an underlying file this returns 0 and the
// callback is not called.
int CTreeFileManager::AsyncRead(unsigned int* handle, x_AsyncCallback callback, void* context, void* buffer, int offset,
                                int bytes)
{
    TF_FILE* f = (TF_FILE*)handle;
    if (!s_Instance || !f || !f->m_pFile)
        return 0;
    return s_Instance->m_pAsyncRead(f->m_pFile, callback, context, buffer, offset, bytes);
}

int CTreeFileManager::AsyncReadDone(int request) { return s_Instance ? s_Instance->m_pAsyncReadDone(request) : 1; }

int CTreeFileManager::AsyncReadsQueued(unsigned int* handle)
{
    TF_FILE* f = (TF_FILE*)handle;
    // Asked for the underlying handle, which files in the same archive share.
    return s_Instance && f && f->m_pFile ? s_Instance->m_pReadsQueued(f->m_pFile) : 0;
}

void CTreeFileManager::Synchronize()
{
    if (s_Instance)
        s_Instance->m_pSynchronize();
}

// Translates a name into the underlying file and a place in it. On success *name points to a
// string the manager holds. The offset is added to, not replaced: 10 with a base of 4296 gives
// 4306. The length is filled in when it comes in as -1. On failure the arguments stay as they
// were.
int CTreeFileManager::ResolveFile(const char** name, int* length, int* offset)
{
    CTreeFileManager* m = s_Instance;
    if (!m || !name || !*name)
        return 0;
    Resolved where;
    if (!m->ResolveName(*name, where))
        return 0;
    *name = where.outerName;
    if (offset)
        *offset += where.base;
    if (length && *length == -1)
        *length = where.length;
    return 1;
}

int CTreeFileManager::FileExists(const char* name)
{
    CTreeFileManager* m = s_Instance;
    if (!m || !name)
        return 0;
    const char* resolvedName = name;
    int         length = -1, offset = 0;
    // Asks the installed resolve handler, so the archives are searched first; the saved handler is
    // asked after that, and just when m_LookOutsideTreeFiles is on.
    if (_STDIO_ResolveFile(&resolvedName, &length, &offset))
        return 1;
    return m_LookOutsideTreeFiles ? m->m_pFileExists(name) : 0;
}
