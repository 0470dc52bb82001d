/*
 * Plays a movie by cutting each frame into tiles that pass through three stages: decoded into one
 * of two main-memory buffers, uploaded to one of two slots in video memory, and drawn as a sprite.
 * m_Current picks the buffer and slot for each stage and flips after every tile, so the stages
 * work on different tiles at once. PlatformPlay opens the movie and asks for the memory,
 * PlatformUpdate shows a frame and reports the end, and StopBink gives everything back. The GS
 * packets are built once in the constructor and patched before use. In PLAYBACK_MATERIALS mode no
 * frame is drawn here, and PreGameRender watches for the end instead.
 */
#include "ps2render/video/PS2BinkVideoManager.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_VRAM.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/gslib.h"
#include "host/kernel.h"
#include "host/memory.h"
#include "host/video.h"

#include <cstring>

namespace
{
constexpr u64 kAD          = 0xE; // the A+D register descriptor
constexpr u64 kFlagPacked  = 0;
constexpr u64 kFlagImage   = 2;
// The alpha and opaque words differ in one bit each: 0x40 in PRIM and 1 in TEST.
constexpr u64 kPrimAlpha   = 0x15E;
constexpr u64 kPrimOpaque  = 0x11E;
constexpr u64 kTestAlpha   = 0x3000D;
constexpr u64 kTestOpaque  = 0x3000C;
constexpr u64 kRgbaq       = 0x3F80000080808080ull;
constexpr u64 kFrameOdd    = 0xA008C; // 640 wide, 32-bit, at 140 x 2048 words
constexpr u64 kFrameEven   = 0xA0000;
// The screen's top left corner in GS primitive space: 2048 less half of 640 and half of 448.
constexpr int kPrimaryX    = 2048 - 320;
constexpr int kPrimaryY    = 2048 - 224;
constexpr u64 kSpinTicks   = 50000;
constexpr u32 kPollTicks   = 4096;
constexpr int kDrainPolls  = 1 << 20;
constexpr int kSummaryFrom = 10;

// The low half of a GIF tag. Nothing is masked, so nloop must stay below 0x8000 or it runs into
// the end-of-packet bit. Twelve registers with eop set give 0x100000000000800C.
u64 TagWord(u64 nloop, bool eop, u64 flag, u64 nreg) { return nloop | u64(eop) << 15 | flag << 58 | nreg << 60; }

void Put(u64* packet, int qword, u64 data, u64 reg)
{
    packet[2 * qword]     = data;
    packet[2 * qword + 1] = reg;
}

// Half of a difference, rounded down (a movie larger than the screen goes
// up and left by the odd pixel).
int HalfDown(int d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); }

// Zeroed, so fields not filled in yet are sent as 0. It can return null, which the constructor
// checks for each packet before filling it.
u64* AllocPacket(int qwords)
{
    u64* p = static_cast<u64*>(x_fn_malloc_aligned(qwords * 16, 4, "", 0));
    if (p)
        std::memset(p, 0, size_t(qwords) * 16);
    return p;
}
} // namespace

void* CPS2BinkVideoManager::BinkMalloc(unsigned int bytes)
{
    void* p = x_fn_malloc_aligned(int(bytes), 7, "", 0);
    x_printf("Bink Alloc : %x (%d bytes)\n", unsigned(HOST_Addr(p)), int(bytes));
    return p;
}

void CPS2BinkVideoManager::BinkFree(void* p)
{
    x_printf("Bink Free  : %x\n", unsigned(HOST_Addr(p)));
    x_free(p);
}

