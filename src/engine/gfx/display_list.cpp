/*
 * Builds DMA chains in a buffer of two halves, one of which is filled at a time. Reserve hands out
 * space at the cursor, AddTag places a tag there and chains it, and Switch starts over in the
 * other half. Init must come before the first Reserve, and AddDMAEnd closes both global lists.
 */
#include "engine/gfx/display_list.h"

#include "base/x_memory.h"
#include "host/fatal.h"
#include "host/memory.h"

#include <cstring>

display_list DList;
display_list GifList;

namespace
{
u8* AlignUp64(uintptr_t a) { return reinterpret_cast<u8*>((a + 63) & ~uintptr_t(63)); }
} // namespace

display_list::~display_list() { Kill(); }

void display_list::Init(s32 size)
{
    if (m_Block)
        x_free(m_Block);
    if (size < 0)
        HOST_Fatal("display list: bad size %d", (int)size);
    // Each half may lose up to 63 bytes to alignment, hence the extra 64 for each.
    m_Block = x_fn_malloc((size + 64) * 2, __FILE__, __LINE__);
    if (!m_Block)
        HOST_Fatal("display list: no memory for two halves of %d bytes", (int)size);
    m_Size      = size;
    m_FirstHalf = AlignUp64((uintptr_t)m_Block);
    // Both halves hold SIZE bytes even when SIZE is not a multiple of 64.
    m_SecondHalf  = AlignUp64((uintptr_t)m_FirstHalf + size);
    m_CurrentHalf = HOST_Uncached(m_FirstHalf);
    m_Cursor      = m_CurrentHalf;
    m_LastTag     = nullptr;
    m_LastCall    = nullptr;
}

void display_list::Kill()
{
    if (m_Block)
        x_free(m_Block);
    m_Cursor      = nullptr;
    m_CurrentHalf = nullptr;
    m_Block       = nullptr;
    m_Size        = 0;
    m_LastTag     = nullptr;
    m_LastCall    = nullptr;
}

void display_list::Switch()
{
    // Compared by physical address because Init stores the uncached form of the pointer.
    m_CurrentHalf = HOST_Physical(m_CurrentHalf) == m_SecondHalf ? m_FirstHalf : m_SecondHalf;
    m_Cursor      = m_CurrentHalf;
    // The last tag and call lie in the half just left, so the new chain must not refer to them.
    m_LastTag     = nullptr;
    m_LastCall    = nullptr;
}

u8* display_list::HalfEnd() const { return m_CurrentHalf + m_Size; }

// Running out of room is fatal, so callers need not test the result. After Kill the null cursor
// counts as no space.
u8* display_list::Reserve(u32 bytes)
{
    if (bytes & 15)
        HOST_Fatal("display list: packet of %u bytes is not whole quadwords", bytes);
    if (!m_Cursor || bytes > BytesFree())
        HOST_Fatal("display list overflow: %u bytes asked, %u free of %d", bytes, m_Cursor ? BytesFree() : 0,
                   (int)m_Size);
    u8* p = m_Cursor;
    m_Cursor += bytes;
    return p;
}

_sceDmaTag* display_list::AddTag(u8 id, u16 qwc, void* addr)
{
    _sceDmaTag* tag = reinterpret_cast<_sceDmaTag*>(Reserve(16));
    tag->qwc        = qwc;
    tag->mark       = 0;
    tag->id         = id;
    tag->addr       = addr;
    tag->pad        = 0;
    ChainTag(tag);
    return tag;
}

// Fills a tag in the caller's own memory without chaining it. The size is cut to whole quadwords:
// 144 bytes give 9.
void display_list::BuildSublistDmaRet(_sceDmaTag* tag, unsigned int bytes)
{
    tag->qwc  = (u16)(bytes / 16);
    tag->mark = 0;
    tag->id   = DMA_TAG_RET;
    tag->addr = nullptr;
    tag->link = nullptr;
    tag->pad  = 0;
}

void display_list::LinkDmaCall(_sceDmaTag* subList) { m_LastCall = AddTag(DMA_TAG_CALL, 0, subList); }

void AddDMAEnd()
{
    DList.AddTag(DMA_TAG_END | DMA_TAG_IRQ, 0, nullptr);
    GifList.AddTag(DMA_TAG_END | DMA_TAG_IRQ, 0, nullptr);
}
