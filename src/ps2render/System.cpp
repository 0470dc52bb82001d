#include "ps2render/System.h"

#include "ps2render/RecordingFogManager.h"

#include <new>

void CSystem::Install()
{
    if (!g_pFogManager)
        g_pFogManager = new (std::nothrow) CRecordingFogManager;
}

void CSystem::Remove()
{
    delete g_pFogManager;
    g_pFogManager = nullptr;
}
