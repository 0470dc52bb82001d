// Named places on an actor given by its type: a bone of the skinned mesh with
// an offset and a rotation, or an offset from the actor without a bone.
// Callers look a name up once and then ask by index every frame. A type has
// at most MAX_HOT_POINTS: indices are signed bytes.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "render/HotPointResource.h"

#include <vector>

struct CProperty;
class CTextFileParser;

class CHotPoint
{
public:
    CHotPoint();
    CHotPoint(int bone, const vector3& position);

    // 1 when the current record was one of the hot point's and was stored.
    int ParseProperty(CTextFileParser& parser);
    // Reads one "HotP" record with the properties nested under it.
    static CHotPoint* CreateByParsing(CTextFileParser& parser);

    x_std::string m_Name;
    s32           m_Bone; // negative: none
    vector3       m_Position;
    quaternion    m_Orientation;

    static const CProperty m_MemberProperties[];
};

class CHotPoints
{
public:
    enum
    {
        MAX_HOT_POINTS = 127,
    };

    CHotPoints() {}
    ~CHotPoints() { Clear(); }
    CHotPoints(const CHotPoints&)            = delete;
    CHotPoints& operator=(const CHotPoints&) = delete;

    void Clear();
    void Reserve(int n) { m_HotPoints.reserve((size_t)n); }
    // Takes the hot point; false (and the hot point deleted) once the list
    // holds MAX_HOT_POINTS.
    bool Add(CHotPoint* hotPoint);
    // The first hot point of that name (any case), or -1.
    int FindIndex(const char* name) const;
    // Reads a "HotPs" section from its first inner record; returns the hot
    // points added.
    int              AddByParsing(CTextFileParser& parser);
    int              Count() const { return (int)m_HotPoints.size(); }
    const CHotPoint& operator[](int i) const { return *m_HotPoints[(size_t)i]; }

    std::vector<CHotPoint*> m_HotPoints;
    s8                      m_Rtd = 0;
};
