// The graphics synthesizer (GS): drawing registers, image transfers, the
// privileged display registers and the picture they show. A software model of
// the console's GS stands behind these calls; the GIF model feeds it.
#pragma once

#include "host/allocator.h"

// General-purpose register addresses (A+D addresses, REGLIST descriptors).
enum : unsigned
{
    GS_PRIM       = 0x00,
    GS_RGBAQ      = 0x01,
    GS_ST         = 0x02,
    GS_UV         = 0x03,
    GS_XYZF2      = 0x04,
    GS_XYZ2       = 0x05,
    GS_TEX0_1     = 0x06,
    GS_TEX0_2     = 0x07,
    GS_CLAMP_1    = 0x08,
    GS_CLAMP_2    = 0x09,
    GS_FOG        = 0x0A,
    GS_XYZF3      = 0x0C,
    GS_XYZ3       = 0x0D,
    GS_TEX1_1     = 0x14,
    GS_TEX1_2     = 0x15,
    GS_TEX2_1     = 0x16,
    GS_TEX2_2     = 0x17,
    GS_XYOFFSET_1 = 0x18,
    GS_XYOFFSET_2 = 0x19,
    GS_PRMODECONT = 0x1A,
    GS_PRMODE     = 0x1B,
    GS_TEXCLUT    = 0x1C,
    GS_SCANMSK    = 0x22,
    GS_MIPTBP1_1  = 0x34,
    GS_MIPTBP1_2  = 0x35,
    GS_MIPTBP2_1  = 0x36,
    GS_MIPTBP2_2  = 0x37,
    GS_TEXA       = 0x3B,
    GS_FOGCOL     = 0x3D,
    GS_TEXFLUSH   = 0x3F,
    GS_SCISSOR_1  = 0x40,
    GS_SCISSOR_2  = 0x41,
    GS_ALPHA_1    = 0x42,
    GS_ALPHA_2    = 0x43,
    GS_DIMX       = 0x44,
    GS_DTHE       = 0x45,
    GS_COLCLAMP   = 0x46,
    GS_TEST_1     = 0x47,
    GS_TEST_2     = 0x48,
    GS_PABE       = 0x49,
    GS_FBA_1      = 0x4A,
    GS_FBA_2      = 0x4B,
    GS_FRAME_1    = 0x4C,
    GS_FRAME_2    = 0x4D,
    GS_ZBUF_1     = 0x4E,
    GS_ZBUF_2     = 0x4F,
    GS_BITBLTBUF  = 0x50,
    GS_TRXPOS     = 0x51,
    GS_TRXREG     = 0x52,
    GS_TRXDIR     = 0x53,
    GS_HWREG      = 0x54,
    GS_SIGNAL     = 0x60,
    GS_FINISH     = 0x61,
    GS_LABEL      = 0x62,
};

// Pixel storage modes (FRAME.PSM, ZBUF.PSM + 0x30, TEX0.PSM, BITBLTBUF).
enum : unsigned
{
    GS_PSMCT32  = 0x00,
    GS_PSMCT24  = 0x01,
    GS_PSMCT16  = 0x02,
    GS_PSMCT16S = 0x0A,
    GS_PSMT8    = 0x13,
    GS_PSMT4    = 0x14,
    GS_PSMT8H   = 0x1B,
    GS_PSMT4HL  = 0x24,
    GS_PSMT4HH  = 0x2C,
    GS_PSMZ32   = 0x30,
    GS_PSMZ24   = 0x31,
    GS_PSMZ16   = 0x32,
    GS_PSMZ16S  = 0x3A,
};

// Privileged registers, named by their offset from the privileged register
// base (0x12000000 on the console).
enum : unsigned
{
    GS_PRIV_PMODE    = 0x0000,
    GS_PRIV_SMODE1   = 0x0010,
    GS_PRIV_SMODE2   = 0x0020,
    GS_PRIV_DISPFB1  = 0x0070,
    GS_PRIV_DISPLAY1 = 0x0080,
    GS_PRIV_DISPFB2  = 0x0090,
    GS_PRIV_DISPLAY2 = 0x00A0,
    GS_PRIV_BGCOLOR  = 0x00E0,
    GS_PRIV_CSR      = 0x1000,
    GS_PRIV_IMR      = 0x1010,
};

