// Swoosh trails: the named definitions of the swoosh file, the ribbons that
// follow moving points (or take points from their owner) and the system that
// holds a level's ribbons. The drawing is in swoosh/SwooshRender.
#pragma once

#include "base/x_math.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class CLevel;
class CTextFile;

// The look and timing of one named swoosh, read from the swoosh file.
class CSwooshDefinition
{
public:
    enum
    {
        NAME_SIZE         = 128,
        TEXTURE_NAME_SIZE = 256,
        MAX_SIDES         = 8,
    };
    // The sample rate of a swoosh whose definition is not found.
    static constexpr float DEFAULT_SAMPLE_FPS = 20.0f;

    CSwooshDefinition();
    // The level's first texture in the loader's texture list.
    void SetTextureFirstHandleIndexMap(CLevel* level, int index);
    // 1 and the level's base, or 0 and 0 when the level has none.
    int GetTextureFirstHandleIndexMap(CLevel* level, int& index) const;
    // The packed side colours (red in the lowest byte) as float channels.
    void UnpackColours();

    char                   m_Name[NAME_SIZE];
    int                    m_VertexCount = 3;
    char                   m_TextureName[TEXTURE_NAME_SIZE];
    float                  m_SizeStart     = 1.0f;
    float                  m_SizeEnd       = 1.0f;
    float                  m_StartAlphaAll = 255.0f;
    int                    m_FadeAll       = 0;
    float                  m_TimeFadeAll   = 1.0f;
    float                  m_TimeEndAll    = 1.0f;
    float                  m_TimeEndSeg    = 1.0f;
    float                  m_TimeFadeSeg   = 0.7f;
    float                  m_TexWidth      = 1.0f;
    float                  m_Tiles         = 1.0f;
    int                    m_SideColorStart[MAX_SIDES];
    int                    m_SideColorEnd[MAX_SIDES];
    int                    m_UseRotate    = 0;
    int                    m_UseScale     = 0;
    int                    m_UseColor     = 0;
    int                    m_UseVertAlpha = 0;
    int                    m_Shape        = 0;
    int                    m_TexType      = 0; // 2: untextured
    int                    m_TexBlendType = 1;
    int                    m_Type         = 0;
    int                    m_PlayType     = 0;
    float                  m_TexFps       = 60.0f;
    int                    m_TextureCount = 0; // set by the particle loader
    float                  m_SampleFps    = DEFAULT_SAMPLE_FPS;
    int                    m_UseSplines   = 0;
    int                    m_AlignScreen  = 1;
    char                   m_HotPointName[NAME_SIZE];
    std::map<CLevel*, int> m_TextureFirstHandleIndex;
    // Per channel: head red, green, blue, alpha, then tail; per side vertex.
    float        m_ColourChannels[8][MAX_SIDES];
    int          m_SwipeType = 0;
    unsigned int m_TextureBitset[2];
};

// Every level's swoosh definitions, shared by the containers; the most
// recently added first.
class CSwooshManager
{
public:
    CSwooshManager() {}
    ~CSwooshManager() { DeleteAll(); }
    CSwooshManager(const CSwooshManager&)            = delete;
    CSwooshManager& operator=(const CSwooshManager&) = delete;

    CSwooshDefinition* AddSwooshDefinition();
    // Exact case; the later of two of one name.
    CSwooshDefinition* GetSwooshDefinition(const char* name) const;
    void               DeleteAll();
    // 0 when the file cannot be read.
    int LoadSwooshDefinitions(const char* file);
    int LoadSwooshDefinitions(CTextFile& file);

    int                           m_Count = 0;
    std::list<CSwooshDefinition*> m_Definitions;
};

class CActor;
class CLoadParticle;
class CSwooshSystem;
class CRenderSwooshTable;
struct CRenderSwooshPoint;

// One trail point. The cross-section is held inline for every shape, so a
// point costs its list node and nothing else.
struct CPosType
{
    vector3 m_Position{0.0f, 0.0f, 0.0f};
    float   m_Angle = 0.0f;
    vector3 m_Scale{1.0f, 1.0f, 1.0f};
    // World offsets from the position, before the size factor; with a screen
    // ribbon, vertices 0 and 1 are absolute positions.
    vector3 m_Verts[CSwooshDefinition::MAX_SIDES] = {};
    float   m_SegmentLength                       = 0.0f; // to the next point
    float   m_LifeFraction                        = 0.0f;
    float   m_Alpha                               = 1.0f;
    float   m_BirthTime                           = 0.0f; // relative to the swoosh's start
    float   m_Size                                = 1.0f;
    float   m_TexU                                = 0.0f;
    float   m_LengthFraction                      = 0.0f;
    vector3 m_Binormal{0.0f, 0.0f, 0.0f};
    vector3 m_Normal{0.0f, 0.0f, 0.0f};
    vector3 m_Direction{0.0f, 0.0f, 0.0f};
};

// A ribbon or tube behind a moving point: samples the point at a fixed rate,
// fills the gaps, frames and shapes each point as its successor arrives, ages
// the segments out from the tail and dies.
class CSwoosh
{
public:
    struct CSample
    {
        vector3 m_Position{0.0f, 0.0f, 0.0f};
        float   m_Angle = 0.0f;
        vector3 m_Scale{1.0f, 1.0f, 1.0f};
    };

    CSwoosh(CSwooshSystem* system, const char* name, vector3* position, float* rotation, vector3* scale, float time,
            CActor* actor);
    CSwoosh(const CSwoosh&)            = delete;
    CSwoosh& operator=(const CSwoosh&) = delete;