CPS2BinkVideoManager::CPS2BinkVideoManager()
{
    m_pUpload  = AllocPacket(UPLOAD_QWORDS);
    m_pCleanup = AllocPacket(CLEANUP_QWORDS);
    m_pSprite  = AllocPacket(SPRITE_QWORDS);
    if (m_pUpload)
    {
        // Five register writes, then an image tag that announces the pixels. The pixels are not in
        // this packet; they must follow as the very next transfer on the channel. Quadwords 1 and
        // 3 depend on the address and slot, and are filled in at each upload.
        Put(m_pUpload, 0, TagWord(5, false, kFlagPacked, 1), kAD);
        Put(m_pUpload, 1, 0, GS_BITBLTBUF);
        Put(m_pUpload, 2, 0, GS_TEXFLUSH);
        Put(m_pUpload, 3, 0, GS_TRXPOS);
        Put(m_pUpload, 4, u64(m_TileWidth) | u64(m_TileHeight) << 32, GS_TRXREG);
        Put(m_pUpload, 5, 0, GS_TRXDIR);
        // The count is in quadwords: a 128 x 128 tile has 128 * 128 * 4 / 16 = 4096.
        Put(m_pUpload, 6, TagWord(m_TileWidth * m_TileHeight * 4 / 16, true, kFlagImage, 0), 0);
    }
    if (m_pCleanup)
    {
        Put(m_pCleanup, 0, TagWord(3, true, kFlagPacked, 1), kAD);
        Put(m_pCleanup, 1, 0, GS_CLAMP_1);
        Put(m_pCleanup, 2, 0x2A, GS_ALPHA_1);
        Put(m_pCleanup, 3, 0x3000C, GS_TEST_1);
    }
    if (m_pSprite)
    {
        // Quadwords 2 to 4 and 9 to 12 are rewritten for each tile, 6 and 7 once a movie. The
        // order matters to the GS: PRIM comes before the vertices, and each UV before the XYZ2
        // that takes it up; the second XYZ2 draws the sprite.
        Put(m_pSprite, 0, TagWord(12, true, kFlagPacked, 1), kAD);
        Put(m_pSprite, 1, 0, GS_TEXFLUSH);
        Put(m_pSprite, 2, 0, GS_FRAME_1);
        Put(m_pSprite, 3, 0, GS_TEX0_1);
        Put(m_pSprite, 4, 0, GS_CLAMP_1);
        Put(m_pSprite, 5, 0, GS_ALPHA_1);
        Put(m_pSprite, 6, kTestOpaque, GS_TEST_1);
        Put(m_pSprite, 7, kPrimOpaque, GS_PRIM);
        Put(m_pSprite, 8, kRgbaq, GS_RGBAQ);
        Put(m_pSprite, 9, 0, GS_UV);
        Put(m_pSprite, 10, 0, GS_XYZ2);
        Put(m_pSprite, 11, 0, GS_UV);
        Put(m_pSprite, 12, 0, GS_XYZ2);
    }
    m_pDMAChannel = sceDmaGetChan(SCE_DMA_GIF);
}

CPS2BinkVideoManager::~CPS2BinkVideoManager()
{
    if (m_pMovie)
        StopBink();
    // The sound is shut down after the movie that uses it has been closed. The flag is also set
    // when the start failed, so this runs then too.
    if (m_IopStarted)
        HOST_MovieSoundShutDown();
    x_free(m_pUpload);
    x_free(m_pCleanup);
    x_free(m_pSprite);
}

// Turns a name into the disc's form: capitals, backslashes, a leading backslash, a dot and a
// version. "movies/intro.bik" becomes "\MOVIES\INTRO.BIK;1"; a null or empty name becomes "\.;1".
x_std::string CPS2BinkVideoManager::ProcessFilename(const char* name)
{
    x_std::string s;
    bool          dot = false;
    for (const char* c = name; c && *c; ++c)
    {
        char ch = *c;
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        else if (ch == '/')
            ch = '\\';
        dot = dot || ch == '.';
        s += ch;
    }
    if (s.empty() || s.c_str()[0] != '\\')
    {
        x_std::string lead("\\");
        lead += s;
        s = lead;
    }
    if (!dot)
        s += '.';
    // A name that already ends in "1" is left alone, so that ";1" is not added twice.
    if (s.c_str()[s.length() - 1] != '1')
        s += ";1";
    return s;
}

