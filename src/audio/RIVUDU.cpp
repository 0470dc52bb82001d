#include "audio/RIVUDU.h"

namespace
{
void* s_Driver = nullptr; // the driver singleton; none exists yet
AAA_THREE_D_LISTENER s_Listener;
bool                 s_HasListener = false;
} // namespace

int RIVUDU_ShutDown()
{
    if (!s_Driver)
        return -2;
    s_Driver = nullptr;
    return 0;
}

void* RIVUDU_GetDefaultAudioInstance(int) { return nullptr; }

void RIVUDU_FreeAudioObject(void*) {}

int RIVUDU_Set3dListenerValue(int which, const AAA_THREE_D_LISTENER* listener)
{
    if (which != 15 || !listener)
        return -1;
    s_Listener    = *listener;
    s_HasListener = true;
    return 0;
}

const AAA_THREE_D_LISTENER* RIVUDU_Last3dListener() { return s_HasListener ? &s_Listener : nullptr; }
