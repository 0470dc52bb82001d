#include "debug/GameProfiling.h"

namespace GameProfiling
{
CRenderCounter SimpleShadowsRenderedCounter;
CRenderCounter SimpleShadowsCulledCounter;
} // namespace GameProfiling