void CPS2BinkVideoManager::SetAlphaValues()
{
    if (!m_pSprite)
        return;
    // Even indices are the data half of a quadword; the register half beside it stays as the
    // constructor set it.
    m_pSprite[2 * 6] = m_HasAlpha ? kTestAlpha : kTestOpaque;
    m_pSprite[2 * 7] = m_HasAlpha ? kPrimAlpha : kPrimOpaque;
}

int CPS2BinkVideoManager::PlatformPlay()
{
    if (!m_IopStarted)
    {
        if (HOST_MovieSoundStartUp(m_SoundMode ? 0x12 : 0x11))
            x_printf("RAD IOP start success!\n");
        else
            x_printf("RAD IOP start failure!\n");
        // Set after a failure as well: the start is tried once, and the movie goes on either way.
        m_IopStarted = 1;
    }
    if (m_PlatformPlaying)
        return 1;

    // The disc holds the movie under the kit's own extension.
    char* dot = std::strrchr(m_Name, '.');
    // The extension is replaced in m_Name itself: "intro.pss" becomes "intro.bik" and stays so.
    if (dot)
        std::strcpy(dot + 1, "bik");
    else
        std::strcat(m_Name, ".bik");
    x_std::string path("cdrom0:\\");
    path += ProcessFilename(m_Name);
    m_pMovie = HOST_MovieOpen(path.c_str());
    if (!m_pMovie)
    {
        // Nothing has been allocated and the frame lock is untouched at this point, so there is
        // nothing to undo.
        x_printf("BinkOpen failed : %s!\n", HOST_MovieError());
        return 0;
    }
    m_HasAlpha = m_pMovie->hasAlpha ? 1 : 0;
    SetAlphaValues();

    // Uploads send four bytes a pixel whatever m_BytesPerPixel says, so it must not be less than
    // 4.
    const unsigned bytes = m_TileWidth * m_TileHeight * m_BytesPerPixel;
    for (TileBuffer& b : m_Buffers)
    {
        b        = TileBuffer();
        b.pixels = static_cast<u8*>(BinkMalloc(bytes));
    }
    // Twice the tile's height: the two slots lie one above the other. The address is fetched
    // later, in PlatformUpdate.
    PS2_VRAM_Reserve(int(m_TileWidth), int(2 * m_TileHeight), 0, 0);
    m_SoundTrack = 0;
    HOST_MovieSetVolume(m_pMovie, m_SoundTrack, int(32767.0f * m_Volume));

    m_PendingTiles = 0;
    // Run again because the offsets need the movie's size, which was not known while no movie was
    // open.
    SetPresentMode(m_PresentMode);
    m_PlatformPlaying = 1;
    m_PlatformPaused  = 0;
    m_Finished        = 0;
    // PlatformStop puts this lock back; the end of the movie alone does not.
    m_SavedFrameLock  = ENG_GetFrameLock();
    ENG_SetFrameLock(FRAMELOCK_ONE);
    return 1;
}

void CPS2BinkVideoManager::SetPresentMode(PresentModes mode)
{
    CStreamingVideoManager::SetPresentMode(mode);
    if (!m_pMovie)
        return;
    int W = 0, H = 0;
    ENG_GetResolution(W, H);
    const int w = int(m_pMovie->width), h = int(m_pMovie->height);
    // The scale is the size of one tile on the screen in pixels, not a factor; unscaled, it equals
    // the tile size.
    m_ScaleX       = float(m_TileWidth);
    m_ScaleY       = float(m_TileHeight);
    // A 320 x 240 movie on a 640 x 448 screen is centred at (160, 104).
    const int midX = HalfDown(W - w), midY = HalfDown(H - h);
    switch (mode)
    {
    case PRESENT_CENTRE:
        m_OffsetX = midX, m_OffsetY = midY;
        break;
    case PRESENT_TOP_LEFT:
        m_OffsetX = 0, m_OffsetY = 0;
        break;
    case PRESENT_BOTTOM_LEFT:
        m_OffsetX = 0, m_OffsetY = H - h;
        break;
    case PRESENT_TOP_RIGHT:
        m_OffsetX = W - w, m_OffsetY = 0;
        break;
    case PRESENT_BOTTOM_RIGHT:
        m_OffsetX = W - w, m_OffsetY = H - h;
        break;
    case PRESENT_CENTRE_LEFT:
        m_OffsetX = 0, m_OffsetY = midY;
        break;
    case PRESENT_CENTRE_RIGHT:
        m_OffsetX = W - w, m_OffsetY = midY;
        break;
    case PRESENT_TOP_CENTRE:
        m_OffsetX = midX, m_OffsetY = 0;
        break;
    case PRESENT_BOTTOM_CENTRE:
        m_OffsetX = midX, m_OffsetY = H - h;
        break;
    // Other modes stretch the movie over the whole screen. With 128-pixel tiles, a 320-wide movie
    // on a 640-wide screen gets 128 * 640 / 320 = 256 pixels a tile.
    default:
        m_OffsetX = 0;
        m_OffsetY = 0;
        m_ScaleX  = float(m_TileWidth) * float(W) / float(w);
        m_ScaleY  = float(m_TileHeight) * float(H) / float(h);
        break;
    }
}

