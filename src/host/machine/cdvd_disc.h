// The disc image behind the disc and streaming calls: an index of the files
// in the disc folder with their sector ranges, and reads by sector or by file.
#pragma once

#include "host/allocator.h"
#include "host/types.h"

struct HostDiscEntry
{
    host::string hostPath; // file inside the disc folder
    host::string key;      // upper-case path relative to the root, '/' separated
    u32          lsn;
    u32          size;
};

enum
{
    kHostDiscFirstSector = 32, // the files start after the volume's own sectors
    kHostDiscSectorBytes = 2048,
};

// Scans the disc folder again (also done when the configured folder changes).
void HostDisc_Rescan();
// The file a console-style name stands for, or null.
const HostDiscEntry* HostDisc_Find(const char* name);
// Copies BYTES bytes of the file from OFFSET; bytes past its end read as 0.
void HostDisc_ReadFile(const HostDiscEntry& entry, u32 offset, void* dest, u32 bytes);
// Copies whole sectors; sectors past a file's end or between files read as 0.
void HostDisc_ReadSectors(u32 lsn, u32 sectors, void* dest);
