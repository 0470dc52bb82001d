// The aspect-ratio editor: an enumeration editor that re-aims every camera
// of every stacked level after each step.
#pragma once

#include "devtools/IntegerEnumerationVariableWidget.h"

class CAspectRatioVariableWidget : public CIntegerEnumerationVariableWidget
{
public:
    CAspectRatioVariableWidget(unsigned int flags, const char* label, const Row* table, int* variable, int showValue)
        : CIntegerEnumerationVariableWidget(flags, label, table, variable, showValue)
    {
    }

    int HandleLeft() override;
    int HandleRight() override;

    // 16:9 when the render settings ask for the wide aspect, else 4:3, on
    // every camera of the game's levels, top level first.
    static void SetCameraAspectRatios();
};