    // The tracked actor's hot point now (angle 0, unit scale); false without
    // an actor.
    bool    GetCurrentHotpoint(CSample& out) const;
    void    AddNewPoints(float time);
    void    DropInNewPoint(float time, const vector3& position, float angle, const vector3& scale);
    void    DropInNewPoint2(float time, const CSample& main, const CSample& hot);
    void    PushPoint(CPosType& point);
    void    CalcNewPoint(CPosType& point, float relTime, int first);
    void    CalcNewPoint2(CPosType& point, CPosType& hot, float relTime, int first);
    vector3 GetNormal(int first, const vector3& direction) const;
    void    RotateShape(CPosType& point) const;
    // 0 when too few points are left.
    int  AdvanceSegments(float time);
    void Advance(float time);
    // -1 for a texture count no set has.
    int TexturePick(float elapsed);
    // The owner stops: a swoosh fed from outside goes at the next advance.
    void Finish() { m_Dead = 1; }
    int  PointCount() const { return (int)m_Points.size(); }

    // The drawing (swoosh/SwooshRender.cpp).
    void Render();
    void RenderSegment(int first, CPosType& a, CPosType& b, float d, unsigned int i);
    void RenderEdge(CRenderSwooshPoint& record, const CPosType& a, const CPosType& b, unsigned int k, int newStrip);
    void GetSegUV(int first, float& ua, float& ub, float d, float segmentLength, unsigned int i);
    unsigned int SetEdgeColor(const CPosType& point, unsigned int vertex) const;
    void         CalcRibbon();

    static void    InitShapes();
    static vector3 m_CircShapes[6][8];
    static vector3 m_CrossShapes[4][8];
    static vector3 m_SwipeShapes[2][4];

    CSwooshSystem*      m_pSystem;
    CSwooshDefinition*  m_pDef;
    int                 m_Started = 0;
    std::string         m_Name;
    vector3*            m_pPosition; // null once the source has died
    float*              m_pRotation;
    vector3*            m_pScale;
    float               m_StartTime;
    float               m_LastAdvanceTime;
    float               m_LastPointTime;
    float               m_Alpha         = 1.0f;
    float               m_RemovedLength = 1.0f;
    float               m_Length        = 0.0f;
    int                 m_MaterialId    = -1;
    int                 m_Dead          = 0;
    int*                m_pDeadNotify   = nullptr;
    float               m_StartAlpha    = 255.0f;
    int                 m_FadeAll       = 0;
    float               m_TimeFadeAll   = 0.0f;
    float               m_TimeEndAll    = 0.0f;
    vector3             m_Normal{0.0f, 0.0f, 0.0f};
    vector3             m_Binormal{0.0f, 0.0f, 0.0f};
    vector3             m_Direction{0.0f, 0.0f, 0.0f};
    int                 m_Texture      = 0;
    int                 m_FirstTexture = 0;
    int                 m_ScreenRibbon = 0;
    int                 m_SwipeMode    = 0;
    float               m_SampleFps;
    int                 m_UseSplines = 0;
    CSample             m_SampleA, m_SampleB;
    vector3             m_PrevPrevPosition{0.0f, 0.0f, 0.0f};
    int                 m_SampleCount = 0;
    std::list<CPosType> m_Points;    // oldest first
    std::list<CPosType> m_HotPoints; // paired with m_Points
    int                 m_UseHotPoint = 0;
    CSample             m_HotA, m_HotB;
    vector3             m_HotPrevPrevPosition{0.0f, 0.0f, 0.0f};
    int                 m_ManualPoints  = 0; // the owner drops the points
    CActor*             m_pActor        = nullptr;
    signed char         m_HotPointIndex = -1;
    int                 m_Visible       = 1;
    unsigned int        m_LastFrame     = 0; // of the previous random pick

private:
    // The in-between points from the newest point toward the newest sample,
    // then the sample itself.
    void           FillTo(float time, unsigned int n);
    const vector3* Shape() const;
};

// A level's live swooshes: advanced with its particles, drawn in its first
// render pass.
class CSwooshSystem
{
public:
    CSwooshSystem(unsigned int maxPoints, CSwooshManager* manager, CLoadParticle* loader, float rate);
    ~CSwooshSystem() { KillAll(); }
    CSwooshSystem(const CSwooshSystem&)            = delete;
    CSwooshSystem& operator=(const CSwooshSystem&) = delete;

    void     Initialise(CRenderSwooshTable* table) { m_pRenderTable = table; }
    CSwoosh* NewSwoosh(const char* name, vector3* position, float* rotation, vector3* scale, float time, CActor* actor);
    // The source has gone: the swoosh stops sampling and ages out.
    void ObDied(CSwoosh* swoosh);
    // Whether the swoosh is one of this system's live list.
    bool    Holds(const CSwoosh* swoosh) const;
    void    KillAll();
    void    Advance(float time);
    vector3 GetCameraPos() const { return m_CameraMatrix.GetTranslation(); }
    // Drawn with the camera's matrix (its translation is the camera position).
    void RenderSwooshes(const matrix4& camera);
    void RenderSwooshTable();

    unsigned int        m_MaxPoints;
    int                 m_PointsInUse = 0;
    float               m_Rate;
    CSwooshManager*     m_pManager;
    CLoadParticle*      m_pLoader;
    CRenderSwooshTable* m_pRenderTable = nullptr;
    matrix4             m_CameraMatrix;
    std::list<CSwoosh*> m_Swooshes;
    int                 m_PeakPoints = 0;

private:
    static void Destroy(CSwoosh* swoosh);
};

// A particle's trail: its system's new swoosh over its position, screen
// rotation and scale.
CSwoosh* SwooshNew(CSwooshSystem* system, const char* name, vector3* position, float* rotation, vector3* scale,
                   float time, CActor* actor);
// The particle has died: its swoosh ages out.
void SwooshWeDied(CSwooshSystem* system, CSwoosh* swoosh);
