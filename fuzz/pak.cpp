// Texture and animation PAKs from untrusted bytes, loaded through their
// managers: registration, look-ups and release must stay inside the data.
#include "animation/AnimationResourceManager.h"
#include "animation/UncompressedAnimation.h"
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"
#include "engine/gfx/PS2_VRAM.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Reads the first byte of each resource registered to the given PAK, then unloads that PAK through
// its manager. The caller's pointer must not be used after this, so both halves of the entry point
// call it last.
template <class T> void Walk(TResourceManager<T>& m, CPAKFileData* pak)
{
    // Volatile, so that the compiler cannot drop reads whose result nothing uses.
    volatile u32 sum = 0;
    for (unsigned int k = 0; k < m.GetNumKeys(); ++k)
    {
        if (m.GetResourceEntry(k)->m_pPAK != pak)
            continue;
        const u8* p = (const u8*)m.LookUp(k);
        sum         = sum + p[0];
    }
    m.UnLoadResourcePakFile(HOST_Addr(pak));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The managers are global and set up once per process, so they carry over from one input to
    // the next; each loaded PAK is therefore unloaded before the function returns.
    static bool s_Installed = false;
    if (!s_Installed)
    {
        VRAM_Init();
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        s_Installed = true;
    }
    if (CPAKFileData* pak =
            gTextureResourceManager->LoadResourcePakFile((char*)"f.tpk", 0, (unsigned char*)data, (int)size))
    {
        // Each registered bitmap: its pixels and palette lie inside the PAK.
        for (unsigned int k = 0; k < gTextureResourceManager->GetNumKeys(); ++k)
        {
            const CReferenceCountedResource* e = gTextureResourceManager->GetResourceEntry(k);
            const x_bitmap*                  b = gTextureResourceManager->LookUp(k);
            // An entry that starts with TextureAnimID is not read as a bitmap, so it must be
            // passed over before the size and pointer fields below are used.
            if (e->m_pPAK != pak || *(const u32*)b == TextureAnimID)
                continue;
            volatile u8 last = ((const u8*)b->m_pData)[b->m_DataSize - 1];
            // A bitmap without a palette is skipped here, as a size of 0 would index byte -1; a
            // size of 1024 reads byte 1023.
            if (b->m_ClutSize > 0)
                last = ((const u8*)b->m_pClut)[b->m_ClutSize - 1];
            (void)last;
        }
        Walk(*gTextureResourceManager, pak);
    }
    if (CPAKFileData* pak =
            gAnimResourceManager->LoadResourcePakFile((char*)"f.apk", 0, (unsigned char*)data, (int)size))
    {
        // Each registered stream: its first, middle and last keys through
        // SetData's view of the image (and the cache for compressed ones).
        for (unsigned int k = 0; k < gAnimResourceManager->GetNumKeys(); ++k)
        {
            const Anim::CSkeletonStream* s = gAnimResourceManager->LookUp(k);
            if (gAnimResourceManager->GetResourceEntry(k)->m_pPAK != pak)
                continue;
            volatile float sum = 0;
            // With 9 frames this samples keys 0, 4 and 8; with a single frame all three are key 0.
            for (int f : {0, s->m_numFrames / 2, s->m_numFrames - 1})
                for (int b = 0; b < s->m_numBones; ++b)
                {
                    quaternion     q;
                    Anim::CVector3 t;
                    s->GetRotateKey(b, f, q);
                    s->GetTranslateKey(b, f, t);
                    sum = sum + q.w + t.x;
                }
        }
        Walk(*gAnimResourceManager, pak);
    }
    return 0;
}
