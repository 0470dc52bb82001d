#include "host/kernel.h"

void FlushCache(int) {}

void SyncDCache(void*, void*) {}

void ExpandScratchPad(unsigned int) {}
