// Memory-card library. Each port's card is a folder (HOST_McCardFolder: DIR/card0
// and DIR/card1 under the cards folder); a card is in its port while its folder
// exists and it has not been taken out by a script or a test. Every request
// starts at once and reports its result on a later sceMcSync, acting on the
// folder only then, so a card pulled in between makes the request fail.
#pragma once

#include "host/allocator.h"
#include "host/types.h"

// Results of requests (negative values are errors).
enum
{
    sceMcResSucceed       = 0,
    sceMcResChangedCard   = -1,  // information: another (formatted) card since the last look
    sceMcResNoFormat      = -2,  // information: another card, without a file system
    sceMcResFullDevice    = -3,  // not enough free clusters
    sceMcResNoEntry       = -4,  // no such file or directory (or it already exists, for make-directory)
    sceMcResDeniedPermit  = -5,  // the file is not open for this access
    sceMcResNotEmpty      = -6,  // delete of a directory that still holds files
    sceMcResUpLimitHandle = -7,  // no free file handle
    sceMcResNoCard        = -10, // no card in the port
};

// Results of sceMcSync.
enum
{
    sceMcExecIdle   = -1, // no request to wait for
    sceMcExecRun    = 0,  // the request is still running
    sceMcExecFinish = 1,  // the request ended; its result is given
};

// Card types.
enum
{
    sceMcTypeNoCard = 0,
    sceMcTypePS1    = 1,
    sceMcTypePS2    = 2,
    sceMcTypePDA    = 3,
};

// sceMcOpen modes.
enum
{
    SCE_RDONLY = 0x0001,
    SCE_WRONLY = 0x0002,
    SCE_RDWR   = 0x0003,
    SCE_CREAT  = 0x0200, // makes the file when missing; the handle may write
};

// File attribute bits of a directory record.
enum
{
    sceMcFileAttrReadable  = 0x0001,
    sceMcFileAttrWriteable = 0x0002,
    sceMcFileAttrFile      = 0x0010,
    sceMcFileAttrSubdir    = 0x0020,
    sceMcFileAttrExists    = 0x8000,
};

struct sceMcStDateTime
{
    u8  resv2;
    u8  sec;
    u8  min;
    u8  hour;
    u8  day;
    u8  month;
    u16 year;
};
static_assert(sizeof(sceMcStDateTime) == 8, "card date layout");

// One record of a directory listing: 64 bytes as the card reports them.
struct sceMcTblGetDir
{
    sceMcStDateTime create;
    sceMcStDateTime modify;
    u32             fileSizeByte;
    u16             attrFile;
    u16             reserve1;
    u32             reserve2;
    u32             pdaAplNo;
    char            entryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64, "card directory record layout");

// Requests: 0 when started, a negative value when refused (another request is
// running, a bad handle or argument).
int sceMcInit(void);
int sceMcGetInfo(int port, int slot, int* type, int* free, int* format);
int sceMcGetEntSpace(int port, int slot, const char* path);
int sceMcMkdir(int port, int slot, const char* name);
int sceMcChdir(int port, int slot, const char* newDir, char* oldDir);
int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int maxent, sceMcTblGetDir* table);
int sceMcOpen(int port, int slot, const char* name, int mode);
int sceMcRead(int fd, void* buffer, int size);
int sceMcWrite(int fd, const void* buffer, int size);
int sceMcClose(int fd);
int sceMcDelete(int port, int slot, const char* name);
// Gives the file or directory ORIGNAME the name NEWNAME in the same directory;
// sceMcResNoEntry when the original is missing or the new name is taken.
int sceMcRename(int port, int slot, const char* origName, const char* newName);
int sceMcFormat(int port, int slot);
// Mode 1 polls; mode 0 waits for the request to end. sceMcExecFinish stores
// the request's number in *cmd and its result in *result (either may be null).
int sceMcSync(int mode, int* cmd, int* result);

// Host side.
// The folder of the card in PORT (0 or 1): HOST_Config().cardsRoot/cardN.
host::string HOST_McCardFolder(int port);
// Forgets requests, handles, current directories and scripted lines; both
// ports inserted; latency 1.
void HOST_McReset();
// The result the next sceMcInit returns (0 = started).
void HOST_McSetInitResult(int result);
// Puts the card of PORT in (its folder must exist to be seen) or takes it out.
void HOST_McSetInserted(int port, bool inserted);
// Polls that answer "running" before a request ends (default 1).
void HOST_McSetLatency(int polls);
// Scripted insertion and removal: applied when the host frame reaches FRAME.
void HOST_McScript(int frame, int port, bool inserted);
// The files written, in order ("DIR/FILE"), since the last reset.
const host::vector<host::string>& HOST_McWriteLog();
// Open file handles (tests check that none is leaked).
int HOST_McOpenHandles();