int CPS2BinkVideoManager::DecodeBinkToEE(unsigned int x, unsigned int y)
{
    // Counted even if the copy fails; BlitVRAMtoScreen takes the count down again, and ShowFrame
    // drains until it is 0.
    ++m_PendingTiles;
    const u32 flags = m_HasAlpha ? HOST_MOVIE_COPY_32_ALPHA : HOST_MOVIE_COPY_32_OPAQUE;
    return HOST_MovieCopyToBufferRect(m_pMovie, HOST_Uncached(m_Buffers[m_Current].pixels), m_TileWidth * 4,
                                      m_TileHeight, 0, 0, x, y, m_TileWidth, m_TileHeight, flags);
}

void CPS2BinkVideoManager::UploadBufferEEToVRAM(unsigned int column, unsigned int row, unsigned int width,
                                                unsigned int height)
{
    // The buffer width is counted in units of 64 pixels, so the tile width must be a multiple of
    // 64.
    const u64 base    = m_VramAddress;
    const u64 width64 = m_TileWidth / 64;
    m_pUpload[2 * 1] =
        base | width64 << 16 | u64(GS_PSMCT32) << 24 | base << 32 | width64 << 48 | u64(GS_PSMCT32) << 56;
    // The destination row: slot 1 starts one tile height below slot 0.
    m_pUpload[2 * 3] = u64(m_Current * m_TileHeight) << 48;
    // The patched packet may still sit in the data cache, where DMA does not see it.
    FlushCache(0);
    sceDmaSendN(m_pDMAChannel, m_pUpload, UPLOAD_QWORDS);
    // m_Current has flipped since the decode, so the finished pixels are in the other buffer. The
    // whole tile is sent, even at the movie's edge where only part of it is used.
    sceDmaSendN(m_pDMAChannel, m_Buffers[1 - m_Current].pixels, int(m_TileWidth * m_TileHeight * 4 / 16));
    // The position is stored under the slot's index, not the source buffer's: in m_Buffers, pixels
    // belongs to the decode and the other fields to the tile held in that video memory slot.
    TileBuffer& b = m_Buffers[m_Current];
    b.column      = column;
    b.row         = row;
    b.width       = width;
    b.height      = height;
}

