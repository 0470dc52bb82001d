// The named planes a geometry file may carry for its mesh, read from its
// "SPLN" form. Each plane has an equation and two lists of the mesh's
// subspaces; portal drawing finds a plane by name and hides the subspaces of
// its second list while it draws through the portal.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

class Iff;

class CSplittingPlanes
{
public:
    enum
    {
        NAME_BUFFER = 1024, // longest name, its terminating zero included
    };

    class Plane
    {
    public:
        Plane() = default;
        ~Plane();
        Plane(const Plane&)            = delete;
        Plane& operator=(const Plane&) = delete;

        void SetName(const char* name) { m_Name = name ? name : ""; }

        x_std::string m_Name;
        vector3       m_Normal      = vector3(0, 0, 0);
        f32           m_Distance    = 0.0f; // a point p is in front when normal.p - distance >= 0
        s32           m_FirstCount  = 0;
        s32           m_SecondCount = 0;
        s32*          m_pFirst      = nullptr; // null when the count is 0
        s32*          m_pSecond     = nullptr;
    };

    CSplittingPlanes() = default;
    ~CSplittingPlanes();
    CSplittingPlanes(const CSplittingPlanes&)            = delete;
    CSplittingPlanes& operator=(const CSplittingPlanes&) = delete;

    // Reads the set from the form the reader is in; never null. A damaged
    // plane is refused with a warning and ends the set: the planes before
    // it stay.
    static CSplittingPlanes* Load(Iff* iff);

    // The first plane of that exact name (case counts), or null.
    const Plane* GetPlaneByName(const char* name) const;

    s32    m_Count   = 0;
    Plane* m_pPlanes = nullptr;
};
