// A level's light manager, which the shadow manager reads when it prepares
// the shadows of the collected casters. Its lights come with the renderer.
#pragma once

class CLightManager
{
};
