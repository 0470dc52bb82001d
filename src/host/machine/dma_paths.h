// Links between the DMA controller, VIF1, VU1 and the GIF models.
#pragma once

#include "host/types.h"

// VIF1: consumes NWORDS words that sit at word positions FIRSTPOS.. of
// quadwords. Returns false when the VIF stalled and takes no more.
bool VIF1_Feed(const u32* words, unsigned nwords, unsigned firstPos);
void VIF1_Reset();
bool VIF1_Path3Masked();
void VIF1_PowerOn();

// GIF.
void GIF_Feed(int path, const u32* quadwords, unsigned qwc);
// As GIF_Feed, but stops where the path falls idle (the end of the packet);
// the quadwords taken.
unsigned GIF_FeedPacket(int path, const u32* quadwords, unsigned qwc);
void     GIF_Reset();
void     GIF_ResetPath(int path);
bool     GIF_Path3Held(); // path 3 masked by the VIF or by GIF_MODE
void     GIF_SetMode(u32 mode);
u32      GIF_Mode();

// DMA: the GIF channel waiting at a masked path 3 goes on.
void DMA_ResumePath3();
void DMA_DeliverInterrupts();

// VU1.
void VU1_Start(u32 address, bool resume, u32 top, u32 itop);
void VU1_PowerOn();
// MPG wrote micro memory: images are checked again at their next start.
void VU1_MicroWritten();
