// How an animation plays.
#pragma once

namespace Anim
{
enum ePlayMode
{
    PLAY_ONCE = 0, // stops on its last frame
    PLAY_LOOP = 1,
    PLAY_HOLD = 2, // holds the last frame
};
} // namespace Anim
