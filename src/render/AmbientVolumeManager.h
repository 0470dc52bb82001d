// Stand-in until the renderer's ambient volumes: the ambient light is only the
// colour the level's lighting hands over every time the level is drawn.
#pragma once

#include "base/x_math.h"

class CAmbientVolumeManager
{
public:
    fcolor3 m_AmbientColor{1.0f, 1.0f, 1.0f};
};
