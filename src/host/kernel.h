// Kernel services the engine calls. The main processor's caches do not exist
// here, so cache write-backs only mark the point where DMA may read memory.
#pragma once

void FlushCache(int mode);
