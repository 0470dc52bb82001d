// Stand-in until the renderer's lights: a level's light manager, holding none,
// that the shadow manager reads when it prepares the casters' shadows.
#pragma once

class CLightManager
{
};
