// The DMA controller: channel registers, source-chain walking for the VIF1
// and GIF channels, and the channel-end interrupts.
#include "host/allocator.h"
#include "host/dma.h"
#include "host/machine/dma_paths.h"
#include "host/picture.h"
#include "host/vif.h"

#include <cstdio>
#include <cstring>

namespace
{
const int kChannels = 10;
// A chain that has not ended after this many tags is taken as a loop.
const unsigned kMaxTags = 1u << 22;

enum WalkResult
{
    WALK_DONE,
    WALK_HELD,  // GIF channel waiting for path 3
    WALK_ERROR, // bad chain or stalled VIF: no interrupt, busy until reset
};

// Progress of one channel's transfer. It outlives a call to Run, so a held GIF transfer can go on
// from where it stopped.
struct Walk
{
    // True from Start until the transfer ends or is reset; held and broken transfers count as
    // active too.
    bool     active = false;
    bool     broken = false; // stopped on an error: busy until reset
    bool     chain  = false;
    u32      tadr   = 0;
    // Return addresses stored by CALL tags, with DEPTH of them in use.
    u32      asr[2] = {0, 0};
    int      depth  = 0;
    unsigned tags   = 0;
    // The tag read last, whose data is still to go.
    bool haveTag  = false;
    u32  dataAddr = 0;
    u32  qwc      = 0;
    u32  next     = 0;
    // The transfer finishes once this tag's data has gone.
    bool endAfter = false;
};

struct ChannelHandler
{
    int         id;
    int         channel;
    DmacHandler fn;
};

sceDmaChan                   s_Chan[kChannels];
Walk                         s_Walk[kChannels];
// In s_Stat, bit N marks the end of channel N and bit 16 + N enables its interrupt: bits 2 and 18
// for channel 2.
u32                          s_Ctrl = 1, s_Stat = 0, s_Pcr = 0;
sceDmaEnv                    s_Env;
host::vector<ChannelHandler> s_Handlers;
int                          s_NextHandlerId = 1;
// Channel ends still to be handed to handlers, one bit per channel, kept apart from s_Stat so that
// delivery can wait.
u32                          s_PendingIrq    = 0;
bool                         s_InHandler     = false;
int                          s_Errors        = 0;

int ChannelIndex(const sceDmaChan* chan)
{
    if (chan < s_Chan || chan >= s_Chan + kChannels)
        return -1;
    return (int)(chan - s_Chan);
}

void ChainError(int ch, const char* what, u32 where)
{
    ++s_Errors;
    std::fprintf(stderr, "DMA channel %d: %s at 0x%08X; transfer stopped\n", ch, what, where);
}

// Clears the walk and the STR bit together, so the program's view of the register agrees with the
// model.
void Stop(int ch)
{
    s_Walk[ch] = Walk();
    s_Chan[ch].chcr &= ~DMA_CHCR_STR;
}

// Sends QWC quadwords at ADDR into the channel's target.
bool TransferQwords(int ch, u32 addr, u32 qwc)
{
    // Returns before the address is looked at, since a tag without data may carry address 0.
    if (qwc == 0)
        return true;
    const u32* p = HOST_Ptr<const u32>(addr);
    // VIF1_Feed counts 32-bit words, four to a quadword. Its false result stops the walk; the GIF
    // branch has no failure to report.
    if (ch == SCE_DMA_VIF1)
        return VIF1_Feed(p, qwc * 4, 0);
    if (ch == SCE_DMA_GIF)
        GIF_Feed(3, p, qwc);
    return true;
}

// Used when TTE is set: VIF1 gets only the upper two words of the tag, the GIF the whole quadword.
bool TransferTag(int ch, const u32* tag)
{
    if (ch == SCE_DMA_VIF1)
        return VIF1_Feed(tag + 2, 2, 2);
    if (ch == SCE_DMA_GIF)
        GIF_Feed(3, tag, 1);
    return true;
}

// An end on a disabled channel sets the status bit but is not queued, and enabling the channel
// later does not deliver it.
void RaiseInterrupt(int ch)
{
    s_Stat |= 1u << ch;
    if (s_Stat & (1u << (16 + ch)))
        s_PendingIrq |= 1u << ch;
}

// Stopping first means a handler finds the channel idle and can send on it again.
void FinishChannel(int ch)
{
    Stop(ch);
    RaiseInterrupt(ch);
}

// Each pass loads a tag, unless one is already loaded, and then sends its data. haveTag is what
// lets sceDmaSendN enter with its data preset and a held transfer resume without reading or
// sending its tag twice.
WalkResult Run(int ch)
{
    Walk& w    = s_Walk[ch];
    bool  tte  = (s_Chan[ch].chcr & DMA_CHCR_TTE) != 0;
    bool  tie  = (s_Chan[ch].chcr & DMA_CHCR_TIE) != 0;
    bool  gif3 = ch == SCE_DMA_GIF;
    for (;;)
    {
        if (!w.haveTag)
        {
            if (!w.chain)
                return WALK_DONE;
            if (++w.tags > kMaxTags)
            {
                ChainError(ch, "chain does not end", w.tadr);
                return WALK_ERROR;
            }
            if (w.tadr == 0 || (w.tadr & 15))
            {
                ChainError(ch, "bad tag address", w.tadr);
                return WALK_ERROR;
            }
            const u32* t     = HOST_Ptr<const u32>(w.tadr);
            // A first word of 0x30000004 is id 3 (REF) with 4 quadwords; the second word is the
            // address.
            u32        qwc   = t[0] & 0xFFFF;
            u32        id    = (t[0] >> 28) & 7;
            bool       irq   = (t[0] >> 31) != 0;
            u32        adr   = t[1];
            // The address just past the inline data: a tag at 0x1000 with 2 quadwords gives
            // 0x1030.
            u32        after = w.tadr + 16 + qwc * 16;
            w.qwc            = qwc;
            w.endAfter       = false;
            switch (id)
            {
            case 0: // REFE
                w.dataAddr = adr;
                w.endAfter = true;
                break;
            case 1: // CNT
                w.dataAddr = w.tadr + 16;
                w.next     = after;
                break;
            case 2: // NEXT
                w.dataAddr = w.tadr + 16;
                w.next     = adr;
                break;
            case 3: // REF
            case 4: // REFS
                w.dataAddr = adr;
                // The data lies elsewhere, so the next tag directly follows this one.
                w.next     = w.tadr + 16;
                break;
            case 5: // CALL
                // Checked before the store below, which keeps DEPTH within the two entries of asr.
                if (w.depth >= 2)
                {
                    ChainError(ch, "CALL nested deeper than 2", w.tadr);
                    return WALK_ERROR;
                }
                w.dataAddr       = w.tadr + 16;
                // The data behind the CALL tag goes first, then the walk jumps to ADR; the
                // matching RET comes back to the tag after that data.
                w.asr[w.depth++] = after;
                w.next           = adr;
                break;
            case 6: // RET
                w.dataAddr = w.tadr + 16;
                // A RET with no CALL open ends the chain.
                if (w.depth > 0)
                    w.next = w.asr[--w.depth];
                else
                    w.endAfter = true;
                break;
            default: // END
                w.dataAddr = w.tadr + 16;
                w.endAfter = true;
                break;
            }
            // The tag's interrupt bit counts only with TIE set in the channel; its data is still
            // sent before the walk ends.
            if (irq && tie)
                w.endAfter = true;
            if (qwc && w.dataAddr == 0)
            {
                ChainError(ch, "tag refers to address 0", w.tadr);
                return WALK_ERROR;
            }
            // The upper half of CHCR mirrors the tag, while the lower half keeps the channel's own
            // control bits, STR among them.
            s_Chan[ch].chcr = (s_Chan[ch].chcr & 0xFFFF) | (t[0] & 0xFFFF0000);
            w.haveTag       = true;
            if (tte && !TransferTag(ch, t))
                return WALK_ERROR;
        }
        // Tested after the tag is loaded and sent, so resuming starts with the data. Tags without
        // data pass even while path 3 is held.
        if (gif3 && w.qwc && GIF_Path3Held())
            return WALK_HELD;
        // Set before the feed, so a transfer that fails there leaves its address and count
        // readable.
        s_Chan[ch].madr = w.dataAddr;
        s_Chan[ch].qwc  = w.qwc;
        if (!TransferQwords(ch, w.dataAddr, w.qwc))
            return WALK_ERROR;
        s_Chan[ch].madr = w.dataAddr + w.qwc * 16;
        s_Chan[ch].qwc  = 0;
        w.haveTag       = false;
        if (!w.chain || w.endAfter)
            return WALK_DONE;
        w.tadr          = w.next;
        s_Chan[ch].tadr = w.tadr;
    }
}

// A held walk stays active and unbroken, which is the state DMA_ResumePath3 looks for.
void Continue(int ch)
{
    switch (Run(ch))
    {
    case WALK_DONE:
        FinishChannel(ch);
        break;
    case WALK_HELD:
        break;
    case WALK_ERROR:
        // Still active, so later sends are refused as busy until a reset or a CHCR write without
        // STR clears the walk.
        s_Walk[ch].broken = true;
        break;
    }
}

// Runs the transfer as far as it can go before returning. 0 means it was accepted: it may have
// finished, be held, or have stopped on an error.
int Start(sceDmaChan* chan, Walk w)
{
    int ch = ChannelIndex(chan);
    if (ch < 0)
        return -1;
    if (s_Walk[ch].active)
    {
        std::fprintf(stderr, "DMA channel %d: send while busy\n", ch);
        return -1;
    }
    if (ch != SCE_DMA_VIF1 && ch != SCE_DMA_GIF)
    {
        std::fprintf(stderr, "DMA channel %d: no device model; send ignored\n", ch);
        return -1;
    }
    w.active   = true;
    s_Walk[ch] = w;
    // Bits 0x0C are the mode, cleared so that an earlier send's mode does not linger. TTE and TIE
    // keep what the program wrote, and Run reads them from here.
    chan->chcr = (chan->chcr & ~0x0C) | DMA_CHCR_DIR | DMA_CHCR_STR | (w.chain ? DMA_CHCR_CHAIN : 0);
    chan->tadr = w.tadr;
    HostFramePartScope gs(HOST_PART_GS);
    Continue(ch);
    // Handlers therefore run before the send returns, except when the send itself comes from a
    // handler.
    DMA_DeliverInterrupts();
    return 0;
}
} // namespace

