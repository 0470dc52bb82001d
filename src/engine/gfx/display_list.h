// The two double-buffered DMA chains every GS packet writer appends to:
// `DList` (VIF1 channel) and `GifList` (GIF channel, path 3).
#pragma once

#include "base/x_types.h"
#include "host/dma.h"

struct display_list
{
    u8*         m_Cursor;      // next free byte
    u8*         m_FirstHalf;   // 64-byte aligned
    u8*         m_SecondHalf;  // 64-byte aligned
    u8*         m_CurrentHalf; // the half written this frame
    void*       m_Block;       // heap block holding both halves
    s32         m_Size;        // bytes per half
    _sceDmaTag* m_LastTag;     // last tag written this frame, or null
    _sceDmaTag* m_LastCall;    // last CALL tag written by LinkDmaCall

    ~display_list();

    // Allocates both halves of SIZE bytes (freeing any previous block) and
    // starts writing the first half.
    void Init(s32 size);
    // Frees the block and zeroes the record.
    void Kill();
    // Starts writing the other half, with no tags in it yet.
    void Switch();

    // Room for BYTES (whole quadwords) at the cursor, which moves past it.
    // A packet that does not fit in the half stops the program.
    u8* Reserve(u32 bytes);
    // Links TAG into the frame's backward tag chain and makes it the last tag.
    void ChainTag(_sceDmaTag* tag)
    {
        tag->link = m_LastTag;
        m_LastTag = tag;
    }
    // Appends a chained tag with no data of its own.
    _sceDmaTag* AddTag(u8 id, u16 qwc, void* addr);

    static void BuildSublistDmaRet(_sceDmaTag* tag, unsigned int bytes);
    void        LinkDmaCall(_sceDmaTag* subList);
    void        LinkDmaSetLast(_sceDmaTag* tag) { m_LastCall = tag; }

    u32 BytesFree() const { return (u32)(HalfEnd() - m_Cursor); }
    u8* HalfEnd() const;
};

extern display_list DList;
extern display_list GifList;

// Ends both lists with an END tag that raises the channel interrupt.
void AddDMAEnd();
