// The development kit's "host:" file calls, served from host folders:
// reads from the host root (falling back to the output folder, so a run can
// read back what it wrote), writes into the output folder.
#pragma once

enum
{
    SCE_RDONLY = 0x0001,
    SCE_WRONLY = 0x0002,
    SCE_RDWR   = 0x0003,
    SCE_APPEND = 0x0100,
    SCE_CREAT  = 0x0200,
    SCE_TRUNC  = 0x0400,
};

enum
{
    SCE_SEEK_SET = 0,
    SCE_SEEK_CUR = 1,
    SCE_SEEK_END = 2,
};

// Descriptor >= 0, or negative on failure.
int sceOpen(const char* name, int flags, ...);
int sceClose(int fd);
int sceRead(int fd, void* buffer, int bytes);
int sceWrite(int fd, const void* buffer, int bytes);
int sceLseek(int fd, int offset, int whence);
