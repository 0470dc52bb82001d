#include "audio/Sounds.h"

int CSounds::LoadSound(const CSoundInfo& info, int index, int)
{
    if (index > 0 && index <= Count())
        return index;
    if (info.m_Name.empty())
        return 0;
    m_Loaded.push_back(info.m_Name);
    return Count();
}

void CSounds::Update(const CMicrophone*, CActor*) { m_Updates++; }