void DMA_ResumePath3()
{
    if (s_Walk[SCE_DMA_GIF].active && !s_Walk[SCE_DMA_GIF].broken && !GIF_Path3Held())
    {
        HostFramePartScope gs(HOST_PART_GS);
        Continue(SCE_DMA_GIF);
    }
}

void DMA_DeliverInterrupts()
{
    // A handler that sends gets back here; the outer loop picks up the new bit once that handler
    // returns.
    if (s_InHandler)
        return;
    s_InHandler = true;
    while (s_PendingIrq)
    {
        // Lowest channel first: pending bits 0x6 serve channel 1, then 2.
        int ch = __builtin_ctz(s_PendingIrq);
        // Cleared before the handlers run, so that an end raised by one of them is not lost.
        s_PendingIrq &= ~(1u << ch);
        s_Stat &= ~(1u << ch);
        // Copy: a handler may add or remove handlers.
        host::vector<ChannelHandler> hs = s_Handlers;
        for (const ChannelHandler& h : hs)
            if (h.channel == ch)
                h.fn(ch);
    }
    s_InHandler = false;
}

// Clears the interrupt enables along with s_Stat and drops undelivered ends; handlers, the
// environment and the error count stay.
int sceDmaReset(int mode)
{
    for (int ch = 0; ch < kChannels; ++ch)
    {
        s_Walk[ch] = Walk();
        std::memset(&s_Chan[ch], 0, sizeof(s_Chan[ch]));
    }
    s_Stat       = 0;
    s_Pcr        = 0;
    s_Ctrl       = mode ? 1 : 0;
    s_PendingIrq = 0;
    return 0;
}

