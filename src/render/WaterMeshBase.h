// A generated water surface: a grid over the actor's shape that ripples.
// Stand-in until the renderer makes the surface: keeps the grid's size, its
// material and the ripples asked for.
#pragma once

#include "render/Mesh.h"

#include <vector>

class CActor;

class CWaterMeshBase : public CMesh
{
public:
    struct CRipple
    {
        vector3 m_LocalPoint;
        float   m_Strength;
    };

    CWaterMeshBase() { m_Type = TYPE_WATER; }

    // Stand-in until the renderer reads the actor's water keys: only the grid.
    virtual void SetProperties(const CActor*, int columns, int rows)
    {
        m_Columns = columns;
        m_Rows    = rows;
    }
    virtual void SetMaterial(int material) { m_Material = material; }
    virtual void PerturbSurface(const vector3& localPoint, float strength)
    {
        m_Ripples.push_back({localPoint, strength});
    }
    using CMesh::GetMaterial;
    int  GetMaterial(int n) const override { return n == 0 ? m_Material : -1; }
    void Render(const matrix4*) override {}

    int                  m_Columns  = 0;
    int                  m_Rows     = 0;
    int                  m_Material = -1;
    std::vector<CRipple> m_Ripples;
};
