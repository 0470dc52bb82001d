#include "particles/RenderSimple.h"

#include "engine/gfx/PS2_Draw.h"

namespace
{
struct SimpleBatch
{
    enum
    {
        QUADS = 64,
    };
    vector3          positions[QUADS * 6];
    color            colours[QUADS * 6];
    vector2          uvs[QUADS * 6];
    int              quads   = 0;
    const x_bitmap*  texture = nullptr;
    u32              oldMode = 0;
    bool             active  = false;
    int              total   = 0;
    SimpleQuadRecord last;
};
SimpleBatch s_Batch;

u32 ModeFor(const x_bitmap* texture)
{
    return DRAW_3D | (texture ? DRAW_TEXTURE_ON : DRAW_TEXTURE_OFF) | DRAW_ALPHA_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON |
           DRAW_LIGHTING_OFF;
}

void Flush()
{
    if (s_Batch.quads > 0)
        DRAW_Triangles(s_Batch.quads * 6, s_Batch.positions, s_Batch.colours, s_Batch.texture ? s_Batch.uvs : nullptr,
                       nullptr);
    s_Batch.quads = 0;
}

void UseTexture(const x_bitmap* texture)
{
    if (texture == s_Batch.texture)
        return;
    Flush();
    s_Batch.texture = texture;
    DRAW_SetMode(ModeFor(texture));
    DRAW_SetL2W(nullptr, nullptr);
    if (texture)
        DRAW_SetTexture(texture);
}
} // namespace

void RenderSetSimpleVars(CPartDef::PART_TEXBLEND_TYPE, int)
{
    if (!s_Batch.active)
        s_Batch.oldMode = s_DrawMode;
    s_Batch.active  = true;
    s_Batch.quads   = 0;
    s_Batch.texture = nullptr;
    DRAW_SetMode(ModeFor(nullptr));
    DRAW_SetL2W(nullptr, nullptr);
}

void RenderOneSimpleUV(CPartDef* def, matrix4& m, color& colour, vector2& c0, vector2& c1, vector2& c2,
                       CPartDef::SUVCoords& cell)
{
    if (!s_Batch.active)
        return;
    UseTexture(def ? def->Texture() : nullptr);
    const vector3 right  = m.GetRow(0);
    const vector3 up     = m.GetRow(1);
    const vector3 centre = m.GetTranslation();
    const vector2 c3(c0.x + c2.x - c1.x, c0.y + c2.y - c1.y);
    const vector2 corners[4] = {c0, c1, c2, c3};
    const float   u0 = cell.u, u1 = cell.u + cell.size, v0 = cell.v, v1 = cell.v + cell.size;
    // The low v edge is the quad's bottom, the texture's bottom row.
    const vector2 texels[4] = {vector2(u0, v1), vector2(u1, v1), vector2(u1, v0), vector2(u0, v0)};
    vector3       world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = centre + right * corners[i].x + up * corners[i].y;
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    const int        base     = s_Batch.quads * 6;
    for (int k = 0; k < 6; ++k)
    {
        s_Batch.positions[base + k] = world[order[k]];
        s_Batch.uvs[base + k]       = texels[order[k]];
        s_Batch.colours[base + k]   = colour;
    }
    for (int i = 0; i < 4; ++i)
    {
        s_Batch.last.corners[i] = world[i];
        s_Batch.last.uvs[i]     = texels[i];
    }
    s_Batch.last.colour = colour;
    ++s_Batch.total;
    if (++s_Batch.quads == SimpleBatch::QUADS)
        Flush();
}

void RenderResetSimpleVars()
{
    if (!s_Batch.active)
        return;
    Flush();
    s_Batch.active  = false;
    s_Batch.texture = nullptr;
    DRAW_SetMode(s_Batch.oldMode);
}

int RenderSimpleQuadCount() { return s_Batch.total; }

const SimpleQuadRecord& RenderSimpleLastQuad() { return s_Batch.last; }
