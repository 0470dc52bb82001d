/*
 * Turns swoosh trails into GS triangle strips in two stages. During a frame each started swoosh
 * appends a record per drawn segment to its system's table, with finished world positions, texture
 * coordinates and colours. When the table fills up, and once more at the end of the frame, the
 * records are projected and written to the display list. The file-scope statics describe the
 * running pass, so the drawing functions need RenderSwooshTable to have set them first.
 */
#include "particles/swoosh/SwooshRender.h"

#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/RenderState.h"
#include "particles/LoadParticle.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>

namespace
{
matrix4        s_SwooshW2C;
matrix4        s_SwooshC2S;
matrix4        s_SwooshW2S;
const CSwoosh* s_pCurrentSwoosh = nullptr;
// The table being drawn: it says when the display list ran out.
CRenderSwooshTable* s_pSwooshDrawnTable = nullptr;

// Room kept for a material activation and the blend states.
const u32 SWOOSH_STATE_ROOM = 1024;

// One warning a pass; the table stops drawing.
void SwooshListFull()
{
    // The flag survives the table's Clear and is reset only by RenderSwooshes, so later batches of
    // the same frame draw nothing and log nothing.
    if (s_pSwooshDrawnTable && !s_pSwooshDrawnTable->m_ListFull)
        GameServices::LogWarning("swooshes: the display list is full, the rest are not drawn");
    if (s_pSwooshDrawnTable)
        s_pSwooshDrawnTable->m_ListFull = 1;
}

// Triangle strip, Gouraud, textured, alpha-blended.
const u32 SWOOSH_PRIM = 0x5C;
const u64 SWOOSH_REGS = 0x2ull | 0x1ull << 4 | 0x5ull << 8; // ST, RGBAQ, XYZ2
} // namespace

// ---------------------------------------------------------------------------
// A system's frame

void CSwooshSystem::RenderSwooshes(const matrix4& camera)
{
    m_CameraMatrix = camera;
    if (!m_pRenderTable)
        return;
    m_pRenderTable->Clear();
    m_pRenderTable->m_ListFull = 0;
    for (CSwoosh* swoosh : m_Swooshes)
        if (swoosh->m_Started)
            swoosh->Render();
    RenderSwooshTable();
}

void CSwooshSystem::RenderSwooshTable()
{
    if (!m_pRenderTable)
        return;
    ::RenderSwooshTable(*m_pRenderTable);
    // CSwoosh::Render calls this in the middle of a trail and goes on adding at index 0, so the
    // table has to be empty on return.
    m_pRenderTable->Clear();
}

// ---------------------------------------------------------------------------
// A swoosh's records

void CSwoosh::Render()
{
    if (m_Dead || m_Points.size() < 2 || !m_Visible || !m_pDef)
        return;
    // A tracked hot point gives vertices only to a swipe.
    if (m_UseHotPoint && !m_SwipeMode)
        return;
    if (m_ScreenRibbon)
        CalcRibbon();
    CRenderSwooshTable* table = m_pSystem ? m_pSystem->m_pRenderTable : nullptr;
    if (!table)
        return;
    float        d      = 0.0f;
    unsigned int i      = 0;
    int          first  = 1;
    // The segment that ends at the newest point is left out: five points give three records, two
    // points give none. CalcRibbon relies on this, as it computes no corners for the newest point.
    const auto   newest = std::prev(m_Points.end());
    for (auto a = m_Points.begin(); std::next(a) != newest; ++a)
    {
        CPosType& pa        = *a;
        CPosType& pb        = *std::next(a);
        // Fractions run from 0 at the oldest point toward 1 at the newest, and SetEdgeColor blends
        // by them. With m_Length 40 and 10-unit segments the second segment gets 0.25 and 0.5.
        pa.m_LengthFraction = m_Length > 0.0f ? d / m_Length : 0.0f;
        pb.m_LengthFraction = m_Length > 0.0f ? (d + pa.m_SegmentLength) / m_Length : 0.0f;
        // A trail may span two batches. The next pass starts with no current swoosh, so the
        // material is loaded again for the rest.
        if (!table->AddOk())
            m_pSystem->RenderSwooshTable();
        RenderSegment(first, pa, pb, d, i);
        d += pa.m_SegmentLength;
        first = 0;
        ++i;
    }
}

