// The texture stages of the global materials.
#include "render/MaterialManager.h"

CBaseTextureStage* CMaterialManager::GetBaseTextureStageFromMaterial(int material, int stage)
{
    if (material < 0 || size_t(material) >= m_TextureStages.size())
        return nullptr;
    std::vector<CBaseTextureStage>& stages = m_TextureStages[size_t(material)];
    return stage >= 0 && size_t(stage) < stages.size() ? &stages[size_t(stage)] : nullptr;
}

CBaseTextureStage* CMaterialManager::AddTextureStage(int material)
{
    if (material < 0)
        return nullptr;
    // The table grows on demand: material 5 on an empty table makes slots 0 to 5, the first five
    // without stages.
    if (size_t(material) >= m_TextureStages.size())
        m_TextureStages.resize(size_t(material) + 1);
    // Growth can move the stages, so pointers returned earlier for this material may no longer
    // hold.
    return &m_TextureStages[size_t(material)].emplace_back();
}
