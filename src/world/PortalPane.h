// Whether a portal's pane can put a pixel on the screen. A pane the transform
// microcode culls whole (every vertex past the same clip plane) still has its
// packets sent, so the portal cannot see that nothing drew; this reads the
// vertices from the pane's packets and says so on the CPU. It only ever says
// "nothing" when every triangle would indeed be culled: when unsure, it draws.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CActor;

namespace PortalPane
{
// Outcode bits (clip space, as the microcode's: +y, -y, +x, -x, far, near).
enum : u32
{
    PLANES_SIDES = 0x0F,
    PLANES_DEPTH = 0x30,
    PLANES_ALL   = 0x3F,
};
// The planes of `planes` every vertex the packet's programs transform lies
// clearly outside, by localToClip; 0 when one may be inside, when a program
// cannot be read, or when a program kicks with no transform of its own.
u32 PacketOutside(const u8* packet, u32 bytes, const matrix4& localToClip, u32 planes);
// True when the pane's own drawing (its static mesh, no children,
// translucent chunks or rendering behaviours) can set no pixel in the active
// view: the portal then counts it as having drawn nothing.
bool DrawsNothing(const CActor& pane);
} // namespace PortalPane
