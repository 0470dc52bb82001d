/*
 * Runs an asynchronous memory-card library over host folders. Each request call checks its
 * arguments and parks one request in s_Req; the card folder is touched only when sceMcSync takes
 * that request out and passes it to ExecuteRequest. There is a single request slot, so a caller
 * must sync to the finish before starting the next one. Directories, handles and the seen flag
 * belong to a port and are dropped when its card is found absent.
 */
#include "host/memcard.h"

#include "host/frame.h"
#include "host/host.h"
#include "host/machine/memcard_card.h"

#include <algorithm>
#include <cstring>

namespace
{
// sceMcSync stores these numbers in *cmd, so their order is visible to callers: OP_OPEN is 6,
// OP_RENAME is 12. A value inserted in the middle would shift the later ones.
enum Op
{
    OP_NONE,
    OP_GETINFO,
    OP_GETENTSPACE,
    OP_MKDIR,
    OP_CHDIR,
    OP_GETDIR,
    OP_OPEN,
    OP_READ,
    OP_WRITE,
    OP_CLOSE,
    OP_DELETE,
    OP_FORMAT,
    OP_RENAME,
};

struct Handle
{
    bool         used = false;
    int          port = 0;
    host::string rel;
    int          mode = 0;
    int          pos  = 0;
};

// The pointers are the caller's own and are written only when the request is carried out, so they
// must stay valid until sceMcSync reports the finish. Bytes to write are copied into data instead.
struct Request
{
    Op                          op    = OP_NONE;
    int                         port  = 0;
    int                         fd    = -1;
    int                         mode  = 0;
    int                         polls = 0; // "running" answers left
    host::string                name;
    host::string                newName; // rename
    int*                        type   = nullptr;
    int*                        free   = nullptr;
    int*                        format = nullptr;
    sceMcTblGetDir*             table  = nullptr;
    int                         maxent = 0;
    int                         size   = 0; // bytes to read
    void*                       dest   = nullptr;
    host::vector<unsigned char> data;
};

struct CardScriptLine
{
    int  frame;
    int  port;
    bool inserted;
};

constexpr int kPorts   = 2;
constexpr int kHandles = 8;

int                          s_InitResult       = 0;
int                          s_CardLatency      = 1;
bool                         s_Inserted[kPorts] = {true, true};
bool                         s_Seen[kPorts]     = {}; // the card in the port has been looked at
host::string                 s_Cwd[kPorts];
Handle                       s_Handles[kHandles];
Request                      s_Req;
host::vector<CardScriptLine> s_CardScript;
host::vector<host::string>   s_Log;

// Leaves s_Req alone: a request already started still runs to its end and reports its own result.
void ForgetPort(int port)
{
    s_Seen[port] = false;
    s_Cwd[port].clear();
    for (Handle& h : s_Handles)
        if (h.used && h.port == port)
            h = Handle();
}

// Applies due lines in the order they were added, not sorted by frame. With removal at frame 10
// and insertion at 20, a first check at frame 25 applies both; the card ends up inserted, but the
// removal has still dropped its handles and seen flag. After an erase the index stays, since the
// next line has moved into its place.
void ApplyScript()
{
    const int now = HOST_FrameNumber();
    for (size_t i = 0; i < s_CardScript.size();)
        if (s_CardScript[i].frame <= now)
        {
            HOST_McSetInserted(s_CardScript[i].port, s_CardScript[i].inserted);
            s_CardScript.erase(s_CardScript.begin() + (long)i);
        }
        else
            ++i;
}

bool Present(int port)
{
    ApplyScript();
    if (s_Inserted[port] && McCardPresent(HOST_McCardFolder(port)))
        return true;
    // A folder that vanished counts as a removal too, so a card that returns is reported as
    // changed by the next OP_GETINFO.
    ForgetPort(port);
    return false;
}

bool ValidCardPort(int port, int slot) { return port >= 0 && port < kPorts && slot == 0; }

// Starts a request: refused while another one runs.
int StartOp(Op op, int port)
{
    if (s_Req.op != OP_NONE)
        return -1;
    // Clears the fields of the previous request, so callers must fill in theirs after StartOp, and
    // make their own checks before it lest a refused call leave a request pending.
    s_Req       = Request();
    s_Req.op    = op;
    s_Req.port  = port;
    s_Req.polls = s_CardLatency;
    return 0;
}

Handle* FindHandle(int fd) { return fd >= 0 && fd < kHandles && s_Handles[fd].used ? &s_Handles[fd] : nullptr; }

// Carries out the request against the card folder; its result.
int ExecuteRequest(Request& r)
{
    const int port = r.port;
    if (!Present(port))
        return sceMcResNoCard;
    const host::string folder = HOST_McCardFolder(port);
    McCardInfo         info   = McCardReadInfo(folder);
    if (r.op == OP_GETINFO)
    {
        if (r.type)
            *r.type = info.type;
        if (r.free)
            *r.free = McCardFreeClusters(folder, info);
        if (r.format)
            *r.format = info.formatted ? 1 : 0;
        // Only the first look at a card reports it as changed or unformatted. An unformatted card
        // gives sceMcResNoFormat once, then sceMcResSucceed with *format still 0.
        if (s_Seen[port])
            return sceMcResSucceed;
        s_Seen[port] = true;
        return info.formatted ? sceMcResChangedCard : sceMcResNoFormat;
    }
    // Must come before the formatted check below, which would turn away the very cards that need
    // formatting.
    if (r.op == OP_FORMAT)
        return McCardFormat(folder, info);
    if (!info.formatted)
        return sceMcResNoFormat;
    const int    freeClusters = McCardFreeClusters(folder, info);
    host::string rel;
    switch (r.op)
    {
    // Ten free clusters give 20 entries; 16384 would give 32768 and are capped at 32767.
    case OP_GETENTSPACE:
        // Two 512-byte directory entries fit a cluster.
        return std::min(freeClusters * 2, 0x7FFF);
    case OP_MKDIR:
        return McCardResolve(s_Cwd[port], r.name.c_str(), rel) ? McCardMkdir(folder, rel, freeClusters)
                                                               : sceMcResNoEntry;
    case OP_CHDIR:
        // Zero from McCardIsDir means a directory: it is the answer accepted here and refused by
        // OP_OPEN.
        if (!McCardResolve(s_Cwd[port], r.name.c_str(), rel) || McCardIsDir(folder, rel) != 0)
            return sceMcResNoEntry;
        s_Cwd[port] = rel;
        return sceMcResSucceed;
    case OP_GETDIR:
        // The result is a count of records, so a name that does not resolve gives 0 rather than an
        // error.
        if (!McCardResolve(s_Cwd[port], r.name.c_str(), rel) || r.maxent < 1)
            return 0;
        return McCardStat(folder, rel, *r.table);
    case OP_OPEN:
    {
        if (!McCardResolve(s_Cwd[port], r.name.c_str(), rel))
            return sceMcResNoEntry;
        // Without SCE_CREAT, a read of zero bytes tests whether the file can be opened, and its
        // negative result becomes the result of the open.
        int result = (r.mode & SCE_CREAT)            ? McCardCreate(folder, rel)
                     : McCardIsDir(folder, rel) == 0 ? sceMcResNoEntry
                                                     : McCardRead(folder, rel, 0, nullptr, 0);
        if (result < 0)
            return result;
        for (int fd = 0; fd < kHandles; ++fd)
            if (!s_Handles[fd].used)
            {
                s_Handles[fd] = Handle{true, port, rel, r.mode, 0};
                return fd;
            }
        return sceMcResUpLimitHandle;
    }
    case OP_READ:
    case OP_WRITE:
    {
        // Looked up again because the card may have been taken out and put back since the request
        // started, which frees the handle.
        Handle* h = FindHandle(r.fd);
        if (!h)
            return sceMcResNoEntry;
        int n;
        if (r.op == OP_READ)
        {
            if (!(h->mode & SCE_RDONLY))
                return sceMcResDeniedPermit;
            n = McCardRead(folder, h->rel, h->pos, r.dest, r.size);
        }
        else
        {
            // SCE_CREAT alone permits writing but not reading, as it lacks the SCE_RDONLY bit.
            if (!(h->mode & (SCE_WRONLY | SCE_CREAT)))
                return sceMcResDeniedPermit;
            n = McCardWrite(folder, h->rel, h->pos, r.data.data(), (int)r.data.size(), freeClusters);
            if (n >= 0)
                s_Log.push_back(h->rel);
        }
        // Moves by the bytes transferred, not those asked for: a 100-byte read that yields 60
        // advances by 60. Errors leave the position unchanged.
        if (n > 0)
            h->pos += n;
        return n;
    }
    case OP_CLOSE:
        // The index is in range because sceMcClose checked it; clearing a handle already forgotten
        // does no harm.
        s_Handles[r.fd] = Handle();
        return sceMcResSucceed;
    case OP_DELETE:
        return McCardResolve(s_Cwd[port], r.name.c_str(), rel) ? McCardDelete(folder, rel) : sceMcResNoEntry;
    case OP_RENAME:
        return McCardResolve(s_Cwd[port], r.name.c_str(), rel) ? McCardRename(folder, rel, r.newName) : sceMcResNoEntry;
    default:
        return sceMcResNoEntry;
    }
}
} // namespace

