#include "render/MaterialManager.h"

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
