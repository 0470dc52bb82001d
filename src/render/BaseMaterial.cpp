/*
 * Keeps a material's stages and shader ids and hands them back to the material manager at the end.
 * A stage owns its texture index, while shader ids may be borrowed from another material through
 * CopySettings. The comparison looks at drawing state only, not at name, slot, sort key or
 * reference count.
 */
#include "render/BaseMaterial.h"

#include "render/MaterialManager.h"

CBaseMaterial::CBaseMaterial(int slot) : m_SlotIndex(u16(slot)) {}

CBaseMaterial::~CBaseMaterial()
{
    for (int i = 0; i < m_NumStages; ++i)
        if (g_pMaterialManager && m_Stages[size_t(i)].m_TextureIndex >= 0)
            g_pMaterialManager->DeleteTexture(m_Stages[size_t(i)].m_TextureIndex);
    // Borrowed ids are left to the material they were copied from.
    if (m_OwnsShaders && g_pMaterialManager)
    {
        g_pMaterialManager->DeleteShader(m_ShaderId);
        g_pMaterialManager->DeleteShadowedShader(m_ShadowedShaderId);
        g_pMaterialManager->DeleteCasterShader(m_CasterShaderId);
    }
}

void CBaseMaterial::Initialize()
{
    // Slot, reference count, sort key and flip count are not touched, so the material keeps its
    // place in the manager.
    m_Compared     = 1;
    m_Kind         = 0;
    m_Flags        = FLAG_DEFERRED;
    m_CompareValue = 1.0f;
    m_Ints[0] = m_Ints[1] = 0;
    m_Name                = "";
    m_ShaderId = m_ShadowedShaderId = m_CasterShaderId = -1;
    m_NumStages                                        = 0;
    m_Stages.clear();
    m_OwnsShaders = 1;
}

bool CBaseMaterial::operator==(const CBaseMaterial& o) const
{
    // The flag on either side is enough, so such a material does not even equal itself.
    if ((m_Flags | o.m_Flags) & FLAG_NEVER_SHARED)
        return false;
    if (m_Compared != o.m_Compared || m_Kind != o.m_Kind || m_Flags != o.m_Flags ||
        m_CompareValue != o.m_CompareValue || m_ShaderId != o.m_ShaderId ||
        m_ShadowedShaderId != o.m_ShadowedShaderId || m_CasterShaderId != o.m_CasterShaderId ||
        m_NumStages != o.m_NumStages)
        return false;
    for (int i = 0; i < m_NumStages; ++i)
        if (!(m_Stages[size_t(i)] == o.m_Stages[size_t(i)]))
            return false;
    return true;
}

void CBaseMaterial::CopySettings(CBaseMaterial* s)
{
    if (!s)
        return;
    m_SortKey          = s->m_SortKey;
    m_KillPageFlip     = s->m_KillPageFlip;
    m_Compared         = s->m_Compared;
    m_Kind             = s->m_Kind;
    m_Flags            = s->m_Flags;
    m_CompareValue     = s->m_CompareValue;
    m_ShaderId         = s->m_ShaderId;
    m_ShadowedShaderId = s->m_ShadowedShaderId;
    m_CasterShaderId   = s->m_CasterShaderId;
    // Stages are copied only when the source has at least as many; otherwise they all stay as they
    // are. The stage count, name and m_Ints are not copied.
    if (s->m_NumStages >= m_NumStages)
        for (int i = 0; i < m_NumStages; ++i)
        {
            // The assignment would overwrite the texture index, which this material must still
            // release itself.
            const int texture                  = m_Stages[size_t(i)].m_TextureIndex;
            m_Stages[size_t(i)]                = s->m_Stages[size_t(i)];
            m_Stages[size_t(i)].m_TextureIndex = texture;
        }
    m_OwnsShaders = 0;
}

void CBaseMaterial::SetDefault()
{
    if (m_Stages.empty())
        m_Stages.resize(1);
    m_Stages[0].Initialize();
    m_NumStages = 1;
}

int CBaseMaterial::GetTextureIndex(int stage) const
{
    const CBaseTextureStage* s = GetStage(stage);
    return s ? s->m_TextureIndex : -1;
}

void CBaseMaterial::SetTextureIndex(int stage, int texture)
{
    if (m_NumStages == 0)
        SetNTextureStages(1);
    // With no such stage the call changes nothing, and the new texture stays with the caller.
    CBaseTextureStage* s = GetStage(stage);
    if (!s)
        return;
    if (s->m_TextureIndex >= 0 && g_pMaterialManager)
        g_pMaterialManager->DeleteTexture(s->m_TextureIndex);
    // From here the stage owns the index, and the destructor passes it to DeleteTexture.
    s->m_TextureIndex = texture;
}

void CBaseMaterial::SetNTextureStages(int count)
{
    // The count is kept in an s16, so 0x7FFF is the largest it can hold.
    if (count < 0 || count > 0x7FFF)
        return;
    // The vector only grows here. Lowering the count keeps the old entries, and raising it again
    // brings them back with their contents.
    if (size_t(count) > m_Stages.size())
        m_Stages.resize(size_t(count));
    m_NumStages = s16(count);
}