sceDmaChan* sceDmaGetChan(int id)
{
    if (id < 0 || id >= kChannels)
        return nullptr;
    return &s_Chan[id];
}

int sceDmaSend(sceDmaChan* chan, void* tag)
{
    Walk w;
    w.chain = true;
    w.tadr  = HOST_Addr(tag);
    return Start(chan, w);
}

int sceDmaSendN(sceDmaChan* chan, void* addr, int qwc)
{
    Walk w;
    w.chain    = false;
    // Makes Run skip reading a tag and go straight to the data set here.
    w.haveTag  = true;
    w.dataAddr = HOST_Addr(addr);
    w.qwc      = (u32)qwc & 0xFFFF;
    w.endAfter = true;
    if (w.qwc && !w.dataAddr)
        return -1;
    return Start(chan, w);
}

int sceDmaSync(sceDmaChan* chan, int mode, int)
{
    int ch = ChannelIndex(chan);
    if (ch < 0 || !s_Walk[ch].active)
        return 0;
    if (mode)
        return 1;
    // Transfers advance inside other calls, so one still active here is held or broken and waiting
    // would not move it.
    std::fprintf(stderr, "DMA channel %d: waited for a transfer that cannot end\n", ch);
    return -1;
}

sceDmaEnv* sceDmaGetEnv(sceDmaEnv* env)
{
    *env = s_Env;
    return env;
}

int sceDmaPutEnv(sceDmaEnv* env)
{
    s_Env = *env;
    // Only the low ten bits come from the environment; the rest of the register is kept.
    s_Pcr = (s_Pcr & ~0x3FFu) | (env->notify & 0x3FF);
    return 0;
}

int AddDmacHandler(int channel, DmacHandler handler, int next)
{
    ChannelHandler h{s_NextHandlerId++, channel, handler};
    // Handlers are called in list order: a negative NEXT puts this one last, other values first.
    if (next < 0)
        s_Handlers.push_back(h);
    else
        s_Handlers.insert(s_Handlers.begin(), h);
    return h.id;
}

