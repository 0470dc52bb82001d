/*
 * Loads still and animated textures as one resource handle per frame and puts the right frame on a
 * texture stage. Load requests each frame with a callback; FrameLoaded swaps in the default
 * texture for an unreadable frame and tells the waiting mesh resource. Activate picks frames by
 * time through GetFrameInfo, and Bitmap registers their pixels with VRAM on first need. A texture
 * holds either handles or bitmaps, and Bitmap looks at the bitmaps first. The render target at the
 * end owns one bitmap, which it registers itself.
 */
#include "render/BaseTexture.h"

#include "animation/AnimTimer.h"
#include "base/Iff.h"
#include "base/x_bitmap.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "engine/gfx/PS2_VRAM.h"
#include "render/MaterialManager.h"
#include "render/MeshResource.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

// While this is set, Bitmap hands out bitmaps without registering them with VRAM.
xbool g_bDontDoThatStupidRegisterDammit = 0;

namespace
{
// Completion callbacks may arrive after their texture is gone, so they carry
// a number that names the texture and frame while the texture lives.
struct SPending
{
    CBaseTexture* texture;
    int           frame;
};
std::map<u32, SPending>& PendingFrames()
{
    // Built on first use, so it is ready even for a texture made during static initialisation.
    static std::map<u32, SPending> pending;
    return pending;
}
// A callback's context is an address in this table: its place is the number.
const u32 PENDING_KEYS = 1u << 16;
// Only the addresses count; the contents are not read or written.
char      s_PendingKeys[PENDING_KEYS];
u32       s_NextPending = 0;

void* NewPendingKey(CBaseTexture* texture, int frame)
{
    u32 key = s_NextPending;
    for (u32 tries = 0; tries < PENDING_KEYS && PendingFrames().count(key); ++tries)
        key = (key + 1) % PENDING_KEYS;
    // Starting past the last number given out delays the reuse of freed ones, so a late callback
    // is unlikely to meet a new texture under its old number.
    s_NextPending        = (key + 1) % PENDING_KEYS;
    PendingFrames()[key] = {texture, frame};
    return s_PendingKeys + key;
}

u32 PendingKeyOf(const void* context)
{
    const char* p = static_cast<const char*>(context);
    // An address outside the table gives PENDING_KEYS, which is never a key in the map, so the
    // lookup finds nothing.
    return p >= s_PendingKeys && p < s_PendingKeys + PENDING_KEYS ? u32(p - s_PendingKeys) : PENDING_KEYS;
}

// Turns a position in the cycle, 0 to 1, into a frame. With 4 frames, 0.6 gives 2, and 1.0 gives
// 4, which is cut to 3. n must be at least 1.
int FrameOf(float position, int n)
{
    const int f = int(std::floor(float(n) * position));
    return f < 0 ? 0 : f > n - 1 ? n - 1 : f;
}

bool KnownFile(const char* file)
{
    // A file counts as known when the resource manager has it or when it exists as a file of its
    // own.
    return (g_pEngineResourceManager && g_pEngineResourceManager->TextureExists(file)) ||
           (_STDIO_FileExists && _STDIO_FileExists(file));
}
} // namespace

CBaseTexture::CBaseTexture(x_bitmap* bitmap)
    : m_Name("<unowned>"), m_FrameCount(1), m_BitmapNotOwned(true), m_pBitmaps(bitmap)
{
}

CBaseTexture::~CBaseTexture()
{
    --m_RefCount;
    // Only bitmaps this object owns are freed: not the one passed to the constructor, and none
    // when the frames came through handles.
    if (m_RefCount < 1 && !m_BitmapNotOwned && m_Handles.empty() && m_pBitmaps)
    {
        for (int i = 0; i < m_FrameCount; ++i)
        {
            // VRAM must let go of the bitmap before its pixels are freed.
            VRAM_UnRegister(m_pBitmaps[i]);
            m_pBitmaps[i].KillBitmap();
        }
        delete[] m_pBitmaps;
        m_pBitmaps = nullptr;
    }
    delete m_pTimer;
    // Drops the callbacks still due, so one that arrives later finds no entry and does not reach
    // the dead object.
    for (auto it = PendingFrames().begin(); it != PendingFrames().end();)
        it = it->second.texture == this ? PendingFrames().erase(it) : std::next(it);
}

