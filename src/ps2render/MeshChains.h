// What the meshes' prebuilt DMA chains share: the alignment DMA memory
// takes and the writing of one tag.
#pragma once

#include "host/dma.h"

#include <cstddef>
#include <cstring>

constexpr size_t MESH_DMA_ALIGN = 128;

inline void MESH_SetTag(_sceDmaTag& t, u8 id, const void* addr, int qwc)
{
    std::memset(&t, 0, sizeof t);
    t.qwc  = u16(qwc);
    t.id   = id;
    t.addr = const_cast<void*>(addr);
}