host::string HOST_McCardFolder(int port)
{
    const host::string& root = HOST_Config().cardsRoot.empty() ? HOST_Config().outDir : HOST_Config().cardsRoot;
    return root + (port ? "/card1" : "/card0");
}

void HOST_McReset()
{
    s_InitResult  = 0;
    s_CardLatency = 1;
    s_Req         = Request();
    s_CardScript.clear();
    s_Log.clear();
    for (int p = 0; p < kPorts; ++p)
    {
        s_Inserted[p] = true;
        ForgetPort(p);
    }
}

void HOST_McSetInitResult(int result) { s_InitResult = result; }

void HOST_McSetInserted(int port, bool inserted)
{
    if (port < 0 || port >= kPorts)
        return;
    // Inserting forgets nothing, so repeating it for a card already in place does not make it look
    // changed.
    if (!inserted)
        ForgetPort(port);
    s_Inserted[port] = inserted;
}

void HOST_McSetLatency(int polls) { s_CardLatency = polls < 0 ? 0 : polls; }

void HOST_McScript(int frame, int port, bool inserted)
{
    s_CardScript.push_back(CardScriptLine{frame, port, inserted});
}

const host::vector<host::string>& HOST_McWriteLog() { return s_Log; }

int HOST_McOpenHandles()
{
    int n = 0;
    for (const Handle& h : s_Handles)
        n += h.used;
    return n;
}

