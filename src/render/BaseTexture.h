// A render texture: one image or an animated sequence of images that the
// stages of materials show. Frames come as texture resources (one per frame),
// or from bitmaps the texture owns or borrows; they reach texture memory when
// first used.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/EngineResources.h"

#include <string>
#include <vector>

class CAnimTimer;
class Iff;
class CMeshResource;
class x_bitmap;

// Set while bitmaps must not be registered with texture memory on use.
extern xbool g_bDontDoThatStupidRegisterDammit;

class CBaseTexture
{
public:
    enum
    {
        KIND_IMAGE    = 1, // a still image; any other kind is an animated texture file
        KIND_ANIMATED = 2,
        MAX_FRAMES    = 511, // the signed 10-bit frame count
    };

    CBaseTexture() = default;
    explicit CBaseTexture(CMeshResource* owner) : m_pMeshResource(owner) {}
    // Wraps a bitmap the caller keeps: never freed here.
    explicit CBaseTexture(x_bitmap* bitmap);
    virtual ~CBaseTexture();
    CBaseTexture(const CBaseTexture&)            = delete;
    CBaseTexture& operator=(const CBaseTexture&) = delete;

    virtual bool Load(const char* name, int kind);
    virtual void Activate(int stage, float time, const CAnimTimer* timer, int blend);

    // What an animated texture file holds: FORM "FILE", FORM "MTRL", chunk
    // "ATXT" with frames per second, timer mode, frame count, name and frame
    // names (each a u32 length and its bytes).
    struct SAnimatedTextureFile
    {
        bool                     m_HasChunk        = false;
        float                    m_FramesPerSecond = 30.0f;
        int                      m_Mode            = 2;
        std::string              m_Name;
        std::vector<std::string> m_Frames;
    };
    // A file without the forms or the chunk gives no frames at 30 frames per
    // second, mode 2; false when the chunk is bad (a count or length past it,
    // more than MAX_FRAMES frames).
    static bool ReadAnimatedTextureFile(Iff& iff, SAnimatedTextureFile& out);

    // One texture resource per frame name (each read as the name + "x").
    bool      Load(char** names, int count);
    x_bitmap* Bitmap(int frame);
    bool      IsLoaded() const;
    int       GetFrameInfo(float time, const CAnimTimer* timer, int& blend, int& other, float& fraction) const;
    void      CreateTimer(float framesPerSecond, int mode);
    u32       GetSize() const;
    void      AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const;

    void AddReference() { ++m_RefCount; }
    // Takes one reference off; returns what is left.
    int ReleaseReference() { return --m_RefCount; }

    const x_std::string& GetName() const { return m_Name; }
    int                  GetFrameCount() const { return m_FrameCount; }
    int                  GetRefCount() const { return m_RefCount; }
    const CAnimTimer*    GetTimer() const { return m_pTimer; }
    bool                 BitmapNotOwned() const { return m_BitmapNotOwned; }

protected:
    static void LoadedCallback(void* context);
    void        FrameLoaded(int frame);

    x_std::string                   m_Name;
    CAnimTimer*                     m_pTimer         = nullptr; // own timer, animated textures only
    int                             m_FrameCount     = 0;
    bool                            m_BitmapNotOwned = false;
    int                             m_RefCount       = 0;
    std::vector<t_TextureResHandle> m_Handles;                 // one per frame
    x_bitmap*                       m_pBitmaps      = nullptr; // owned array, or one borrowed bitmap
    CMeshResource*                  m_pMeshResource = nullptr; // told once the last frame is in
};

// A texture with one owned 512 by 256 bitmap that is drawn into.
class CRenderTargetTexture : public CBaseTexture
{
public:
    enum
    {
        WIDTH  = 512,
        HEIGHT = 256,
    };
    CRenderTargetTexture();
    ~CRenderTargetTexture() override;
};
