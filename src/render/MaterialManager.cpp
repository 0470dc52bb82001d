#include "render/MaterialManager.h"

#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "engine/gfx/PS2_VRAM.h"

namespace
{
CMaterialManager s_MaterialManager;
}

CMaterialManager* g_pMaterialManager = &s_MaterialManager;

void CMaterialManager::SetDataPath(const char* path)
{
    int i = 0;
    for (; path && path[i] && i < DATA_PATH_SIZE - 1; ++i)
        m_DataPath[i] = path[i];
    m_DataPath[i] = 0;
}

CMaterialManager::~CMaterialManager()
{
    for (CBaseMaterial* m : m_pMaterials)
        delete m;
    for (CStandInTexture& t : m_Textures)
        if (t.m_pOwned)
        {
            VRAM_UnRegister(*t.m_pOwned);
            t.m_pOwned->Reset();
            delete t.m_pOwned;
            x_free(t.m_pImage);
        }
}

int CMaterialManager::CreateNewMaterial()
{
    int slot = 0;
    while (slot < m_nMaterialsUsed && m_pMaterials[(size_t)slot])
        ++slot;
    if (slot >= MAX_MATERIALS)
        return -1;
    if (slot == m_nMaterialsUsed)
    {
        ++m_nMaterialsUsed;
        if (m_pMaterials.size() < (size_t)m_nMaterialsUsed)
            m_pMaterials.resize((size_t)m_nMaterialsUsed, nullptr);
    }
    m_pMaterials[(size_t)slot] = new CBaseMaterial(slot);
    return slot;
}

void CMaterialManager::DeleteMaterial(int index)
{
    CBaseMaterial* m = GetMaterial(index);
    if (!m || index == m_DefaultMaterial || --m->m_RefCount > 0)
        return;
    delete m;
    m_pMaterials[(size_t)index] = nullptr;
    while (m_nMaterialsUsed > 0 && !m_pMaterials[(size_t)m_nMaterialsUsed - 1])
        --m_nMaterialsUsed;
}

int CMaterialManager::AddTexture(const x_bitmap* bitmap, int frames)
{
    if (m_Textures.size() >= MAX_TEXTURES)
        return -1;
    CStandInTexture t;
    t.m_pBitmap = bitmap;
    t.m_Frames  = frames;
    m_Textures.push_back(t);
    return (int)m_Textures.size() - 1;
}

int CMaterialManager::LoadImageFile(const char* name, int* width, int* height, int, int)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    char path[300];
    if (!name || x_strlen(name) + 2 > (int)sizeof(path))
        return m_DefaultMaterial;
    x_sprintf(path, "%sx", name);
    unsigned int* file = _STDIO_Open(path, "rb");
    if (!file)
        return m_DefaultMaterial;
    const int bytes = _STDIO_FileLength(file);
    void*     image = bytes > 0 ? x_fn_malloc_aligned(bytes, 16, __FILE__, __LINE__) : nullptr;
    const int got   = image ? _STDIO_Read(file, (unsigned char*)image, bytes) : 0;
    _STDIO_Close(file);
    x_bitmap* bitmap = new x_bitmap;
    int       slot   = -1;
    if (got == bytes && image && bitmap->Load(image, bytes))
        slot = CreateNewMaterial();
    const int texture = slot >= 0 ? AddTexture(bitmap, 1) : -1;
    if (texture < 0)
    {
        if (slot >= 0)
            DeleteMaterial(slot);
        bitmap->Reset();
        delete bitmap;
        x_free(image);
        return m_DefaultMaterial;
    }
    VRAM_Register(*bitmap);
    m_Textures[(size_t)texture].m_pOwned = bitmap;
    m_Textures[(size_t)texture].m_pImage = image;
    CBaseMaterial* m                     = m_pMaterials[(size_t)slot];
    m->m_NTextureStages                  = 1;
    m->m_TextureIndex[0]                 = texture;
    if (width)
        *width = bitmap->m_Width;
    if (height)
        *height = bitmap->m_Height;
    return slot;
}

void CMaterialManager::ActivateTexture(int texture, int stage, float, const CAnimTimer*, int)
{
    if (texture < 0)
        texture = m_DefaultTexture;
    if (texture >= 0 && (size_t)texture < m_Textures.size() && m_Textures[(size_t)texture].m_pBitmap)
        VRAM_ActivateStage(*m_Textures[(size_t)texture].m_pBitmap, stage);
}

int CMaterialManager::TextureFrameCount(int texture) const
{
    return texture >= 0 && (size_t)texture < m_Textures.size() ? m_Textures[(size_t)texture].m_Frames : 0;
}