void CBaseTexture::LoadedCallback(void* context)
{
    auto it = PendingFrames().find(PendingKeyOf(context));
    if (it == PendingFrames().end())
        return;
    // The entry is copied because erase invalidates the iterator, and erased first so that
    // whatever FrameLoaded sets off no longer finds it.
    const SPending p = it->second;
    PendingFrames().erase(it);
    p.texture->FrameLoaded(p.frame);
}

void CBaseTexture::FrameLoaded(int frame)
{
    if (frame < 0 || size_t(frame) >= m_Handles.size())
        return;
    // A frame that could not be read arrives as an empty bitmap.
    const x_bitmap* b = g_pEngineResourceManager && g_pEngineResourceManager->IsTextureLoaded(m_Handles[size_t(frame)])
                            ? (const x_bitmap*)g_pEngineResourceManager->GetPtr(m_Handles[size_t(frame)])
                            : nullptr;
    if (!b || b->m_Width <= 0)
    {
        // The frame takes over the default texture's first handle. The default texture itself is
        // left out, as it has nothing else to fall back on.
        if (g_pMaterialManager)
            if (CBaseTexture* fallback = g_pMaterialManager->GetTexture(g_pMaterialManager->GetDefaultTexture()))
                if (fallback != this && !fallback->m_Handles.empty())
                    m_Handles[size_t(frame)] = fallback->m_Handles[0];
        x_printf("missing texture: %s", m_Name.c_str());
    }
    if (frame == m_FrameCount - 1 && m_pMeshResource)
    {
        CMeshResource* owner = m_pMeshResource;
        // Cleared before the call, so the owner is not told again if the same frame reports a
        // second time.
        m_pMeshResource      = nullptr;
        owner->LoadedATexture();
    }
}

bool CBaseTexture::Load(const char* name, int kind)
{
    if (!name)
        return false;
    // Files on disk carry an extra "x": "wall.bmp" is looked up as "wall.bmpx". The other Load
    // adds it for itself, so it is given the plain name.
    const std::string file = std::string(name) + "x";
    if (kind == KIND_IMAGE)
    {
        if (!g_pEngineResourceManager || !KnownFile(file.c_str()))
            return false;
        m_Name         = name;
        char* names[1] = {const_cast<char*>(name)};
        return Load(names, 1);
    }

    // An animated texture file.
    m_Name = name;
    Iff iff;
    if (!iff.open(file.c_str(), 0))
    {
        // A file that is not there fails silently; only one that exists but cannot be opened as
        // chunks earns a warning.
        if (KnownFile(file.c_str()))
            x_DataWarning("Animated texture %s is not a chunked file", file.c_str());
        return false;
    }
    SAnimatedTextureFile atl;
    const bool           ok = ReadAnimatedTextureFile(iff, atl);
    iff.close();
    if (!ok)
    {
        x_DataWarning("Animated texture %s: bad ATXT chunk", file.c_str());
        return false;
    }
    // Without the chunk the name stays the file's own and there are no frames, which still counts
    // as a successful load.
    if (atl.m_HasChunk)
        m_Name = atl.m_Name.c_str();
    const std::vector<std::string>& frames = atl.m_Frames;
    const float                     fps    = atl.m_FramesPerSecond;
    const int                       mode   = atl.m_Mode;
    std::vector<std::string>        paths;
    std::vector<char*>              names;
    for (const std::string& f : frames)
    {
        char path[CMaterialManager::DATA_PATH_SIZE * 2];
        if (g_pMaterialManager)
            g_pMaterialManager->GetDataFileName(f.c_str(), path);
        else
            std::snprintf(path, sizeof path, "%s", f.c_str());
        paths.push_back(path);
    }
    // The pointers are taken only once paths is full, because growing the vector can move the
    // strings.
    for (std::string& p : paths)
        names.push_back(p.data());
    const bool loaded = Load(names.data(), int(names.size()));
    // Must follow Load, which sets the frame count the timer copies. The timer is made even when
    // some frames failed.
    CreateTimer(fps, mode);
    return loaded;
}