// CSR bits the model keeps: SIGNAL and FINISH events (write 1 to clear),
// RESET (write 1 to reset the drawing state), FIELD (read).
enum : unsigned long long
{
    GS_CSR_SIGNAL = 1ull << 0,
    GS_CSR_FINISH = 1ull << 1,
    GS_CSR_RESET  = 1ull << 9,
    GS_CSR_FIELD  = 1ull << 13,
};

struct HostGsPrivRegs
{
    unsigned long long pmode, smode1, smode2, dispfb1, display1, dispfb2, display2, bgcolor, csr, imr;
};

// Clears local memory, every register and the picture; stops any trace.
void HOST_GsReset();

// Drawing speed settings. The vectorised span pipeline is the default; the
// scalar reference draws the same bytes one pixel at a time. Large
// primitives are split into bands of rows drawn on n threads (1: the calling
// thread only); the result does not depend on n.
void HOST_GsSetScalarReference(bool on);
// The widest vector instructions drawing may use: 0 SSE2 (the baseline), 1
// AVX2 too, 2 AVX-512 (F, BW, DQ, VL) too. The processor caps it; it starts at the most the processor has.
void     HOST_GsSetVectorLevel(unsigned level);
unsigned HOST_GsVectorLevel();
void     HOST_GsSetThreads(unsigned n);
unsigned HOST_GsThreads();
unsigned HOST_GsDefaultThreads();
// Of the threads asked for, those drawing now: no more than the processors
// other work leaves free (measured every quarter second while drawing, on
// the processors the process may run on; one counts free when three-quarters
// idle), down to the calling thread alone; while fewer are free than asked
// for, as many as drew the fastest frames (HOST_GsFrameShown).
// HOST_GsSetFreeProcessors(n)
// sets that number in place of the measure, 0 measures again;
// HOST_GsSetLoadMeasure(processors, free) sets the measure itself (processors
// 0 measures again).
unsigned HOST_GsActiveThreads();
void     HOST_GsSetFreeProcessors(unsigned n);
void     HOST_GsSetLoadMeasure(unsigned processors, double free);
// A thread of the process's own starts (busy) or ends work beside the
// game and the drawing (a frame dump's encoding): meanwhile the drawing
// threads wait for work as on a crowded machine.
void HOST_GsOtherWork(bool busy);
// Called once a frame (after its flip): while fewer processors are free
// than threads asked for, the frames' wall time decides how many draw.
void HOST_GsFrameShown();
// Of the time those measures covered so far: its seconds, and the threads
// allowed to draw times seconds (their ratio: how many drew on average).
void HOST_GsThreadsDrawing(double& seconds, double& threadSeconds);
// The game's run (off at start): while more than one thread draws, register
// writes, vertices and uploads go through a ring to a thread of their own,
// which draws with the workers in the calling thread's place; the game's
// thread goes on up to a few frames ahead. Every other call here waits for
// the ring to empty first, so what it reads or changes is as it would be
// without; a pointer HOST_GsLocalMemory returned is good only until the
// next write. The pictures do not change.
void HOST_GsSetFrontThread(bool on);

// Whether kicked primitives are drawn (on from the start). Off, the GS still
// takes every packet, register write and image transfer, so the registers,
// the transfers' progress and the events stay as they would be, but no
// primitive reaches the pixels and uploads are not stored (nothing would read
// them): runs that check only the game's state skip most of their time.
// HOST_GsReset leaves it as it is.
void HOST_GsSetDrawing(bool on);
bool HOST_GsDrawing();

// Pixels the rasteriser has drawn since the process started (before the
// depth, alpha and destination-alpha tests), by kind: triangles, sprites,
// lines and points, each untextured then textured. Draws what is queued first.
constexpr int HOST_GS_DRAWN_KINDS = 6;
void          HOST_GsPixelsDrawn(unsigned long long (&out)[HOST_GS_DRAWN_KINDS]);

// One general-purpose register write (A+D, REGLIST, or a decoded PACKED
// descriptor). Vertex kicks happen here.
void HOST_GsWriteReg(unsigned addr, unsigned long long data);

