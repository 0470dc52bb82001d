// One uniform grid of square actor lists over the world's X-Z plane. An
// actor sits in the grid whose squares are at least as large as its radius,
// so a query that visits the 3 x 3 block of squares around a point cannot
// miss an actor whose sphere reaches the point.
#pragma once

#include "base/CQuickVector.h"
#include "base/math/Intersection.h"
#include "base/x_math.h"

class CActor;

struct CActorGridSquare
{
    CActor* m_pFirst = nullptr;
};

class CActorGrid
{
public:
    // The square index of a placement handle has 24 bits.
    static constexpr int MAX_SQUARES = 0xFFFFFF;

    // A square size whose grid would have more squares than a handle can name
    // is raised until the count fits.
    CActorGrid(const vector3& min, const vector3& max, float squareSize, unsigned char gridLevel);
    ~CActorGrid();
    CActorGrid(const CActorGrid&)            = delete;
    CActorGrid& operator=(const CActorGrid&) = delete;

    int Column(float x) const { return Clamped((x - m_MinX) / m_SquareSize, m_Columns); }
    int Row(float z) const { return Clamped((z - m_MinZ) / m_SquareSize, m_Rows); }
    int SquareIndex(const vector3& p) const { return Column(p.x) + m_Columns * Row(p.z); }
    int SquareCount() const { return m_Columns * m_Rows; }

    void ListCollidingActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int kindMask) const;
    void ListCollidingActors(CQuickVector<CActor*>& out, const vector3& point, int kindMask) const;
    void ListUpdatingActors(CQuickVector<CActor*>& out, const vector3& point) const;
    void ListRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special, const vector3& point) const;
    void ListFarPortalRenderedActors(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special,
                                     const vector3& point) const;
    // Square outlines (and lines from their actors to their centres) around
    // the point's square, at the point's height.
    void Render(const vector3& point, int range, int drawActors, color c, CActor* (*next)(CActor*)) const;

    int               m_Columns;
    float             m_MinX;
    float             m_MaxX;
    int               m_Rows;
    float             m_MinZ;
    float             m_MaxZ;
    CActorGridSquare* m_pSquares;
    float             m_SquareSize;
    float             m_MaxRadius;
    unsigned char     m_GridLevel;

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
    template <class F> void ForEachInBlock(float x0, float z0, float x1, float z1, CActor* (*next)(CActor*), F f) const;
    void ListRendered(CQuickVector<CActor*>& normal, CQuickVector<CActor*>& special, const vector3& point,
                      unsigned farPortalsOnly) const;
};

// Inserts keeping ascending render order: among equal orders the latest
// comes first, except overlay orders (112 to 118), which go by ascending
// world Z. The caller checks the room.
void InsertByRenderOrder(CQuickVector<CActor*>& v, CActor* a);
