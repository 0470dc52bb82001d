// The I/O processor's module loading and remote-call set-up. Nothing runs on
// an I/O processor here: loads and reboots are recorded and succeed, unless a
// test has queued failure codes.
#pragma once

#include "host/allocator.h"

int sceSifInitRpc(unsigned int mode);
int sceSifLoadModule(const char* path, int argLength, const char* args);

// Test and inspection side.
struct HostIopLoad
{
    host::string path;
    int          argLength;
};
const host::vector<HostIopLoad>& HOST_IopLoads();
// Results handed out by the next sceSifLoadModule calls, in order; once the
// queue is empty loads succeed again.
void HOST_IopQueueLoadResults(const host::vector<int>& results);
void HOST_IopReset();
int  HOST_IopRpcInits();