int sceMcInit(void) { return s_InitResult; }

int sceMcGetInfo(int port, int slot, int* type, int* free, int* format)
{
    if (!ValidCardPort(port, slot) || StartOp(OP_GETINFO, port) != 0)
        return -1;
    s_Req.type   = type;
    s_Req.free   = free;
    s_Req.format = format;
    return 0;
}

namespace
{
int StartNamed(Op op, int port, int slot, const char* name)
{
    if (!ValidCardPort(port, slot) || !name || StartOp(op, port) != 0)
        return -1;
    s_Req.name = name;
    return 0;
}
} // namespace

int sceMcGetEntSpace(int port, int slot, const char* path) { return StartNamed(OP_GETENTSPACE, port, slot, path); }

int sceMcMkdir(int port, int slot, const char* name) { return StartNamed(OP_MKDIR, port, slot, name); }

int sceMcChdir(int port, int slot, const char* newDir, char* oldDir)
{
    // Cleared at the call itself, even when the request is then refused.
    if (oldDir)
        *oldDir = 0;
    return StartNamed(OP_CHDIR, port, slot, newDir);
}

int sceMcGetDir(int port, int slot, const char* name, unsigned, int maxent, sceMcTblGetDir* table)
{
    if (!table || StartNamed(OP_GETDIR, port, slot, name) != 0)
        return -1;
    s_Req.maxent = maxent;
    s_Req.table  = table;
    return 0;
}

int sceMcOpen(int port, int slot, const char* name, int mode)
{
    if (StartNamed(OP_OPEN, port, slot, name) != 0)
        return -1;
    s_Req.mode = mode;
    return 0;
}

int sceMcRead(int fd, void* buffer, int size)
{
    Handle* h = FindHandle(fd);
    if (!h || !buffer || size < 0 || StartOp(OP_READ, h->port) != 0)
        return -1;
    s_Req.fd   = fd;
    s_Req.dest = buffer;
    s_Req.size = size;
    return 0;
}

int sceMcWrite(int fd, const void* buffer, int size)
{
    Handle* h = FindHandle(fd);
    if (!h || (!buffer && size) || size < 0 || StartOp(OP_WRITE, h->port) != 0)
        return -1;
    s_Req.fd = fd;
    // Copied now, so the caller may reuse its buffer before the sync.
    s_Req.data.assign((const unsigned char*)buffer, (const unsigned char*)buffer + size);
    return 0;
}

int sceMcClose(int fd)
{
    Handle* h = FindHandle(fd);
    if (!h || StartOp(OP_CLOSE, h->port) != 0)
        return -1;
    s_Req.fd = fd;
    return 0;
}

int sceMcDelete(int port, int slot, const char* name) { return StartNamed(OP_DELETE, port, slot, name); }

int sceMcRename(int port, int slot, const char* origName, const char* newName)
{
    if (!newName || StartNamed(OP_RENAME, port, slot, origName) != 0)
        return -1;
    s_Req.newName = newName;
    return 0;
}

int sceMcFormat(int port, int slot)
{
    if (!ValidCardPort(port, slot) || StartOp(OP_FORMAT, port) != 0)
        return -1;
    return 0;
}

int sceMcSync(int mode, int* cmd, int* result)
{
    if (s_Req.op == OP_NONE)
        return sceMcExecIdle;
    // Mode 0 skips the remaining polls instead of waiting. With latency 1, mode 1 answers
    // sceMcExecRun once and finishes on the second call.
    if (mode != 0 && s_Req.polls > 0)
    {
        --s_Req.polls;
        return sceMcExecRun;
    }
    Request r = std::move(s_Req);
    // Moving from s_Req leaves its op set, so this reset is what frees the slot and makes the next
    // sync answer idle.
    s_Req     = Request();
    int value = ExecuteRequest(r);
    if (cmd)
        *cmd = r.op;
    if (result)
        *result = value;
    return sceMcExecFinish;
}
