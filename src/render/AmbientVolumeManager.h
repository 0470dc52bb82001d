// The renderer's ambient light: the colour the level's lighting hands over
// every time the level is drawn. Volumes come with the renderer code.
#pragma once

#include "base/x_math.h"

class CAmbientVolumeManager
{
public:
    fcolor3 m_AmbientColor{1.0f, 1.0f, 1.0f};
};
