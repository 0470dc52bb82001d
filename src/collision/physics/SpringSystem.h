// Points joined by damped springs, stepped with explicit Euler between two
// point arrays that are exchanged after every step.
#pragma once

#include "base/x_math.h"

#include <vector>

class CStructuralPoint
{
public:
    vector3 m_Position;
    vector3 m_Velocity;
    vector3 m_Force;
    float   m_InverseMass; // 0: fixed
    float   m_Damping;     // of the spring that starts here
};

enum eSpringTypes
{
    SPRING_CHAIN = 1,
};

class CSpringSystem
{
public:
    struct CSpring
    {
        int          m_First;
        int          m_Second;
        float        m_RestLength;
        float        m_Stiffness;
        float        m_Damping;
        eSpringTypes m_Type;
    };

    // n points with zero velocity and force, inverse mass 1 and no springs.
    void BuildChain(int n);
    void AddSpring(int first, int second, float stiffness, float damping, eSpringTypes type);
    // Springs between neighbours, then the second array copies the first.
    void CreateSpringsForChain();
    void ResetForces();
    void ApplyForces(float h, CStructuralPoint* points);
    void Integrate(float h, CStructuralPoint* source, CStructuralPoint* derivative, CStructuralPoint* destination);
    void Update(float h);

    CStructuralPoint* Current() { return m_pCurrent; }
    int               PointCount() const { return m_PointCount; }

    vector3                       m_Gravity{0.0f, -0.02f, 0.0f};
    float                         m_Drag           = 0.4f;
    float                         m_SpringStrength = 5.0f;
    std::vector<CStructuralPoint> m_A, m_B;
    CStructuralPoint*             m_pCurrent   = nullptr;
    CStructuralPoint*             m_pNext      = nullptr;
    int                           m_PointCount = 0;
    std::vector<CSpring>          m_Springs;
};