void CPS2BinkVideoManager::BlitVRAMtoScreen()
{
    // The slot not being uploaded to now, filled one step earlier.
    const TileBuffer& b      = m_Buffers[1 - m_Current];
    const int         left   = int(m_ScaleX * float(b.column));
    const int         top    = int(m_ScaleY * float(b.row));
    // GS coordinates have four fraction bits, hence the factor 16.
    const int         x0     = 16 * (kPrimaryX + m_OffsetX + left);
    const int         y0     = 16 * (kPrimaryY + m_OffsetY + top);
    // A full tile reaches to the rounded start of the next one, so scaled tiles meet without gaps:
    // at 85.5 pixels a tile, column 1 starts at 85 and is 171 - 85 = 86 wide. A partial tile at
    // the edge has no neighbour to meet and takes its share of the scale.
    const int         across = b.width < m_TileWidth ? int(16.0f * m_ScaleX * float(b.width) / float(m_TileWidth))
                                                     : 16 * (int(m_ScaleX * float(b.column + 1)) - left);
    const int         down   = b.height < m_TileHeight ? int(16.0f * m_ScaleY * float(b.height) / float(m_TileHeight))
                                                       : 16 * (int(m_ScaleY * float(b.row + 1)) - top);
    // vBase is in sixteenths of a texel, minV and maxV in whole texels.
    const u64         vBase  = m_Current == 1 ? 0 : 16 * m_TileHeight;
    const u64         minV   = m_Current == 1 ? 0 : m_TileHeight;
    const u64         maxV   = minV + m_TileHeight - 1;

    Put(m_pSprite, 2, PS2FRAMEBUFF_GetOddEven() == 0 ? kFrameOdd : kFrameEven, GS_FRAME_1);
    // Both slots form one texture of double height, hence the 1 added to the height's logarithm.
    Put(m_pSprite, 3,
        u64(m_VramAddress) | u64(m_TileWidth / 64) << 14 | u64(GS_PSMCT32) << 20 | u64(m_TileWidthLog2) << 26 |
            u64(m_TileHeightLog2 + 1) << 30 | u64(m_HasAlpha ? 1 : 0) << 34,
        GS_TEX0_1);
    // V is clamped to the slot's own rows, so no texel of the other slot, which may be changing,
    // gets into the picture.
    Put(m_pSprite, 4, 1 | 2 << 2 | minV << 24 | maxV << 34, GS_CLAMP_1);
    Put(m_pSprite, 9, vBase << 16, GS_UV);
    Put(m_pSprite, 10, u64(u32(x0) & 0xFFFF) | u64(u32(y0) & 0xFFFF) << 16, GS_XYZ2);
    Put(m_pSprite, 11, u64(16 * b.width) | (16 * (vBase / 16 + b.height)) << 16, GS_UV);
    Put(m_pSprite, 12, u64(u32(x0 + across) & 0xFFFF) | u64(u32(y0 + down) & 0xFFFF) << 16, GS_XYZ2);
    FlushCache(0);
    sceDmaSendN(m_pDMAChannel, m_pSprite, SPRITE_QWORDS);
    --m_PendingTiles;
}

void CPS2BinkVideoManager::DisableCTGDMA()
{
    if (!m_BackgroundRender)
    {
        // The wait is bounded, so playback goes on even if the tasks never finish. The handlers go
        // off only after it, since the tasks may still need them.
        for (int i = 0; i < kDrainPolls && !DMAMAN_AreTasksFinished(); ++i)
        {
        }
        DMAMAN_HandlersOff();
    }
    sceDmaReset(0);
    sceGsResetPath();
    sceGsSyncPath(0, 0);
}

void CPS2BinkVideoManager::EnableCTGDMA()
{
    // The sprites changed these registers, so they are set again before the engine's own tasks
    // restart.
    sceDmaSendN(m_pDMAChannel, m_pCleanup, CLEANUP_QWORDS);
    FlushCache(0);
    sceGsSyncPath(0, 0);
    if (!m_BackgroundRender)
    {
        DMAMAN_HandlersOn();
        DMAMAN_ExecuteTasks();
    }
    sceDmaReset(1);
    VRAM_SetWrapMode(1, 1);
}

