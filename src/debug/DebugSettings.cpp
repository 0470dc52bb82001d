#include "debug/DebugSettings.h"

namespace DebugSettings
{
CRenderSettings Rendering;
CShowSettings   Show;
} // namespace DebugSettings
