// Splitting planes of a geometry file.
// Stand-in until the scene code: the SPLN form's chunk "INFO" gives the plane
// count.
#pragma once

class Iff;

class CSplittingPlanes
{
public:
    // Reads the form the reader is in; never null.
    static CSplittingPlanes* Load(Iff* iff);

    int m_Count = 0;
};