void CSwoosh::RenderSegment(int first, CPosType& a, CPosType& b, float d, unsigned int i)
{
    CRenderSwooshTable& table  = *m_pSystem->m_pRenderTable;
    CRenderSwooshPoint& record = table.m_pRecords[table.m_Count];
    record.m_pSwoosh           = this;
    record.m_EdgeCount         = 0;
    if (m_pDef->m_TexType != 2)
        GetSegUV(first, a.m_TexU, b.m_TexU, d, a.m_SegmentLength, i);
    const unsigned int verts = (unsigned int)std::clamp(m_pDef->m_VertexCount, 1, (int)CSwooshDefinition::MAX_SIDES);
    const unsigned int h     = verts / 2;
    // Shape 0 is one closed strip: four corners give edges 0, 1, 2, 3 and 0 again. Other shapes
    // pair corner k with k + h as separate strips, so four corners give 0-2 and 1-3, and an odd
    // last corner is not used.
    if (m_pDef->m_Shape == 0)
    {
        RenderEdge(record, a, b, 0, 1);
        for (unsigned int k = 1; k <= verts; k++)
            RenderEdge(record, a, b, k, 0);
    }
    else
        for (unsigned int k = 0; k < h; k++)
        {
            RenderEdge(record, a, b, k, 1);
            RenderEdge(record, a, b, k + h, 0);
        }
    table.m_Count++;
}

void CSwoosh::RenderEdge(CRenderSwooshPoint& record, const CPosType& a, const CPosType& b, unsigned int k, int newStrip)
{
    if (record.m_EdgeCount >= CRenderSwooshPoint::MAX_EDGES)
        return;
    const unsigned int verts = (unsigned int)std::clamp(m_pDef->m_VertexCount, 1, (int)CSwooshDefinition::MAX_SIDES);
    // The corner wraps around but k does not: a closed tube's last edge sits on corner 0 with V 1.
    // With V 0 the whole texture would run backward across the last side.
    const unsigned int j     = k % verts;
    const unsigned int h     = verts / 2;
    CRenderSwooshPoint::TriStripType& edge = record.m_Edges[record.m_EdgeCount];
    // CalcRibbon has already applied position and size; other corners are offsets from the point
    // in units of its size.
    if (m_ScreenRibbon)
    {
        edge.m_Position0 = a.m_Verts[j];
        edge.m_Position1 = b.m_Verts[j];
    }
    else
    {
        edge.m_Position0 = a.m_Position + a.m_Verts[j] * a.m_Size;
        edge.m_Position1 = b.m_Position + b.m_Verts[j] * b.m_Size;
    }
    // Untextured swooshes keep fixed coordinates.
    edge.m_U0 = edge.m_U1 = edge.m_V = 0.0f;
    if (m_pDef->m_TexType != 2)
    {
        if (m_pDef->m_Shape == 1)
            edge.m_V = j < h ? 0.0f : 1.0f;
        else if (m_pDef->m_Shape == 0)
            edge.m_V = (float)k / (float)verts;
        edge.m_U0 = a.m_TexU;
        edge.m_U1 = b.m_TexU;
    }
    const unsigned int c0 = SetEdgeColor(a, j), c1 = SetEdgeColor(b, j);
    for (int n = 0; n < 4; n++)
    {
        edge.m_Colour0[n] = (u8)(c0 >> (8 * n));
        edge.m_Colour1[n] = (u8)(c1 >> (8 * n));
    }
    edge.m_NewStrip = newStrip;
    record.m_EdgeCount++;
}

