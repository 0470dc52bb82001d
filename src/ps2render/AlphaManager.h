// The console alpha manager: draws the sorted translucent containers, far
// to near, through the immediate-mode drawing.
#pragma once

#include "render/AlphaManager.h"

class CPS2AlphaManager : public CAlphaManager
{
public:
    // Each container's triangle with its group's matrix, material and alpha;
    // the material is activated only when it changes.
    void SystemDraw(const matrix4& view) override;
};