// Both channel and id must match. A handler removed during a delivery round is still called in
// that round, which works on a copy.
int RemoveDmacHandler(int channel, int id)
{
    for (size_t i = 0; i < s_Handlers.size(); ++i)
        if (s_Handlers[i].id == id && s_Handlers[i].channel == channel)
        {
            s_Handlers.erase(s_Handlers.begin() + i);
            return id;
        }
    return -1;
}

int EnableDmac(int channel)
{
    s_Stat |= 1u << (16 + channel);
    return 0;
}

int DisableDmac(int channel)
{
    s_Stat &= ~(1u << (16 + channel));
    return 0;
}

void ExitHandler() {}

void HOST_WriteRegister(u32 address, u32 value)
{
    switch (address)
    {
    case D1_CHCR:
    case D2_CHCR:
    {
        int ch          = address == D1_CHCR ? 1 : 2;
        s_Chan[ch].chcr = value;
        // Writing CHCR without STR abandons the walk, held or broken ones included, and raises no
        // interrupt.
        if (!(value & DMA_CHCR_STR))
            s_Walk[ch] = Walk();
        break;
    }
    case D1_MADR:
        s_Chan[1].madr = value;
        break;
    case D1_QWC:
        s_Chan[1].qwc = value & 0xFFFF;
        break;
    case D1_TADR:
        s_Chan[1].tadr = value;
        break;
    case D2_MADR:
        s_Chan[2].madr = value;
        break;
    case D2_QWC:
        s_Chan[2].qwc = value & 0xFFFF;
        break;
    case D2_TADR:
        s_Chan[2].tadr = value;
        break;
    case D_CTRL:
        s_Ctrl = value;
        break;
    case D_STAT:
        // Ones in the low ten bits clear status and ones in bits 16 to 25 flip enables: 0x00040004
        // clears channel 2's status and toggles its enable.
        s_Stat &= ~(value & 0x3FF);
        s_Stat ^= value & 0x03FF0000;
        break;
    case D_PCR:
        s_Pcr = value;
        break;
    case VIF1_FBRST:
        if (value & 9) // RST or STC
            VIF1_Reset();
        break;
    case GIF_CTRL:
        if (value & 1)
            GIF_Reset();
        break;
    case GIF_MODE:
        GIF_SetMode(value);
        // The new mode may release path 3, so a held GIF transfer goes on here; delivery follows,
        // as it may have just ended.
        DMA_ResumePath3();
        DMA_DeliverInterrupts();
        break;
    default:
        std::fprintf(stderr, "register write to unmodelled 0x%08X ignored\n", address);
        break;
    }
}

u32 HOST_ReadRegister(u32 address)
{
    switch (address)
    {
    case D1_CHCR:
        return s_Chan[1].chcr;
    case D1_MADR:
        return s_Chan[1].madr;
    case D1_QWC:
        return s_Chan[1].qwc;
    case D1_TADR:
        return s_Chan[1].tadr;
    case D2_CHCR:
        return s_Chan[2].chcr;
    case D2_MADR:
        return s_Chan[2].madr;
    case D2_QWC:
        return s_Chan[2].qwc;
    case D2_TADR:
        return s_Chan[2].tadr;
    case D_CTRL:
        return s_Ctrl;
    case D_STAT:
        return s_Stat;
    case D_PCR:
        return s_Pcr;
    case GIF_MODE:
        return GIF_Mode();
    case VIF1_STAT:
    {
        const HostVif1State& v = HOST_Vif1();
        // Put together from the VIF1 model's state at each read; writes do not store it.
        return (v.path3Masked ? 1u << 5 : 0) | (v.stalled ? 1u << 13 : 0) | (v.dbf ? 1u << 7 : 0);
    }
    default:
        return 0;
    }
}

void HOST_WriteFifo(u32 address, const void* quadword)
{
    if (address != VIF1_FIFO)
    {
        std::fprintf(stderr, "FIFO write to unmodelled 0x%08X ignored\n", address);
        return;
    }
    VIF1_Feed(static_cast<const u32*>(quadword), 4, 0);
    DMA_DeliverInterrupts();
}

void HOST_DmaResetAll()
{
    sceDmaReset(1);
    s_Handlers.clear();
    s_NextHandlerId = 1;
    // Left set, this flag would make DMA_DeliverInterrupts return without doing anything.
    s_InHandler     = false;
    s_Errors        = 0;
    s_Env           = sceDmaEnv();
    VIF1_PowerOn();
    GIF_Reset();
    GIF_SetMode(0);
    VU1_PowerOn();
}

int HOST_DmaErrors() { return s_Errors; }

// Held and broken transfers count as busy; a channel number out of range does not.
bool HOST_DmaBusy(int channel) { return channel >= 0 && channel < kChannels && s_Walk[channel].active; }
