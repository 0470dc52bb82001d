/*
 * Creates console materials in the slots of the base manager and gives them the texel sizes that a
 * mesh file keeps in its PXSZ chunk. The base does the rest of the loading; both Load forms first
 * empty the preload tables of CPS2Material, which are shared by all files.
 */
#include "ps2render/PS2MaterialManager.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2ShadowManager.h"
#include "render/AmbientVolumeManager.h"
#include "render/Material.h"
#include "render/MaterialProfiler.h"

#include <algorithm>
#include <vector>

CPS2MaterialManager::CPS2MaterialManager()
{
    m_pAmbientVolumeManager = new CAmbientVolumeManager;
    m_pShadowManager        = new CPS2ShadowManager;
}

CPS2MaterialManager::~CPS2MaterialManager()
{
    // Both are cleared after deletion, so the base destructor, which runs next, finds null and not
    // a dangling pointer.
    delete m_pShadowManager;
    m_pShadowManager = nullptr;
    delete m_pAmbientVolumeManager;
    m_pAmbientVolumeManager = nullptr;
}

int CPS2MaterialManager::CreateNewMaterial()
{
    // Killed materials are flushed before a slot is asked for; a negative slot is handed on to the
    // caller.
    FlushKilledMaterials(0);
    const int slot = TakeMaterialSlot();
    if (slot >= 0)
    {
        PutMaterial(slot, new CPS2Material(slot));
        CMaterialProfiler::SetMaterialIndexToCurrentGroupType(slot);
    }
    return slot;
}

int CPS2MaterialManager::NewMaterialFromBitmap(x_bitmap* bitmap)
{
    const int texture = bitmap ? FindTextureSlot() : -1;
    if (texture < 0)
        return GetDefaultMaterial();
    m_Textures[texture] = new CBaseTexture(bitmap);
    ReferenceTexture(texture);
    const int slot = CreateNewMaterial();
    if (slot < 0)
    {
        // Gives back the texture slot taken above, since no material will use it.
        DeleteTexture(texture);
        return GetDefaultMaterial();
    }
    CBaseMaterial* m = GetMaterial(slot);
    m->SetDefault();
    m->GetStage(0)->m_TextureIndex = texture;
    return slot;
}

void CPS2MaterialManager::Load(Iff& file, CMaterialList& list, const x_std::strings* textureNames, CMeshResource* owner,
                               mesh_type type, std::vector<CAnimTimer*>* timers)
{
    std::vector<float> sizes;
    const bool         found = file.seekFirstChunk("PXSZ", 0);
    if (found)
    {
        u32 count = 0;
        if (file.readMisc(count) == 4 && count)
        {
            // A count past the chunk is refused whole: every material keeps its size.
            const u32 room = u32(std::max(file.chunkLength() - 4, 0)) / 4;
            // A chunk of 20 bytes has room for (20 - 4) / 4 = 4 sizes, so a count of 5 is refused.
            if (count > room)
                x_printf("WARNING: PXSZ of %s announces %u texel sizes and holds %u; none are used\n", file.GetName(),
                         count, room);
            else
            {
                sizes.resize(count);
                file.readMisc(sizes.data(), int(count * 4));
            }
        }
        // The chunk must be left before the base Load seeks others in the same form.
        file.exitChunk();
    }
    // Tables preloaded from another file never serve this one.
    CPS2Material::s_preloadedMTRLBlocks = CPS2Material::s_preloadedRNSTBlocks = CPS2Material::s_preloadedTXSTBlocks = 0;
    CMaterialManager::Load(file, list, textureNames, owner, type, timers);
    if (!found)
        return;
    // Values match entries by list position; an entry without a material is
    // skipped and the next entry takes the next value.
    for (size_t i = 0; i < list.m_Entries.size() && i < sizes.size(); ++i)
    {
        // With slots 5, -1 and 7, material 7 takes the third size, not the second.
        const int slot = list.m_Entries[i].m_Material;
        if (slot < 0)
            continue;
        // The cast is unchecked and relies on slots being filled by CreateNewMaterial, which makes
        // only CPS2Material objects.
        if (CPS2Material* m = static_cast<CPS2Material*>(GetMaterial(slot)))
            m->m_pixelSize = sizes[i];
    }
}

void CPS2MaterialManager::Load(Iff& file, int** slots, int* count, const x_std::strings* textureNames,
                               CMeshResource* owner, mesh_type type)
{
    // This form preloads nothing: every material seeks its chunks.
    CPS2Material::s_preloadedMTRLBlocks = CPS2Material::s_preloadedRNSTBlocks = CPS2Material::s_preloadedTXSTBlocks = 0;
    // PXSZ is not read here, so no texel size is set.
    CMaterialManager::Load(file, slots, count, textureNames, owner, type);
}