// Writes U at the segment's two ends into the points themselves. Only the first segment sets ua,
// because later ones already hold the previous segment's ub. Other types leave both as they are.
void CSwoosh::GetSegUV(int first, float& ua, float& ub, float d, float segmentLength, unsigned int i)
{
    const float tiles = m_pDef->m_Tiles, width = m_pDef->m_TexWidth;
    const float p = (float)m_Points.size();
    switch (m_pDef->m_Type)
    {
    // Spreads m_Tiles repeats over the trail: with 2 tiles and a length of 40, the segment from 10
    // to 20 runs from 0.5 to 1.
    case 0:
        if (first)
            ua = m_Length > 0.0f ? tiles * d / m_Length : 0.0f;
        ub = m_Length > 0.0f ? tiles * (d + segmentLength) / m_Length : 1.0f;
        break;
    // U follows distance, one repeat per m_TexWidth. With m_RemovedLength added, a point keeps its
    // U when length moves from the trail into that sum.
    case 1:
        if (first)
            ua = (m_RemovedLength + d) / width;
        ub = (m_RemovedLength + d + segmentLength) / width;
        break;
    case 2:
        if (first)
            ua = (float)i / ((p - 1.0f) * tiles);
        ub = (float)(i + 1) / ((p - 1.0f) * tiles);
        break;
    default:
        break;
    }
}

