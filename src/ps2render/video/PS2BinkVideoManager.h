// The console's movie playback: opens the movie on the disc through the
// movie kit, decodes each frame in 64 x 64 tiles into two main-memory
// buffers, uploads each into one half of a reserved piece of video memory and
// draws it into the frame buffer as a textured sprite, one tile behind, with
// GS packets of its own sent on the GIF channel.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "ps2render/video/StreamingVideoManager.h"

struct HostMovie;
struct sceDmaChan;

class CPS2BinkVideoManager : public CStreamingVideoManager
{
public:
    // Quadwords of the three packets.
    static constexpr int UPLOAD_QWORDS  = 7;
    static constexpr int CLEANUP_QWORDS = 4;
    static constexpr int SPRITE_QWORDS  = 13;

    CPS2BinkVideoManager();
    ~CPS2BinkVideoManager() override;

    void SetPresentMode(PresentModes mode) override;
    void PreGameRender() override;
    void BeginRender() override;
    void EndRender() override;

    // A movie name as the disc spells it, its extension already "bik":
    // upper case, backslashes, a leading backslash and the ";1" version.
    static x_std::string ProcessFilename(const char* name);

    // Inspection.
    int              OffsetX() const { return m_OffsetX; }
    int              OffsetY() const { return m_OffsetY; }
    float            ScaleX() const { return m_ScaleX; }
    float            ScaleY() const { return m_ScaleY; }
    int              HasAlpha() const { return m_HasAlpha; }
    int              PendingTiles() const { return m_PendingTiles; }
    const u64*       SpritePacket() const { return m_pSprite; }
    const u64*       UploadPacket() const { return m_pUpload; }
    const u64*       CleanupPacket() const { return m_pCleanup; }
    const HostMovie* Movie() const { return m_pMovie; }

    static void* BinkMalloc(unsigned int bytes);
    static void  BinkFree(void* p);

protected:
    int PlatformPlay() override;
    int PlatformStop() override;
    int PlatformUpdate() override;
    int PlatformPause() override;
    int PlatformUnPause() override;
    int PlatformHide() override;

private:
    struct TileBuffer
    {
        u8* pixels = nullptr; // tileWidth x tileHeight x 4 bytes, 128-byte aligned
        u32 column = 0, row = 0, width = 0, height = 0;
    };

    int  DecodeBinkToEE(unsigned int x, unsigned int y);
    void UploadBufferEEToVRAM(unsigned int column, unsigned int row, unsigned int width, unsigned int height);
    void BlitVRAMtoScreen();
    void EnableCTGDMA();
    void DisableCTGDMA();
    void StopBink();
    // One frame's tiles, decoded, uploaded and drawn; false when a copy failed.
    bool ShowFrame();
    void SetAlphaValues();

    int           m_PlatformPlaying = 0;
    int           m_PlatformPaused  = 0;
    int           m_Finished        = 0;
    int           m_SoundMode       = 1;
    u32           m_TileWidth       = 64;
    u32           m_TileHeight      = 64;
    u32           m_BytesPerPixel   = 4;
    HostMovie*    m_pMovie          = nullptr;
    int           m_SoundTrack      = 0;
    int           m_IopStarted      = 0;
    int           m_HasAlpha        = 0;
    int           m_Hidden          = 0;
    float         m_ScaleX          = 64.0f;
    float         m_ScaleY          = 64.0f;
    u32           m_TileWidthLog2   = 6;
    u32           m_TileHeightLog2  = 6;
    int           m_OffsetX         = 0;
    int           m_OffsetY         = 0;
    TileBuffer    m_Buffers[2];
    u32           m_VramAddress    = 0;
    u32           m_Current        = 0;
    int           m_PendingTiles   = 0;
    FrameLockType m_SavedFrameLock = FRAMELOCK_UNLOCKED;
    u64*          m_pUpload        = nullptr; // the packets live in the heap, where DMA reads them
    u64*          m_pCleanup       = nullptr;
    u64*          m_pSprite        = nullptr;
    sceDmaChan*   m_pDMAChannel    = nullptr;
};
