// A trail drawn through a chain of points: the points a swoosh is given and
// its life. It finishes when asked or when it runs out of points, and tells a
// word of its owner when it dies.
// Stand-in until the particle renderer: a swoosh draws nothing.
#pragma once

#include "base/x_math.h"

#include <list>
#include <map>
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

// A level's live swooshes, advanced by the unscaled clock.
// Stand-in until the swoosh system: keeps the time it was advanced to and draws nothing.
class CSwooshSystem
{
public:
    void Advance(float time) { m_Time = time; }
    void RenderSwooshes(const matrix4&) {}

    float m_Time = 0.0f;
};
