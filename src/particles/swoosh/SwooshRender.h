// The swoosh renderer: each segment of a trail becomes a record of a small
// table; a full table, and the last one of a frame, is sent straight to the
// GS as Gouraud, textured, alpha-blended triangle strips in the display list.
#pragma once

#include "base/x_math.h"
#include "particles/Swoosh.h"

// One segment: the edges of its strips, each the same cross-section vertex at
// the segment's older and newer end.
struct CRenderSwooshPoint
{
    // A closed tube repeats its first corner: eight corners take nine edges.
    enum
    {
        MAX_EDGES = CSwooshDefinition::MAX_SIDES + 1,
    };
    struct TriStripType
    {
        int     m_NewStrip;
        u8      m_Colour0[4]; // R, G, B, A at the older end
        u8      m_Colour1[4];
        float   m_U0, m_U1, m_V;
        vector3 m_Position0, m_Position1;
    };

    CSwoosh*     m_pSwoosh;
    unsigned int m_EdgeCount;
    TriStripType m_Edges[MAX_EDGES];
};

// The records of one batch. They are the table's own: nine-edge records do
// not all fit the scratch-pad.
class CRenderSwooshTable
{
public:
    enum
    {
        CAPACITY = 39,
    };
    void Initialise(int)
    {
        Clear();
        m_pRecords = m_Records;
    }
    void Clear() { m_Count = 0; }
    int  AddOk() const { return m_Count < CAPACITY ? 1 : 0; }

    unsigned int        m_Count    = 0;
    CRenderSwooshPoint* m_pRecords = m_Records;
    // Set when the display list had no room: the rest of the pass is left out.
    int                m_ListFull = 0;
    CRenderSwooshPoint m_Records[CAPACITY];
};

// One strip vertex as the GS takes it in packed mode: ST, RGBAQ, XYZ2.
struct swooshVertFormat
{
    float        m_S, m_T, m_Q, m_One;
    unsigned int m_R, m_G, m_B, m_A;
    int          m_X, m_Y, m_Z;
    unsigned int m_Adc;
};
static_assert(sizeof(swooshVertFormat) == 48);

void RenderSwooshTable(CRenderSwooshTable& table);
void Render(CRenderSwooshPoint& record);
int  RenderLoad(CRenderSwooshPoint& record);
void RenderSetBlendMode(const CRenderSwooshPoint& record);
// 1 when the vertex lies on the screen.
int  TransformSwooshVert(swooshVertFormat* out, const CRenderSwooshPoint::TriStripType& edge, int end);
void RenderDisplay(const CRenderSwooshPoint& record);
