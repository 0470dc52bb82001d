#include "ps2render/PS2MaterialManager.h"

#include "ps2render/PS2Material.h"
#include "ps2render/PS2ShadowManager.h"
#include "render/AmbientVolumeManager.h"

CPS2MaterialManager::CPS2MaterialManager()
{
    m_pAmbientVolumeManager = new CAmbientVolumeManager;
    m_pShadowManager        = new CPS2ShadowManager;
}

CPS2MaterialManager::~CPS2MaterialManager()
{
    delete m_pShadowManager;
    m_pShadowManager = nullptr;
    delete m_pAmbientVolumeManager;
    m_pAmbientVolumeManager = nullptr;
}

int CPS2MaterialManager::CreateNewMaterial()
{
    FlushKilledMaterials(0);
    const int slot = TakeMaterialSlot();
    if (slot >= 0)
        PutMaterial(slot, new CPS2Material(slot));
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
        DeleteTexture(texture);
        return GetDefaultMaterial();
    }
    CBaseMaterial* m = GetMaterial(slot);
    m->SetDefault();
    m->GetStage(0)->m_TextureIndex = texture;
    return slot;
}
