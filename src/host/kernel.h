// Kernel services the engine calls. The main processor's caches do not exist
// here, so cache write-backs only mark the point where DMA may read memory.
#pragma once

void FlushCache(int mode);
// Writes back and invalidates the data cache over [start, end) before a
// transfer lands there.
void SyncDCache(void* start, void* end);

// Interrupt controller causes.
enum
{
    INTC_TIM0 = 9,
    INTC_TIM1 = 10,
};

// Interrupt handlers (see host/machine/intc.h for when they run). A handler
// gets its cause; AddIntcHandler returns the handle that RemoveIntcHandler
// takes, or -1.
int AddIntcHandler(int cause, int (*handler)(int cause), int next);
int RemoveIntcHandler(int cause, int handle);
int EnableIntc(int cause);
int DisableIntc(int cause);
// Disable and enable interrupts; each returns whether they were enabled.
int DI();
int EI();

// Makes the scratch-pad's expanded mapping available at ADDRESS; the host's
// scratch-pad is a plain buffer, so only the call's place in the sequence
// remains.
void ExpandScratchPad(unsigned int address);

// The 16 KB scratch-pad: one zero-filled, 64-byte aligned buffer in the
// arena, made on first use and never freed.
constexpr unsigned int kScratchPadBytes = 16 * 1024;
unsigned char*         HOST_ScratchPad();
