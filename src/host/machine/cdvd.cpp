/*
 * Models a disc drive that runs one command at a time and finishes it by polling. A read only
 * records its request; the sectors are copied later, when sceCdSync finds no polls left or is told
 * to block, or when the next accepted read forces the earlier one to end. The calls share one
 * Drive record, which also holds the statistics and the planned failures set through the HOST_Cd
 * functions. File positions and sector contents come from the disc index in cdvd_disc.
 */
#include "host/cdvd.h"

#include "host/machine/cdvd_disc.h"

#include <cstdio>
#include <cstring>

namespace
{
struct DiscCommand
{
    bool  active    = false;
    u32   lsn       = 0;
    u32   sectors   = 0;
    void* buffer    = nullptr;
    // Polling calls of sceCdSync that still answer "busy" before the command may end.
    int   pollsLeft = 0;
    int   error     = SCECdErNO;
};

struct Drive
{
    DiscCommand cmd;
    int         lastError      = SCECdErNO;
    int         diskType       = SCECdPS2DVD;
    int         detectingPolls = 0;
    int         busyPolls      = 0;
    int         errorCount     = 0;
    int         errorCode      = SCECdErREAD;
    int         busyCount      = 0;
    int         rebootFailures = 0;
    int         syncFailures   = 0;
    HostCdStats stats;
};

Drive s_Drive;

// The command ends: its sectors land in the buffer unless it failed, in which
// case the buffer keeps whatever it held.
void FinishCommand()
{
    DiscCommand& c = s_Drive.cmd;
    if (!c.active)
        return;
    if (c.error == SCECdErNO)
        HostDisc_ReadSectors(c.lsn, c.sectors, c.buffer);
    // sceCdGetError sees the result only from here on; while a read is under way it still reports
    // the command before it.
    s_Drive.lastError = c.error;
    c                 = DiscCommand();
}

// Drops the command without copying anything, so the buffer and lastError stay as they were.
void Cancel() { s_Drive.cmd = DiscCommand(); }
} // namespace

int sceCdInit(int mode)
{
    ++s_Drive.stats.inits;
    s_Drive.stats.lastInitMode = mode;
    Cancel();
    if (mode == SCECdINIT)
        HostDisc_Rescan();
    return 1;
}

int sceCdGetDiskType(void)
{
    // With detectingPolls at 2, two calls answer SCECdDETCT and the third gives the type.
    if (s_Drive.detectingPolls > 0)
    {
        --s_Drive.detectingPolls;
        return SCECdDETCT;
    }
    return s_Drive.diskType;
}

int sceCdMmode(int media)
{
    s_Drive.stats.media = media;
    return 1;
}

int sceCdSearchFile(sceCdlFILE* file, const char* name)
{
    s_Drive.stats.searches.push_back(name ? name : "");
    const HostDiscEntry* e = HostDisc_Find(name);
    if (!e || !file)
        return 0;
    // Reached only on a hit, so a failed search leaves the caller's record alone.
    std::memset(file, 0, sizeof(*file));
    file->lsn         = e->lsn;
    file->size        = e->size;
    size_t      slash = e->key.rfind('/');
    // The key "DATA/FILE.EXT" gives the name "FILE.EXT;1", cut to fit the field.
    const char* base  = e->key.c_str() + (slash == host::string::npos ? 0 : slash + 1);
    std::snprintf(file->name, sizeof(file->name), "%s;1", base);
    return 1;
}

int sceCdRead(u32 lsn, u32 sectors, void* buffer, sceCdRMode* mode)
{
    // Tested before FinishCommand, so a rejected read neither ends the pending command nor uses up
    // a planned read error.
    if (s_Drive.busyCount > 0)
    {
        --s_Drive.busyCount;
        ++s_Drive.stats.rejected;
        return 0;
    }
    // The drive runs one command at a time.
    FinishCommand();
    DiscCommand& c = s_Drive.cmd;
    c.active       = true;
    c.lsn          = lsn;
    c.sectors      = sectors;
    c.buffer       = buffer;
    c.pollsLeft    = s_Drive.busyPolls;
    if (s_Drive.errorCount > 0)
    {
        --s_Drive.errorCount;
        c.error = s_Drive.errorCode;
    }
    HostCdStats& st = s_Drive.stats;
    ++st.reads;
    st.readLsns.push_back(lsn);
    st.readSectors.push_back(sectors);
    if (mode)
        st.lastMode = *mode;
    return 1;
}

int sceCdSync(int mode)
{
    DiscCommand& c = s_Drive.cmd;
    if (!c.active)
        return 0;
    // With busyPolls at 2, polling returns 1, 1 and then 0 with the data in place. Mode 0 skips
    // the count and finishes at once.
    if (mode != 0 && c.pollsLeft > 0)
    {
        --c.pollsLeft;
        return 1;
    }
    FinishCommand();
    return 0;
}

int sceCdStatus(void) { return s_Drive.cmd.active ? SCECdStatRead : SCECdStatPause; }

int sceCdGetError(void) { return s_Drive.lastError; }

int sceFsReset(void)
{
    ++s_Drive.stats.fsResets;
    return 0;
}

int sceSifRebootIop(const char* image)
{
    s_Drive.stats.iopReboots.push_back(image ? image : "");
    if (s_Drive.rebootFailures > 0)
    {
        --s_Drive.rebootFailures;
        return 0;
    }
    return 1;
}

int sceSifSyncIop(void)
{
    ++s_Drive.stats.iopSyncs;
    if (s_Drive.syncFailures > 0)
    {
        --s_Drive.syncFailures;
        return 0;
    }
    return 1;
}

const HostCdStats& HOST_CdStats() { return s_Drive.stats; }

// A command still pending is dropped without its data, and planned failures go back to none.
void HOST_CdReset()
{
    s_Drive = Drive();
    HostDisc_Rescan();
}

void HOST_CdSetDiskType(int type, int detectingPolls)
{
    s_Drive.diskType       = type;
    s_Drive.detectingPolls = detectingPolls;
}

// Copied into a command when it is issued, so a pending read keeps its old count.
void HOST_CdSetBusyPolls(int polls) { s_Drive.busyPolls = polls < 0 ? 0 : polls; }

void HOST_CdInjectReadErrors(int count, int error)
{
    s_Drive.errorCount = count;
    s_Drive.errorCode  = error;
}

void HOST_CdInjectBusy(int count) { s_Drive.busyCount = count; }

void HOST_CdInjectIopFailures(int rebootFailures, int syncFailures)
{
    s_Drive.rebootFailures = rebootFailures;
    s_Drive.syncFailures   = syncFailures;
}

bool HOST_CdBusy() { return s_Drive.cmd.active; }

// On a miss LSN and SIZE keep their old values.
bool HOST_CdLocate(const char* name, u32& lsn, u32& size)
{
    const HostDiscEntry* e = HostDisc_Find(name);
    if (!e)
        return false;
    lsn  = e->lsn;
    size = e->size;
    return true;
}