// Channels 4 to 7 hold R, G, B and alpha at the oldest end, 0 to 3 at the newest. If alpha goes
// from 0 to 200, a fraction of 0.25 gives 50, and a point alpha of 0.5 halves that to 25.
unsigned int CSwoosh::SetEdgeColor(const CPosType& point, unsigned int vertex) const
{
    const float f = point.m_LengthFraction;
    float       r = 255.0f, g = 255.0f, b = 255.0f, a = 255.0f;
    const auto& ch = m_pDef->m_ColourChannels;
    const int   j  = (int)std::min(vertex, (unsigned int)CSwooshDefinition::MAX_SIDES - 1);
    if (m_pDef->m_UseColor)
    {
        r = ch[4][j] + f * (ch[0][j] - ch[4][j]);
        g = ch[5][j] + f * (ch[1][j] - ch[5][j]);
        b = ch[6][j] + f * (ch[2][j] - ch[6][j]);
    }
    if (m_pDef->m_UseVertAlpha)
        a = ch[7][j] + f * (ch[3][j] - ch[7][j]);
    if (m_FadeAll)
        a *= m_Alpha;
    a *= point.m_Alpha;
    // Truncated into a byte; out-of-range values are held to the byte.
    auto byte = [](float v) { return (unsigned int)std::clamp((int)v, 0, 255); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// Puts two corners at each point, at right angles both to the trail and to the line toward the
// camera, so the ribbon faces the viewer. The list must not be empty, as std::next is applied to
// its first point.
void CSwoosh::CalcRibbon()
{
    const vector3 camera = m_pSystem ? m_pSystem->GetCameraPos() : vector3(0.0f, 0.0f, 0.0f);
    const bool    scale  = m_pDef && m_pDef->m_UseScale;
    for (auto p = m_Points.begin(); std::next(p) != m_Points.end(); ++p)
    {
        const CPosType& next = *std::next(p);
        vector3         dir  = next.m_Direction;
        dir.Normalize();
        vector3 side = dir.Cross(camera - p->m_Position);
        side.Normalize();
        float half = p->m_Size;
        if (scale)
            half *= p->m_Scale.x * p->m_Scale.z;
        p->m_Verts[0] = p->m_Position - side * half;
        p->m_Verts[1] = p->m_Position + side * half;
    }
}

// ---------------------------------------------------------------------------
// The table's packets

void RenderSwooshTable(CRenderSwooshTable& table)
{
    ENG_GetW2C(s_SwooshW2C);
    ENG_GetC2S(s_SwooshC2S);
    s_SwooshW2S         = s_SwooshW2C * s_SwooshC2S;
    s_pCurrentSwoosh    = nullptr;
    s_pSwooshDrawnTable = &table;
    for (unsigned int i = 0; i < table.m_Count && !table.m_ListFull; i++)
    {
        Render(table.m_pRecords[i]);
        s_pCurrentSwoosh = table.m_pRecords[i].m_pSwoosh;
    }
    s_pSwooshDrawnTable = nullptr;
}

void Render(CRenderSwooshPoint& record)
{
    const bool load = record.m_pSwoosh != s_pCurrentSwoosh;
    // The material and the states write packets of their own: without room
    // for them and the strip, the rest of the pass is left out.
    const u32 need = 64 + 96 * record.m_EdgeCount + (load ? SWOOSH_STATE_ROOM : 0);
    // The strip takes 96 bytes per edge, two vertices of 48. Nine edges need 64 + 864 = 928 bytes,
    // or 1952 when a material is loaded too.
    if (DList.BytesFree() < need)
    {
        SwooshListFull();
        return;
    }
    if (load)
    {
        RenderLoad(record);
        RenderSetBlendMode(record);
        s_pCurrentSwoosh = record.m_pSwoosh;
    }
    RenderDisplay(record);
}

int RenderLoad(CRenderSwooshPoint& record)
{
    CSwoosh&                 swoosh = *record.m_pSwoosh;
    const CSwooshDefinition& def    = *swoosh.m_pDef;
    if (!g_pRenderManager)
        return 1;
    if (def.m_TexType == 2)
    {
        if (g_pMaterialManager)
            g_pRenderManager->ActivateMaterial(g_pMaterialManager->GetDefaultMaterial(), 0.0f, nullptr);
    }
    else if (def.m_TexType == 0 || def.m_TexType == 1)
    {
        // The handle is looked up once and kept: base 12 and texture 3 read entry 15. A later
        // change of m_Texture has no effect until m_MaterialId is -1 again.
        if (swoosh.m_MaterialId == -1)
        {
            const CLoadParticle* loader = swoosh.m_pSystem ? swoosh.m_pSystem->m_pLoader : nullptr;
            int                  base   = 0;
            def.GetTextureFirstHandleIndexMap(loader ? loader->m_pLevel : nullptr, base);
            const int index = base + swoosh.m_Texture;
            // A texture number the loader does not have activates nothing.
            if (loader && index >= 0 && index < (int)loader->m_Textures.size())
                swoosh.m_MaterialId = loader->m_Textures[(size_t)index];
        }
        if (swoosh.m_MaterialId != -1)
            g_pRenderManager->ActivateMaterial(swoosh.m_MaterialId, 0.0f, nullptr);
    }
    return 1;
}

void RenderSetBlendMode(const CRenderSwooshPoint& record)
{
    const int kind = record.m_pSwoosh->m_pDef->m_TexBlendType;
    using RS       = RenderState;
    // The GS blends as (A - B) * C + D, with C and D the same for all kinds. For source 200,
    // destination 100 and a source alpha of one half, kind 0 mixes to 150, kind 2 darkens to 50
    // and the others add up to 200.
    if (kind == 0)
    {
        RS::Set(RS::BlendA, RS::SourceColour);
        RS::Set(RS::BlendB, RS::DestColour);
    }
    else if (kind == 2)
    {
        RS::Set(RS::BlendA, RS::Zero);
        RS::Set(RS::BlendB, RS::DestColour);
    }
    else
    {
        RS::Set(RS::BlendA, RS::SourceColour);
        RS::Set(RS::BlendB, RS::Zero);
    }
    RS::Set(RS::BlendC, RS::SourceAlpha);
    RS::Set(RS::BlendD, RS::DestColour);
    RS::Set(RS::AlphaTestEnable, RS::Disable);
    RS::Set(RS::ZTestEnable, RS::Enable);
    RS::Set(RS::ZWriteEnable, kind == 0 ? RS::Enable : RS::Disable);
    RS::Apply();
}

int TransformSwooshVert(swooshVertFormat* out, const CRenderSwooshPoint::TriStripType& edge, int end)
{
    const vector3& p = end ? edge.m_Position1 : edge.m_Position0;
    const u8*      c = end ? edge.m_Colour1 : edge.m_Colour0;
    const vector4  s = s_SwooshW2S.Transform(vector4(p.x, p.y, p.z, 1.0f));
    out->m_S         = end ? edge.m_U1 : edge.m_U0;
    out->m_T         = edge.m_V;
    out->m_Q         = 1.0f;
    out->m_One       = 1.0f;
    // The GS takes 128 as full strength in texture modulation and alpha, so 255 is halved to 127.
    out->m_R         = c[0] >> 1;
    out->m_G         = c[1] >> 1;
    out->m_B         = c[2] >> 1;
    out->m_A         = c[3] >> 1;
    out->m_Adc       = 0;
    // Behind the eye there is no screen point: the vertex is off the screen.
    if (!(s.w > 0.0f))
    {
        out->m_X = out->m_Y = out->m_Z = 0;
        return 0;
    }
    const float x = s.x / s.w, y = s.y / s.w, z = s.z / s.w;
    // Held to the integer range first: a far point would overflow.
    auto fixed = [](float v) { return v == v ? (int)std::clamp(v * 16.0f, -2.0e9f, 2.0e9f) : 0; };
    out->m_X   = fixed(x);
    out->m_Y   = fixed(y);
    out->m_Z   = fixed(z);
    // X and Y go to the GS in 16 bits, where 4096 * 16 would wrap to 0; 4090 stays below that. A
    // NaN fails the comparisons and also returns 0.
    return z >= 0.0f && x >= 0.0f && x <= 4090.0f && y >= 0.0f && y <= 4090.0f ? 1 : 0;
}

void RenderDisplay(const CRenderSwooshPoint& record)
{
    if (record.m_EdgeCount < 2)
        return;
    const u32 n     = 2 * record.m_EdgeCount;
    const u32 bytes = 16 + 48 + 48 * n;
    if (DList.BytesFree() < bytes)
    {
        SwooshListFull();
        return;
    }
    u64* p                = PS2_AddCntPacket(DList, 3 * n + 2);
    u32* v                = (u32*)p;
    // The padding puts DIRECT in the fourth word, so its data starts on a quadword boundary as the
    // VIF requires. Its count covers the GIF tag and three quadwords per vertex.
    v[0]                  = VIF_NOP;
    v[1]                  = VIF_NOP;
    v[2]                  = VIF_NOP;
    v[3]                  = VIF_DIRECT | (3 * n + 1);
    p[2]                  = PS2_GifTagLow(n, true, GIF_FLG_PACKED, 3, true, SWOOSH_PRIM);
    p[3]                  = SWOOSH_REGS;
    swooshVertFormat* out = (swooshVertFormat*)(p + 4);
    // Counts the vertices that still enter the strip without drawing; a new strip needs two before
    // its first triangle.
    int               s   = 2;
    for (unsigned int e = 0; e < record.m_EdgeCount; e++)
    {
        const CRenderSwooshPoint::TriStripType& edge = record.m_Edges[e];
        if (edge.m_NewStrip)
            s = 2;
        for (int end = 0; end < 2; end++, out++)
        {
            // A vertex off the screen withholds itself and the next two, which covers the
            // triangles that use it. If the third of six vertices is off, only the sixth draws,
            // from vertices 4, 5 and 6.
            if (!TransformSwooshVert(out, edge, end))
                s = 3;
            if (s > 0)
            {
                // With this bit the GS queues the vertex but draws no triangle.
                // TransformSwooshVert clears the field, so it has to run first.
                out->m_Adc = 0x8000;
                --s;
            }
        }
    }
}