bool CBaseTexture::ReadAnimatedTextureFile(Iff& iff, SAnimatedTextureFile& out)
{
    out = SAnimatedTextureFile();
    // A file without the form or the chunk is not an error; false is kept for a chunk with bad
    // contents.
    if (!iff.seekForm("FILE", 0))
        return true;
    bool ok = true;
    if (iff.seekForm("MTRL", 0))
    {
        if (iff.seekChunk("ATXT", 0))
        {
            out.m_HasChunk = true;
            int left       = iff.chunkLength();
            // Counts and lengths are checked against what the chunk holds.
            auto readU32 = [&](u32& v)
            {
                // left holds the bytes of the chunk not yet read, so a read cannot run past its
                // end.
                if (left < 4 || iff.readMisc(v) != 4)
                    return false;
                left -= 4;
                return true;
            };
            auto readText = [&](std::string& text)
            {
                u32 n = 0;
                // Checked before the string is sized, so a bad length cannot ask for a huge
                // allocation.
                if (!readU32(n) || n > u32(left))
                    return false;
                text.assign(n, '\0');
                if (n && iff.readMisc(text.data(), int(n)) != int(n))
                    return false;
                left -= int(n);
                // Cuts the text at its first zero byte: a stored length of 4 holding "abc" and a
                // terminator becomes 3.
                text.resize(std::strlen(text.c_str()));
                return true;
            };
            u32 fpsBits = 0, mode = 0, count = 0;
            // The order follows the chunk: rate, mode, count, name. Each frame name needs at least
            // its 4-byte length, so 40 bytes left allow at most 10 frames.
            ok = readU32(fpsBits) && readU32(mode) && readU32(count) && count <= MAX_FRAMES && count <= u32(left) / 4 &&
                 readText(out.m_Name);
            // The rate is stored as the bits of a float and is copied over, not converted.
            std::memcpy(&out.m_FramesPerSecond, &fpsBits, 4);
            out.m_Mode = int(mode);
            for (u32 i = 0; ok && i < count; ++i)
            {
                std::string frame;
                ok = readText(frame);
                if (ok)
                    out.m_Frames.push_back(frame);
            }
            // Reached after a bad read too, so the chunk and both forms are closed in step.
            iff.exitChunk();
        }
        iff.exitForm();
    }
    iff.exitForm();
    return ok;
}

bool CBaseTexture::Load(char** names, int count)
{
    // Refused before anything is changed, so the texture keeps its earlier state.
    if (count < 0 || count > MAX_FRAMES)
        return false;
    m_FrameCount = count;
    m_RefCount   = 0;
    bool ok      = true;
    for (int i = 0; i < count; ++i)
    {
        const std::string file = std::string(names[i]) + "x";
        if (!g_pEngineResourceManager || !KnownFile(file.c_str()))
        {
            // A missing file makes the result false, but the remaining frames are still requested.
            ok = false;
            continue;
        }
        // The callback carries the handle's place, not i; the two differ once a name has been
        // skipped.
        const int frame = int(m_Handles.size());
        m_Handles.push_back(g_pEngineResourceManager->LoadTexture(file.c_str()));
        g_pEngineResourceManager->SetTextureLoadedCallback(m_Handles.back(), LoadedCallback,
                                                           NewPendingKey(this, frame));
        const x_bitmap* b = (const x_bitmap*)g_pEngineResourceManager->GetPtr(m_Handles.back());
        // A null pointer is not counted as a failure here; an empty bitmap is.
        if (b && b->m_Width <= 0)
            ok = false;
    }
    return ok;
}

x_bitmap* CBaseTexture::Bitmap(int frame)
{
    if (frame < 0 || frame >= m_FrameCount)
        return nullptr;
    x_bitmap* b = nullptr;
    // A bitmap that is not owned is a single one, so only frame 0 may use it.
    if (m_pBitmaps)
        b = m_BitmapNotOwned ? (frame == 0 ? m_pBitmaps : nullptr) : &m_pBitmaps[frame];
    else if (size_t(frame) < m_Handles.size() && g_pEngineResourceManager)
        b = (x_bitmap*)g_pEngineResourceManager->GetPtr(m_Handles[size_t(frame)]);
    // Render targets have no pixels to upload: they are placed by hand.
    if (b && !g_bDontDoThatStupidRegisterDammit && !VRAM_IsActivatable(*b) && b->m_Width > 0 && (void*)b->m_pData)
        VRAM_Register(*b);
    return b;
}

bool CBaseTexture::IsLoaded() const
{
    if (m_pBitmaps || m_FrameCount == 0)
        return true;
    // Fewer handles than frames counts as not loaded, even when each handle present is ready.
    if (m_Handles.size() < size_t(m_FrameCount) || !g_pEngineResourceManager)
        return false;
    for (const t_TextureResHandle& h : m_Handles)
        if (!g_pEngineResourceManager->IsTextureLoaded(h))
            return false;
    return true;
}

