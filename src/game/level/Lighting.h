// A level's lighting: six values that only the actor channels read and
// write, and the ambient colour handed to the renderer whenever the level is
// drawn.
#pragma once

#include "base/x_math.h"

class CLevel;

class CLighting
{
public:
    // The constructor keeps each colour component within 0..1; values
    // written later through the channels are kept as written.
    explicit CLighting(const fcolor3& ambient = fcolor3(1.0f, 1.0f, 1.0f));
    ~CLighting() {}

    // Gives the ambient colour to the material manager's ambient volumes;
    // nothing while either is missing.
    void Apply(CLevel& level) const;

    float   m_Values[6] = {1.7f, 0.0f, 1.0f, 0.5f, 1.5f, 1.0f};
    fcolor3 m_Ambient;
};
static_assert(sizeof(CLighting) == 9 * sizeof(float), "nine floats, as the channels see them");
