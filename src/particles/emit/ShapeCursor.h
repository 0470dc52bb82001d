// An emitter's place on its shape: lets a shape lay its points out in a fixed
// order. One per emitter whose shape is not a point, made at the spawn and
// not cleared; each shape sets up the fields it reads.
#pragma once

#include "base/x_types.h"

struct ShapeCursor
{
    f32 spacing;
    f32 step[3];
    f32 walk;
    f32 pos[3];
    f32 angle;
    f32 angle2;
    f32 radius;
    f32 baseRadius;
    s32 aux;
    s32 index0, count0, index1, count1, index2, count2;
    s32 counter;
    s32 perRing;
    s32 rings;
};
