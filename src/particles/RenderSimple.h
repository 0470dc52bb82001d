// The simple emitters' particles: each is one quad added to the particle
// render pass's buffer (RenderOneSimpleUV, defined with the pass), between
// RenderSetSimpleVars and RenderResetSimpleVars, which do nothing.
#pragma once

#include "base/x_math.h"
#include "particles/PartDef.h"

void RenderSetSimpleVars(CPartDef::PART_TEXBLEND_TYPE blend, int textureBinding);
// The quad of corners (u, v) in the plane of the matrix's rows 0 and 1 about
// its row 3: three corners given, the fourth completes the parallelogram; the
// cell's texture square is laid on it upright. Drawn only inside a pass.
void RenderOneSimpleUV(CPartDef* def, matrix4& m, color& colour, vector2& c0, vector2& c1, vector2& c2,
                       CPartDef::SUVCoords& cell);
void RenderResetSimpleVars();
// Quads added since the program started, and the last one's corners in the
// order low-low, high-low, high-high, low-high, their texture coordinates
// and colour (for tests).
struct SimpleQuadRecord
{
    vector3 corners[4];
    vector2 uvs[4];
    color   colour;
};
int                     RenderSimpleQuadCount();
const SimpleQuadRecord& RenderSimpleLastQuad();
// Counts and keeps a quad of three world corners as RenderOneSimpleUV adds it.
void RenderSimpleRecordQuad(const vector3 corners[3], const CPartDef::SUVCoords& cell, const color& colour);
