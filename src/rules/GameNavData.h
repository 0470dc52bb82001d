// The game's navigation graph: the engine's, from the general heap.
#pragma once

#include "world/NavData.h"

class CGameNavData : public CNavData
{
public:
    CGameNavData() {}
    ~CGameNavData() override {}
};