bool CPS2BinkVideoManager::ShowFrame()
{
    const u32 w = m_pMovie->width, h = m_pMovie->height;
    bool      failed     = false;
    int       tiles      = 0;
    u32       lastColumn = 0, lastRow = 0, lastWidth = 0, lastHeight = 0;
    for (u32 row = 0; row * m_TileHeight < h && !failed; ++row)
        for (u32 column = 0; column * m_TileWidth < w && !failed; ++column)
        {
            if (tiles > 0)
            {
                // At the third tile the pipeline is full: tile 0 is drawn, tile 1 uploaded and
                // tile 2 decoded in the same step. The first tile has nothing to upload, the
                // second nothing to draw.
                if (tiles > 1)
                    BlitVRAMtoScreen();
                UploadBufferEEToVRAM(lastColumn, lastRow, lastWidth, lastHeight);
            }
            failed = DecodeBinkToEE(column * m_TileWidth, row * m_TileHeight) != 0;
            FlushCache(0);
            // Upload and drawing must have ended before the flip, because the next step decodes
            // into the buffer just sent and draws from the slot just filled.
            sceGsSyncPath(0, 0);
            lastColumn = column;
            lastRow    = row;
            // The last column or row may be partial: a 640-wide movie in 256-pixel tiles has
            // widths 256, 256 and 128.
            lastWidth  = w - column * m_TileWidth < m_TileWidth ? w - column * m_TileWidth : m_TileWidth;
            lastHeight = h - row * m_TileHeight < m_TileHeight ? h - row * m_TileHeight : m_TileHeight;
            m_Current ^= 1;
            ++tiles;
        }
    // A frame of one tile: that tile has not been uploaded yet.
    if (tiles == 1)
    {
        UploadBufferEEToVRAM(lastColumn, lastRow, lastWidth, lastHeight);
        m_Current ^= 1;
    }
    // With two or more tiles, two are left here: one waiting in video memory and the last one
    // still in main memory. The first pass draws the former and uploads the latter, the second
    // pass draws that. This also runs after a failed copy, so the count returns to 0.
    while (m_PendingTiles > 0)
    {
        const bool upload = m_PendingTiles >= 2;
        BlitVRAMtoScreen();
        if (upload)
            UploadBufferEEToVRAM(lastColumn, lastRow, lastWidth, lastHeight);
        sceGsSyncPath(0, 0);
        m_Current ^= 1;
    }
    return !failed;
}

int CPS2BinkVideoManager::PlatformUpdate()
{
    // Zero means that the reservation has not been met yet; the movie waits and still counts as
    // playing.
    m_VramAddress = u32(PS2_VRAM_GetReservedAddress());
    // An end found by the pre-game render has released the memory already.
    if (!m_VramAddress && !m_Finished)
        return 1;
    if (m_pMovie && !m_Hidden && m_PlaybackMode != PLAYBACK_MATERIALS)
    {
        // A frame whose copy failed is redone once, with the next frame.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            DisableCTGDMA();
            // Each frame starts the pipeline from buffer 0, whatever the number of tiles before
            // it.
            m_Current = 0;
            // A paused movie does not advance but is still drawn, so its picture stays on the
            // screen.
            if (!m_PlatformPaused)
                HOST_MovieDoFrame(m_pMovie);
            const bool shown = ShowFrame();
            if (!m_PlatformPaused)
                HOST_MovieNextFrame(m_pMovie);
            if (shown)
                break;
        }
        EnableCTGDMA();
        // Checked after EnableCTGDMA, so the engine has its DMA back before the movie is closed.
        // Returning here also keeps the pacing below from using the closed movie.
        if (m_pMovie->frameNum == m_pMovie->frames)
        {
            StopBink();
            m_PlatformPlaying = 0;
            m_PlatformPaused  = 0;
            return 0;
        }
    }
    // Pacing: the spin moves a fixed-step clock on through the poll delay.
    if (m_pMovie && !m_PlatformPaused)
        while (HOST_MovieWait(m_pMovie))
        {
            const u64 start = x_GetTimerTicks();
            while (x_GetTimerTicks() - start < kSpinTicks)
                HOST_PollDelay(kPollTicks);
        }
    // Reports once the end that PreGameRender found.
    if (m_Finished)
    {
        m_Finished = 0;
        return 0;
    }
    return 1;
}

