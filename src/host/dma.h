// DMA controller library and the DMA/VIF/GIF registers the engine writes.
// Sends run synchronously: a send walks its chain, feeds the VIF1 or GIF
// model, and then raises the channel's end interrupt, whose handlers run as
// soon as no other handler is running.
#pragma once

#include "host/arena.h"
#include "host/types.h"

enum
{
    SCE_DMA_VIF0    = 0,
    SCE_DMA_VIF1    = 1,
    SCE_DMA_GIF     = 2,
    SCE_DMA_fromIPU = 3,
    SCE_DMA_toIPU   = 4,
    SCE_DMA_fromSPR = 8,
    SCE_DMA_toSPR   = 9,
};

// DMA tag ids as they sit in byte 3 (bits 4-6, interrupt request in bit 7).
enum
{
    DMA_TAG_REFE = 0x00,
    DMA_TAG_CNT  = 0x10,
    DMA_TAG_NEXT = 0x20,
    DMA_TAG_REF  = 0x30,
    DMA_TAG_REFS = 0x40,
    DMA_TAG_CALL = 0x50,
    DMA_TAG_RET  = 0x60,
    DMA_TAG_END  = 0x70,
    DMA_TAG_IRQ  = 0x80,
};

// One DMA tag quadword. Bytes 8-15 reach the hardware only with tag
// transfer on; the engine keeps its backward chain link in bytes 8-11.
struct alignas(16) _sceDmaTag
{
    u16                qwc;
    u8                 mark;
    u8                 id;
    addr32<void>       addr;
    addr32<_sceDmaTag> link;
    u32                pad;
};
static_assert(sizeof(_sceDmaTag) == 16);

// Channel control register fields (CHCR).
enum
{
    DMA_CHCR_DIR   = 0x001,
    DMA_CHCR_CHAIN = 0x004, // MOD = 1
    DMA_CHCR_TTE   = 0x040,
    DMA_CHCR_TIE   = 0x080,
    DMA_CHCR_STR   = 0x100,
};

// A channel's register block (CHCR, MADR, QWC, TADR at 16-byte strides).
struct sceDmaChan
{
    u32 chcr;
    u32 pad0[3];
    u32 madr;
    u32 pad1[3];
    u32 qwc;
    u32 pad2[3];
    u32 tadr;
    u32 pad3[3];
};

struct sceDmaEnv
{
    u8           sts;
    u8           std;
    u8           mfd;
    u8           rcycle;
    u16          express;
    u16          notify;
    u16          sqwc;
    u16          tqwc;
    addr32<void> rbadr;
    u32          rbmsk;
};

int         sceDmaReset(int mode);
sceDmaChan* sceDmaGetChan(int id);
// Chain mode from the tag at TAG; normal mode for QWC quadwords at ADDR.
// 0 when the transfer ran, -1 when the channel is still busy or invalid.
int sceDmaSend(sceDmaChan* chan, void* tag);
int sceDmaSendN(sceDmaChan* chan, void* addr, int qwc);
// Mode 0 waits, mode 1 polls: 0 when the channel is idle; otherwise 1 when
// polling and -1 when waiting (nothing could ever finish it here).
int        sceDmaSync(sceDmaChan* chan, int mode, int timeout);
sceDmaEnv* sceDmaGetEnv(sceDmaEnv* env);
int        sceDmaPutEnv(sceDmaEnv* env);

// Kernel side of the DMA-end interrupts.
typedef int (*DmacHandler)(int channel);
int  AddDmacHandler(int channel, DmacHandler handler, int next);
int  RemoveDmacHandler(int channel, int id);
int  EnableDmac(int channel);
int  DisableDmac(int channel);
void ExitHandler();

// Registers the engine writes directly, by their console addresses.
enum : u32
{
    VIF1_STAT  = 0x10003C00,
    VIF1_FBRST = 0x10003C10,
    GIF_CTRL   = 0x10003000,
    GIF_MODE   = 0x10003010,
    GIF_STAT   = 0x10003020,
    D1_CHCR    = 0x10009000,
    D1_MADR    = 0x10009010,
    D1_QWC     = 0x10009020,
    D1_TADR    = 0x10009030,
    D2_CHCR    = 0x1000A000,
    D2_MADR    = 0x1000A010,
    D2_QWC     = 0x1000A020,
    D2_TADR    = 0x1000A030,
    D_CTRL     = 0x1000E000,
    D_STAT     = 0x1000E010,
    D_PCR      = 0x1000E020,
    VIF1_FIFO  = 0x10005000,
};

// D_STAT: channel interrupt status in bits 0-9 (write 1 clears), channel
// interrupt mask in bits 16-25 (write 1 toggles).
void HOST_WriteRegister(u32 address, u32 value);
u32  HOST_ReadRegister(u32 address);
// A 128-bit write into a FIFO (VIF1_FIFO): the quadword goes straight to the VIF.
void HOST_WriteFifo(u32 address, const void* quadword);

// Test and inspection side.
// Restores the power-on state of the DMA controller, VIF1, GIF and VU1 and
// removes every handler.
void HOST_DmaResetAll();
// Number of chain errors (call depth, bad tag, runaway chain) seen since reset.
int HOST_DmaErrors();
// True while CHANNEL's transfer has not ended (held at path 3 or stalled).
bool HOST_DmaBusy(int channel);