// Returns the frame for the first stage. When blend stays set, other gets the second frame and
// fraction how far the previous position lies within its frame. With no frames the outputs are
// left unwritten.
int CBaseTexture::GetFrameInfo(float time, const CAnimTimer* timer, int& blend, int& other, float& fraction) const
{
    const int n = m_FrameCount;
    if (n == 0)
        return 0;
    fraction  = 1.0f;
    float cur = 0.0f, prev = 0.0f;
    if (n >= 2)
    {
        // A timer passed in wins over the texture's own; with neither, the positions stay 0 and
        // frame 0 is used.
        if (!timer)
            timer = m_pTimer;
        if (timer)
        {
            cur      = timer->GetFrame(time);
            prev     = blend ? timer->GetPrevFrame(time) : 0.0f;
            // With 8 frames and a previous position of 0.3, 8 * 0.3 = 2.4 gives frame 2 and a
            // fraction of 0.4.
            fraction = float(n) * prev - std::floor(float(n) * prev);
        }
    }
    else
        blend = 0;
    const int curFrame = FrameOf(cur, n), prevFrame = FrameOf(prev, n);
    if (!blend)
        return curFrame;
    const u32 mode = timer ? timer->GetModeFlags() : 0;
    bool      curFirst;
    // In ping-pong the direction changes along the way, so it is read from the two positions
    // instead of the backwards flag.
    if (mode & CAnimTimer::MODE_PINGPONG)
        curFirst = cur >= prev;
    else
        curFirst = !(mode & CAnimTimer::MODE_BACKWARDS);
    // Playing backwards swaps the pair. With 4 frames, current 0.25 and previous 0.5, frame 2 is
    // returned and other is 1.
    other = curFirst ? prevFrame : curFrame;
    return curFirst ? curFrame : prevFrame;
}

void CBaseTexture::Activate(int stage, float time, const CAnimTimer* timer, int blend)
{
    if (m_FrameCount >= 2)
    {
        int       other = 0;
        float     fraction;
        const int frame = GetFrameInfo(time, timer, blend, other, fraction);
        if (x_bitmap* b = Bitmap(frame))
            VRAM_ActivateStage(*b, stage);
        if (blend)
        {
            if (other < 0 || other >= m_FrameCount)
                other = 0;
            // Blending takes up stage + 1 as well, so the caller must not need that stage for
            // something else.
            if (x_bitmap* b = Bitmap(other))
                VRAM_ActivateStage(*b, stage + 1);
        }
    }
    else if (m_FrameCount == 1)
    {
        // A single frame needs no timer, and blend is ignored, so stage + 1 is not touched.
        if (x_bitmap* b = Bitmap(0))
            VRAM_ActivateStage(*b, stage);
    }
}

void CBaseTexture::CreateTimer(float framesPerSecond, int mode)
{
    // Replaces an earlier timer, so calling this again does not leak.
    delete m_pTimer;
    m_pTimer = new CAnimTimer;
    m_pTimer->SetFrameCount(m_FrameCount);
    m_pTimer->SetFramesPerSecond(framesPerSecond);
    m_pTimer->SetModeFlags(u32(mode));
}

u32 CBaseTexture::GetSize() const
{
    // Counts only frames held by handle; bitmaps add nothing, and a handle shared by several
    // frames is added for each.
    u32 size = 0;
    if (g_pEngineResourceManager)
        for (const t_TextureResHandle& h : m_Handles)
            size += g_pEngineResourceManager->GetAllocSize(h);
    return size;
}

void CBaseTexture::AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const
{
    for (const t_TextureResHandle& h : m_Handles)
    {
        bool held = false;
        // Handles are matched by key, so frames that share the default texture enter the list
        // once.
        for (const t_TextureResHandle& l : list)
            held = held || l.GetKey() == h.GetKey();
        if (!held)
            list.push_back(h);
    }
}

CRenderTargetTexture::CRenderTargetTexture()
{
    m_FrameCount = 1;
    m_RefCount   = 1;
    // Allocated as an array of one, to match the delete[] in both destructors.
    m_pBitmaps   = new x_bitmap[1];
    m_pBitmaps->Reset();
    m_pBitmaps->SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(), WIDTH, HEIGHT);
    VRAM_RegisterRenderTarget(*m_pBitmaps, 0);
}

CRenderTargetTexture::~CRenderTargetTexture()
{
    if (m_pBitmaps)
    {
        // Taken out of VRAM's render targets before the bitmap is freed.
        VRAM_UnRegisterRenderTarget(*m_pBitmaps);
        m_pBitmaps->KillBitmap();
        delete[] m_pBitmaps;
        // The base destructor runs next and must find null, or it could free the bitmap a second
        // time.
        m_pBitmaps = nullptr;
    }
}