void CPS2BinkVideoManager::StopBink()
{
    HostMovieSummary summary;
    // The summary has to be read before the movie is closed. Callers make sure that m_pMovie is
    // set, and clear the playing flags themselves.
    HOST_MovieGetSummary(m_pMovie, &summary);
    HOST_MovieClose(m_pMovie);
    m_pMovie           = nullptr;
    m_BackgroundRender = 0;
    for (TileBuffer& b : m_Buffers)
    {
        if (b.pixels)
            BinkFree(b.pixels);
        // Clears the pointer too, so a second pass would free nothing.
        b = TileBuffer();
    }
    PS2_VRAM_Reserve(0, 0, 0, 0);
    const u32* s = summary.words + kSummaryFrom;
    x_printf("SkippedFrames        : %6d  SkippedBlits         : %6d\n", int(s[0]), int(s[1]));
    x_printf("SoundSkips           : %6d\n", int(s[2]));
    x_printf("TotalBlitTime        : %6d  TotalReadTime        : %6d\n", int(s[3]), int(s[4]));
    x_printf("TotalVideoDecompTime : %6d  TotalAudioDecompTime : %6d\n", int(s[5]), int(s[6]));
    x_printf("TotalIdleReadTime    : %6d  TotalBackReadTime    : %6d\n", int(s[7]), int(s[8]));
    x_printf("TotalReadSpeed       : %6d\n", int(s[9]));
    x_printf("SlowestFrameTime     : %6d  Slowest2FrameTime    : %6d\n", int(s[10]), int(s[11]));
    x_printf("SlowestFrameNum      : %6d  Slowest2FrameNum     : %6d\n", int(s[12]), int(s[13]));
    x_printf("AverageDataRate      : %6d  AverageFrameSize     : %6d\n", int(s[14]), int(s[15]));
    x_printf("HighestMemAmount     : %6d  TotalIOMemory        : %6d\n", int(s[16]), int(s[17]));
    x_printf("HighestIOUsed        : %6d  Highest1SecRate      : %6d\n", int(s[18]), int(s[19]));
    x_printf("Highest1SecFrame     : %6d\n", int(s[20]));
}

int CPS2BinkVideoManager::PlatformStop()
{
    if (m_PlatformPlaying)
    {
        StopBink();
        m_PlatformPlaying = 0;
        m_PlatformPaused  = 0;
    }
    // Done even if the movie has already ended by itself, since that path leaves the lock as
    // PlatformPlay set it.
    ENG_SetFrameLock(m_SavedFrameLock);
    return 1;
}

int CPS2BinkVideoManager::PlatformPause()
{
    if (m_PlatformPlaying)
        HOST_MoviePause(m_pMovie, 1);
    m_PlatformPaused = 1;
    return m_PlatformPlaying;
}

int CPS2BinkVideoManager::PlatformUnPause()
{
    if (m_PlatformPlaying)
        HOST_MoviePause(m_pMovie, 0);
    m_PlatformPaused = 0;
    // Also undoes PlatformHide, which pauses as well as hides.
    m_Hidden         = 0;
    return m_PlatformPlaying;
}

int CPS2BinkVideoManager::PlatformHide()
{
    if (m_PlatformPlaying)
        HOST_MoviePause(m_pMovie, 1);
    m_PlatformPaused = 1;
    m_Hidden         = 1;
    return m_PlatformPlaying;
}

void CPS2BinkVideoManager::PreGameRender()
{
    if (m_PlatformPlaying && !m_PlatformPaused && m_PlaybackMode == PLAYBACK_MATERIALS && m_pMovie &&
        m_pMovie->frameNum == m_pMovie->frames)
    {
        // PlatformUpdate looks for the end only in the modes it draws, so here it is found before
        // the game renders. m_Finished carries it to the next PlatformUpdate, which returns 0 for
        // it.
        StopBink();
        m_PlatformPlaying = 0;
        m_PlatformPaused  = 0;
        m_Finished        = 1;
    }
}

void CPS2BinkVideoManager::BeginRender()
{
    // EndRender makes the same test, so the mode must not change between the two or the base class
    // calls lose their pairing.
    if (m_PlaybackMode != PLAYBACK_MATERIALS)
        CStreamingVideoManager::BeginRender();
}

void CPS2BinkVideoManager::EndRender()
{
    if (m_PlaybackMode != PLAYBACK_MATERIALS)
        CStreamingVideoManager::EndRender();
}
