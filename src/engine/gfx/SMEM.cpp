#include "engine/gfx/SMEM.h"

#include "base/x_memory.h"
#include "host/fatal.h"

namespace
{
u32 s_Initialised = 0;
u8* s_Section[2]  = {nullptr, nullptr};
u32 s_SectionSize = 0;
s32 s_Active      = 0;
u8* s_StackTop    = nullptr;
u8* s_BufferPoint = nullptr;
u8* s_SavePoint[SMEM_MAX_SAVE_POINTS];
s32 s_SaveIndex = 0;
} // namespace

void InitializeSection()
{
    s_StackTop     = s_Section[s_Active];
    s_SavePoint[0] = s_StackTop;
    s_BufferPoint  = s_StackTop + s_SectionSize;
    s_SaveIndex    = 0;
}

void SMEM_InitModule(int bytes)
{
    if (bytes < 0)
        HOST_Fatal("scratch memory: bad size %d", bytes);
    s_SectionSize = ((u32)bytes + 15) & ~15u;
    s_Section[0]  = static_cast<u8*>(x_fn_malloc((int)s_SectionSize, __FILE__, __LINE__));
    s_Section[1]  = static_cast<u8*>(x_fn_malloc((int)s_SectionSize, __FILE__, __LINE__));
    if (!s_Section[0] || !s_Section[1])
        HOST_Fatal("scratch memory: no memory for two sections of %u bytes", s_SectionSize);
    s_Active = 0;
    InitializeSection();
    s_Initialised = 1;
}

void SMEM_KillModule()
{
    if (!s_Initialised)
        return;
    x_free(s_Section[0]);
    x_free(s_Section[1]);
    s_Section[0] = s_Section[1] = nullptr;
    s_Initialised               = 0;
    // Nothing may be handed out of the freed sections any more.
    s_StackTop = s_BufferPoint = s_SavePoint[0] = nullptr;
    s_SaveIndex                                 = 0;
}

void SMEM_Toggle()
{
    s_Active = 1 - s_Active;
    InitializeSection();
}

void* SMEM_StackAlloc(int bytes)
{
    if (bytes < 0 || !s_Initialised)
        return nullptr;
    u32 size   = ((u32)bytes + 31) & ~31u;
    u8* result = s_StackTop;
    // The top stays advanced past the end, so later allocations fail too;
    // it is only kept from leaving the engine's address space.
    const u64 top = (u64)HOST_Addr(s_StackTop) + size;
    s_StackTop    = top > 0xFFFFFFFFull ? s_BufferPoint : HOST_Ptr<u8>((u32)top);
    if (top >= (u64)HOST_Addr(s_BufferPoint))
        return nullptr;
    return result;
}

int SMEM_StackPushMarker()
{
    if (s_SaveIndex >= SMEM_MAX_SAVE_POINTS - 1)
        HOST_Fatal("scratch memory: more than %d save points pushed", SMEM_MAX_SAVE_POINTS - 1);
    s_SavePoint[++s_SaveIndex] = s_StackTop;
    return (int)(s_BufferPoint - s_StackTop);
}

void SMEM_StackPopToMarker()
{
    // A pop without a push restores save point 0 (the section start) and
    // leaves the index at -1; a second one would read before the table.
    if (s_SaveIndex < 0)
        HOST_Fatal("scratch memory: save point popped that was never pushed");
    s_StackTop = s_SavePoint[s_SaveIndex--];
}
