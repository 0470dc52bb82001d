// The GS's front end on a thread of its own (gs_front.cpp).
#pragma once

#include <cstdint>

namespace gs
{
// Waits until the front thread has run everything handed to it: anything
// else that reads or changes the GS's state calls it first.
void FrontSync();
// The drawing threads asked for changed (after FrontSync).
void FrontThreadsSet(unsigned threads);
// Hand the write to the front thread; false when it runs here instead.
bool FrontWriteReg(unsigned addr, uint64_t data);
bool FrontWriteImage(const void* data, unsigned bytes);
bool FrontWritePriv(unsigned which, uint64_t value);
bool FrontVSync();
bool FrontFrameShown();

// What the front thread runs.
void WriteAdNow(const uint32_t* q, unsigned loops);
void WriteVerticesNow(bool uv, const uint32_t* q, unsigned loops, uint32_t& latched);
void WriteRegNow(unsigned addr, uint64_t data);
void WriteImageNow(const void* data, unsigned bytes);
void WritePrivNow(unsigned which, uint64_t value);
void VSyncNow();
void FrameShownNow();
} // namespace gs
