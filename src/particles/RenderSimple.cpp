/*
 * Keeps a running count and the last quad in file-level state that RenderSimpleRecordQuad writes
 * and the two getters read; nothing here draws.
 */
#include "particles/RenderSimple.h"

namespace
{
int              s_SimpleQuads = 0;
SimpleQuadRecord s_LastSimpleQuad;
} // namespace

void RenderSetSimpleVars(CPartDef::PART_TEXBLEND_TYPE, int) {}

void RenderResetSimpleVars() {}

void RenderSimpleRecordQuad(const vector3 corners[3], const CPartDef::SUVCoords& cell, const color& colour)
{
    SimpleQuadRecord& r = s_LastSimpleQuad;
    r.corners[0]        = corners[0];
    r.corners[1]        = corners[1];
    r.corners[2]        = corners[2];
    // The second corner is where the two given edges meet: (0,0), (2,0), (2,1) give (0,1) as the
    // fourth.
    r.corners[3]        = corners[0] + corners[2] - corners[1];
    const float u0 = cell.u, u1 = cell.u + cell.size, v0 = cell.v, v1 = cell.v + cell.size;
    r.uvs[0] = vector2(u0, v1);
    r.uvs[1] = vector2(u1, v1);
    r.uvs[2] = vector2(u1, v0);
    r.uvs[3] = vector2(u0, v0);
    r.colour = colour;
    ++s_SimpleQuads;
}

int RenderSimpleQuadCount() { return s_SimpleQuads; }

const SimpleQuadRecord& RenderSimpleLastQuad() { return s_LastSimpleQuad; }
