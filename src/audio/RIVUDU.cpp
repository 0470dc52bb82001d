#include "audio/RIVUDU.h"

namespace
{
void* s_Driver = nullptr; // the driver singleton; none exists yet
}

int RIVUDU_ShutDown()
{
    if (!s_Driver)
        return -2;
    s_Driver = nullptr;
    return 0;
}

void* RIVUDU_GetDefaultAudioInstance(int) { return nullptr; }

void RIVUDU_FreeAudioObject(void*) {}
