// One uniform grid of square prop lists over the world's X-Z plane, laid out
// like the actor grid. A prop sits in the grid whose half square holds its
// maximum draw distance, so the 3 x 3 block of squares around the camera
// holds every prop of the grid the camera can be near enough to see.
#pragma once

#include "base/x_math.h"

class CCamera;
class CProp;

class CSquareRenderGrid
{
public:
    struct CGridSquare
    {
        CProp* m_pFirst = nullptr;
    };

    // The square index of a placement handle has 24 bits.
    static constexpr int MAX_SQUARES = 0xFFFFFF;

    // A square size whose grid would have more squares than a handle can name
    // is raised until the count fits.
    CSquareRenderGrid(const vector3& min, const vector3& max, float squareSize, unsigned char gridLevel);
    ~CSquareRenderGrid();
    CSquareRenderGrid(const CSquareRenderGrid&)            = delete;
    CSquareRenderGrid& operator=(const CSquareRenderGrid&) = delete;

    int Column(float x) const { return Clamped((x - m_MinX) / m_SquareSize, m_Columns); }
    int Row(float z) const { return Clamped((z - m_MinZ) / m_SquareSize, m_Rows); }
    int SquareIndex(const vector3& p) const { return Column(p.x) + m_Columns * Row(p.z); }
    int SquareCount() const { return m_Columns * m_Rows; }

    // Draws the props of the camera's 3 x 3 block that are within their
    // maximum distance and not wholly behind the camera.
    void RenderProps(CCamera& camera) const;
    // Square outlines around the point's square at its height, and with
    // drawProps a line from each prop to its square's centre.
    void Render(const vector3& point, int range, int drawProps, color c) const;
    int  MemorySize() const;

    int          m_Columns;
    float        m_MinX;
    float        m_MaxX;
    int          m_Rows;
    float        m_MinZ;
    float        m_MaxZ;
    CGridSquare* m_pSquares;
    float        m_SquareSize;
    float        m_MaxRadius;
    u8           m_GridLevel;

private:
    // Truncated toward zero, then kept within 0 .. count - 1 (NaN gives 0).
    static int Clamped(float q, int count)
    {
        if (!(q >= 1.0f))
            return 0;
        if (q >= float(count))
            return count - 1;
        return int(q);
    }
};
