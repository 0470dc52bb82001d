// A level's named, timed paths: tension/bias/continuity splines, one cubic
// per segment, evaluated by time. Open paths stop at their last node, closed
// paths wrap to the first, ping-pong paths run out and back.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/TextFileParser.h"

#include <vector>

class CPathNode
{
public:
    CPathNode() { Initialize(); }
    virtual ~CPathNode() {}
    virtual bool ParseProperty(CTextFileParser& parser);

    // Reads one node's deeper-indented lines; null when none could be made.
    static CPathNode* CreateByParsing(CTextFileParser& parser);

    void           Initialize();
    void           SetPosition(float x, float y, float z) { m_Position = vector3(x, y, z); }
    void           GetPosition(vector3* p) const { *p = m_Position; }
    const vector3& Position() const { return m_Position; }
    // Degrees about x, y and z, applied as Ry * Rx * Rz.
    void           SetRotation(float x, float y, float z);
    void           SetUseRotation(int use) { m_UseRotation = use; }
    int            UseRotation() const { return m_UseRotation; }
    void           SetScale(float x, float y, float z) { m_Scale = vector3(x, y, z); }
    const vector3& Scale() const { return m_Scale; }
    void           SetUseScale(int use) { m_UseScale = use; }
    // Radii below 0.25 become 0.25 (a file's "p_ar" is taken as it is).
    void  SetArrivalRadius(float r) { m_ArrivalRadius = r < 0.25f ? 0.25f : r; }
    float GetArrivalRadius() const { return m_ArrivalRadius; }
    void  SetStopTime(float t) { m_StopTime = t; }
    void  SetTime(float t) { m_SegmentTime = t; }
    void  SetContinuity(float c) { m_Continuity = c; }

    static const CProperty MemberProperties[];

    vector3    m_Position;
    f32        m_RotationAngles[3];
    vector3    m_Scale;
    quaternion m_Rotation;
    f32        m_ArrivalRadius;
    f32        m_LookAhead; // "p_la", kept
    f32        m_XR;        // "p_xr", kept
    f32        m_YR;        // "p_yr", kept
    f32        m_StopTime;
    s32        m_UseRotation;
    s32        m_UseScale;
    f32        m_SegmentTime; // of the segment that ends here
    f32        m_ArrivalTime;
    f32        m_DepartureTime;
    f32        m_ReturnArrivalTime;
    f32        m_ReturnDepartureTime;
    f32        m_Tension;
    f32        m_Bias;
    f32        m_Continuity;
    vector3    m_A, m_B, m_C, m_D; // the segment that starts here
    f32        m_SegmentLength;
};

class CBasePath
{
public:
    enum
    {
        OPEN      = 1,
        CLOSED    = 2,
        PING_PONG = 3,
    };
    enum PathModeType
    {
        FORWARD  = 0,
        BACKWARD = 1,
    };

    CBasePath() { Init(); }
    CBasePath(const CBasePath&)            = delete;
    CBasePath& operator=(const CBasePath&) = delete;
    ~CBasePath() { ClearPath(); }

    void       Init();
    void       ClearPath();
    int        GetCount() const { return (int)m_Nodes.size(); }
    CPathNode* GetPoint(int i) const { return m_Nodes[(size_t)i]; }
    vector3    GetPointPosition(int i) const { return m_Nodes[(size_t)i]->m_Position; }
    quaternion GetPointRotation(int i) const { return m_Nodes[(size_t)i]->m_Rotation; }
    vector3    GetPointScale(int i) const { return m_Nodes[(size_t)i]->m_Scale; }
    int        GetType() const { return m_Type; }
    int        GetEndIndex() const { return GetCount() - 1; }
    bool       IsPointValid(int i) const { return i >= 0 && i < GetCount() && m_Nodes[(size_t)i]; }
    int        GetNextPointIndex(int i, PathModeType mode) const;

    // Appends a node made by the game's factory (segment time and stop
    // time given); the caller recomputes coefficients and times.
    CPathNode* AddNode(const vector3& position, float segmentTime = 0.0f, float stopTime = 0.0f);

    void    CalculateSplineCoefficients() const;
    void    CalculateTimes();
    int     GetSplinePosition(float t, vector3* position, quaternion* rotation, vector3* scale) const;
    vector3 UnitTangent(float t) const;
    int     ClosestNodeIndex(const vector3& p) const;
    bool    IsReturning(float t) const;
    float   ApproximateSplineDistanceToNextNode(int node, int steps) const;
    void    NormalizeToUnitySeparation();
    void    Unitize();
    float   NormalizeByDistance();
    void    NormalizeBySpeed();

    // The closing segment's arrival, used when the last node wraps to node 0.
    float NextArrival(int i) const;

    s32                     m_Type;
    std::vector<CPathNode*> m_Nodes;
    f32                     m_TotalTime;
    s32                     m_UseScale;
    s32                     m_UseRotation;
    s32                     m_NormalizeBySpeed;
    vector3                 m_IS; // "p_is", kept

private:
    void EvaluateSegment(int i, float s, vector3* position, quaternion* rotation, vector3* scale) const;
    void MeasureSegments(std::vector<float>& lengths) const;
    void SetClosingSegmentByDistance();
};

class CPath : public CBasePath
{
public:
    CPath() {}
    virtual ~CPath() {}
    virtual bool ParseProperty(CTextFileParser& parser);

    static CPath* CreateByParsing(CTextFileParser& parser);

    void GetPosition(float t, vector3* position, quaternion* rotation, vector3* scale) const;
    int  FirstNodeIndex() const { return 0; }
    void DebugDrawPath(int segmentsPerSpan) const;

    // Names the code used before the spline form.
    int NodeCount() const { return GetCount(); }
    int LastNodeIndex() const { return GetEndIndex(); }

    static const CProperty MemberProperties[];

    x_std::string m_Name;
    s32           m_Id         = 0;
    s32           m_SnapToPath = 0;
};

// The paths of a level; owns them.
class CPaths
{
public:
    CPaths() {}
    CPaths(const CPaths&)            = delete;
    CPaths& operator=(const CPaths&) = delete;
    ~CPaths();

    void   Add(CPath* path) { m_Paths.push_back(path); }
    CPath* PathWithId(int id) const;
    // The first path of that name (any letter case), or null; warns when
    // several match.
    CPath* PathWithName(const char* name) const;

    std::vector<CPath*> m_Paths;
};
