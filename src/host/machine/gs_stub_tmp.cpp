// Temporary definitions so that callers link while the model is written.
#include "host/gs.h"

#include <cstring>
#include <vector>

namespace
{
HostGsPrivRegs                g_priv;
std::vector<HostGsTraceEntry> g_trace;
bool                          g_tracing;
// 4u << 20 is 4,194,304 bytes, zero-filled by the vector. Nothing here resizes it, so the pointer
// HOST_GsLocalMemory hands out stays valid until static destruction.
std::vector<unsigned char>    g_mem(4u << 20);
std::vector<unsigned char>    g_pic(GS_PICTURE_WIDTH* GS_PICTURE_HEIGHT * 3);
} // namespace

// Clears the privileged registers alone: the trace, the tracing flag, local memory and the picture
// keep what they hold.
void HOST_GsReset() { std::memset(&g_priv, 0, sizeof g_priv); }
void HOST_GsWriteReg(unsigned addr, unsigned long long data)
{
    // Writes are kept in call order while tracing, and dropped otherwise.
    if (g_tracing)
        g_trace.push_back({addr, data});
}
void                  HOST_GsPackedTagStart() {}
void                  HOST_GsWritePacked(unsigned, const void*) {}
void                  HOST_GsWriteImage(const void*, unsigned) {}
// The result is 0 whatever size is asked for, and the caller's buffer is left untouched.
unsigned              HOST_GsReadImage(void*, unsigned) { return 0; }
void                  HOST_GsWritePriv(unsigned, unsigned long long) {}
unsigned long long    HOST_GsReadPriv(unsigned) { return 0; }
const HostGsPrivRegs& HOST_GsPrivRegs() { return g_priv; }
void                  HOST_GsVSync() {}
void                  HOST_GsComposePicture() {}
const unsigned char*  HOST_GsPicture() { return g_pic.data(); }
unsigned              HOST_GsPicturePixel(unsigned, unsigned) { return 0; }
unsigned              HOST_GsReadPixel(unsigned, unsigned, unsigned, unsigned, unsigned) { return 0; }
void                  HOST_GsWritePixel(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) {}
unsigned char*        HOST_GsLocalMemory() { return g_mem.data(); }
void                  HOST_GsTraceStart()
{
    // Emptied first, so a second start discards the earlier trace rather than appending to it.
    g_trace.clear();
    g_tracing = true;
}
// The entries stay readable through HOST_GsTrace until the next start.
void                                 HOST_GsTraceStop() { g_tracing = false; }
// This is the live vector, not a copy: a register write while tracing may reallocate it and
// invalidate iterators.
const std::vector<HostGsTraceEntry>& HOST_GsTrace() { return g_trace; }
