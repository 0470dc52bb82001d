// Disc library. The disc is a folder (HOST_Config().discRoot): every regular
// file inside it gets a run of 2,048-byte sectors, files laid one after
// another in the order of their upper-case paths, so sector reads behave as on
// a pressed disc. Names arrive as the console spells them ("\DATA\FILE.EXT;1")
// and are found without regard to case, never outside the folder.
#pragma once

#include "host/allocator.h"
#include "host/types.h"

enum
{
    SCECdINIT = 0x00, // sceCdInit: initialise
    SCECdEXIT = 0x05, // sceCdInit: shut the library down

    SCECdMmodeCd  = 1,
    SCECdMmodeDvd = 2,

    SCECdNODISC      = 0x00,
    SCECdDETCT       = 0x01,
    SCECdPS2DVD      = 0x14,
    SCECdIllgalMedia = 0xFF,

    SCECdStatStop  = 0x00,
    SCECdStatSpin  = 0x02,
    SCECdStatRead  = 0x06,
    SCECdStatPause = 0x0A,
    SCECdStatSeek  = 0x12,

    SCECdErNO   = 0x00,
    SCECdErREAD = 0x30,
};

enum
{
    kCdSectorBytes = 2048,
};

// Directory record of one file: 36 bytes as the console stores it.
struct sceCdlFILE
{
    u32  lsn;      // first logical sector
    u32  size;     // bytes
    char name[16]; // short name, cut to fit
    u8   date[8];
    u32  flag;
};
static_assert(sizeof(sceCdlFILE) == 36, "directory record layout");

struct sceCdRMode
{
    u8 trycount;
    u8 spindlctrl;
    u8 datapattern;
    u8 pad;
};

int sceCdInit(int mode);
int sceCdGetDiskType(void);
int sceCdMmode(int media);
// 1 when found (the record is filled), 0 when not.
int sceCdSearchFile(sceCdlFILE* file, const char* name);
// Issues a read of SECTORS sectors from LSN into BUFFER; 1 when the drive
// took the command, 0 when it is busy and the command must be issued again.
// The data arrive when the command ends (sceCdSync).
int sceCdRead(u32 lsn, u32 sectors, void* buffer, sceCdRMode* mode);
// Mode 0 waits for the command to end and returns 0; mode 1 returns 1 while
// it is still under way and 0 once it has ended.
int sceCdSync(int mode);
int sceCdStatus(void);
// Error of the last command that ended (SCECdErNO when none).
int sceCdGetError(void);
int sceFsReset(void);

// The I/O processor's reboot with a replacement image. Reboots are recorded
// and succeed (unless a test has queued failures).
int sceSifRebootIop(const char* image);
int sceSifSyncIop(void);

// Test and inspection side.
struct HostCdStats
{
    host::vector<host::string> searches;         // names given to sceCdSearchFile
    int                        reads        = 0; // read commands accepted
    int                        rejected     = 0; // read commands refused as busy
    int                        inits        = 0; // sceCdInit calls of any mode
    int                        lastInitMode = -1;
    int                        media        = 0; // last sceCdMmode
    int                        fsResets     = 0;
    host::vector<u32>          readSectors; // sector count of each accepted read
    host::vector<u32>          readLsns;    // first sector of each accepted read
    sceCdRMode                 lastMode = {};
    host::vector<host::string> iopReboots;
    int                        iopSyncs = 0;
};
const HostCdStats& HOST_CdStats();
// Forgets all statistics, injected faults and the pending command, and
// rescans the disc folder.
void HOST_CdReset();
// The disc type sceCdGetDiskType reports, after DETECTING polls that report
// SCECdDETCT.
void HOST_CdSetDiskType(int type, int detectingPolls = 0);
// Polls of sceCdSync(1) that report "still under way" for each command.
void HOST_CdSetBusyPolls(int polls);
// The next COUNT read commands end with ERROR.
void HOST_CdInjectReadErrors(int count, int error = SCECdErREAD);
// The next COUNT sceCdRead calls find the drive busy.
void HOST_CdInjectBusy(int count);
// The next COUNT sceSifRebootIop / sceSifSyncIop calls fail.
void HOST_CdInjectIopFailures(int rebootFailures, int syncFailures);
// True while a read command is under way.
bool HOST_CdBusy();
// Where the named file lies on the disc: false when it is not there.
bool HOST_CdLocate(const char* name, u32& lsn, u32& size);
