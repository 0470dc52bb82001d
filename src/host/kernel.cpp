/*
 * Cache and mapping calls do nothing; the scratch-pad is one arena object shared by all callers.
 */
#include "host/kernel.h"

#include "host/arena.h"

void FlushCache(int) {}

void SyncDCache(void*, void*) {}

void ExpandScratchPad(unsigned int) {}

unsigned char* HOST_ScratchPad()
{
    struct alignas(64) Pad
    {
        unsigned char bytes[kScratchPadBytes];
    };
    return HOST_ArenaStatic<Pad>().bytes;
}
