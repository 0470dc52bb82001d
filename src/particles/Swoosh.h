// A trail drawn through a chain of points: the points a swoosh is given and
// its life. It finishes when asked or when it runs out of points, and tells a
// word of its owner when it dies.
// Stand-in until the particle renderer: a swoosh draws nothing.
#pragma once

#include "base/x_math.h"

#include <vector>

class CSwoosh
{
public:
    enum
    {
        MAX_POINTS = 256,
    };
    struct CPoint
    {
        float   m_Time;
        vector3 m_Position;
        float   m_Width;
        vector3 m_Colour;
    };

    CSwoosh() {}
    ~CSwoosh()
    {
        if (m_pEndedWord)
            *m_pEndedWord = 1;
    }
    CSwoosh(const CSwoosh&)            = delete;
    CSwoosh& operator=(const CSwoosh&) = delete;

    // Appends a point; out of points, the swoosh says so and finishes.
    void DropInNewPoint(float time, const vector3& position, float width, const vector3& colour);
    void Finish() { m_Finished = 1; }
    bool IsFinished() const { return m_Finished != 0; }
    // The word set to 1 when the swoosh dies; null for none.
    void SetEndedWord(int* word) { m_pEndedWord = word; }
    void SetExternalPoints(bool on) { m_ExternalPoints = on; }

    std::vector<CPoint> m_Points;
    int                 m_Finished       = 0;
    bool                m_ExternalPoints = false;
    int*                m_pEndedWord     = nullptr;
};

// Every level's swoosh definitions, shared by the containers.
// Stand-in until the swoosh system: holds no definitions.
class CSwooshManager
{
};

// A level's live swooshes, advanced by the unscaled clock.
// Stand-in until the swoosh system: keeps the time it was advanced to and draws nothing.
class CSwooshSystem
{
public:
    void Advance(float time) { m_Time = time; }
    void RenderSwooshes(const matrix4&) {}

    float m_Time = 0.0f;
};