// One PACKED-mode quadword (16 bytes) for register descriptor regDesc (0 to
// 15, A+D = 0xE, NOP = 0xF). The model decodes it as the GIF would: ST
// latches Q for the following RGBAQ, XYZF2/XYZ2 with the ADC bit become
// XYZF3/XYZ3. Call HOST_GsPackedTagStart() at every GIF tag, which resets
// the Q latch to 1.0. A GIF model may instead decode PACKED itself and call
// HOST_GsWriteReg.
void HOST_GsPackedTagStart();
void HOST_GsWritePacked(unsigned regDesc, const void* qword16);

// IMAGE-mode data (or HWREG writes) for the host-to-local transfer set up by
// BITBLTBUF, TRXPOS, TRXREG and TRXDIR = 0. Data past the end of the
// transfer area is dropped.
void HOST_GsWriteImage(const void* data, unsigned bytes);

// Local-to-host transfer set up with TRXDIR = 1: copies up to `bytes` of the
// area into out and returns how many bytes it copied.
unsigned HOST_GsReadImage(void* out, unsigned bytes);

// Privileged registers (which = GS_PRIV_*). Unknown offsets are ignored.
void                  HOST_GsWritePriv(unsigned which, unsigned long long value);
unsigned long long    HOST_GsReadPriv(unsigned which);
const HostGsPrivRegs& HOST_GsPrivRegs();

// Called at each vertical blank: flips CSR.FIELD.
void HOST_GsVSync();

// The shown picture: call HOST_GsComposePicture after each flip. The read
// circuits PMODE enables are read from DISPFB through DISPLAY, circuit 1
// blended over circuit 2 (or BGCOLOR), into a 640 x 448 RGB image (3 bytes
// a pixel, rows top down) covering circuit 2's display area (circuit 1's
// when only it is on).
enum : unsigned
{
    GS_PICTURE_WIDTH  = 640,
    GS_PICTURE_HEIGHT = 448,
};
void                 HOST_GsComposePicture();
const unsigned char* HOST_GsPicture();
unsigned             HOST_GsPicturePixel(unsigned x, unsigned y); // 0xRRGGBB

// The shown picture composed later, on any thread: HOST_GsCopyShown takes
// the display registers and the bytes of local memory the shown buffers lie
// in; HOST_GsComposeShown composes the copy into a 640 x 448 RGB image, the
// bytes HOST_GsComposePicture would have given. A copy is reused; it holds
// a local memory's size once copied to.
struct HostGsShown;
HostGsShown* HOST_GsNewShown(); // null when memory runs out
void         HOST_GsFreeShown(HostGsShown* shown);
void         HOST_GsCopyShown(HostGsShown& shown);
void         HOST_GsComposeShown(HostGsShown& shown, unsigned char* rgb);
// Or composed into RGB (640 x 448 x 3 bytes) by the drawing threads once
// what is queued to draw into the shown buffers is drawn, and before what
// is queued later, while the calling thread goes on: true when queued
// (HOST_GsWaitComposed returns once it is made). False when it cannot be
// queued (a single drawing thread, nothing shown): copy it then. Only
// HOST_GsDrawQueued, on the calling thread, is sure to bring a queued one
// about: wait for it on another thread, or after that.
bool HOST_GsQueueComposeShown(HostGsShown& shown, unsigned char* rgb);
void HOST_GsWaitComposed(HostGsShown& shown);
void HOST_GsDrawQueued(); // draws everything queued to the end

// Direct access to local memory, for tests and tools. `bp` is the base in
// 256-byte blocks (as BITBLTBUF and TEX0 give it; a FRAME/ZBUF page is 32
// blocks), `bw` the buffer width in 64-pixel units, `psm` a GS_PSM* value.
// Values are the raw stored bits of the format (32-bit colour ABGR, 16-bit
// ABGR 1555, 4 or 8-bit indices, depth).
unsigned       HOST_GsReadPixel(unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y);
void           HOST_GsWritePixel(unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y, unsigned value);
unsigned char* HOST_GsLocalMemory(); // 4 MiB; the model treats every call as a write to all of it

// Register trace, for golden-trace tests. Privileged writes carry
// GS_TRACE_PRIV | offset; IMAGE data is recorded as HWREG writes of 64 bits.
enum : unsigned
{
    GS_TRACE_PRIV = 0x10000,
};
struct HostGsTraceEntry
{
    unsigned           addr;
    unsigned long long data;
};
void                                  HOST_GsTraceStart(); // clears and starts recording
void                                  HOST_GsTraceStop();
const host::vector<HostGsTraceEntry>& HOST_GsTrace();
