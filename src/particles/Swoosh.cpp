/*
 * Reads ribbon definitions from text into the manager's list and grows trails of points behind
 * moving sources. A swoosh finds its definition by name when it is made, so definitions must be
 * loaded first and outlive it. The system's Advance destroys swooshes already dead; for the rest
 * it samples the source, spaces points up to the sample, then ages segments, fades and picks a
 * texture. A point gets its vertices when the next one arrives, from static shape tables that the
 * system's constructor fills.
 */
#include "particles/Swoosh.h"

#include "base/x_printf.h"
#include "base/x_random.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "data/TextFile.h"
#include "particles/ParticleActorServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CSwooshDefinition::CSwooshDefinition()
{
    m_Name[0] = 0;
    std::strcpy(m_TextureName, "data\\textures\\particle\\num.tga");
    m_HotPointName[0] = 0;
    for (int i = 0; i < MAX_SIDES; i++)
    {
        // 255 sets just the low byte, so side 0 unpacks to 255 in channel 0 and 0 in the other
        // three.
        m_SideColorStart[i] = i == 0 ? 255 : 0;
        m_SideColorEnd[i]   = i == 0 ? 255 : 0;
    }
    std::memset(m_ColourChannels, 0, sizeof(m_ColourChannels));
    m_TextureBitset[0]                 = 0;
    m_TextureBitset[1]                 = 0;
    // Gives the null level an entry of its own, so looking it up counts as found, with index 0.
    m_TextureFirstHandleIndex[nullptr] = 0;
}

void CSwooshDefinition::SetTextureFirstHandleIndexMap(CLevel* level, int index)
{
    m_TextureFirstHandleIndex[level] = index;
}

// The index is written in both cases, 0 when the level has no entry; the return value alone tells
// a missing level from a stored 0.
int CSwooshDefinition::GetTextureFirstHandleIndexMap(CLevel* level, int& index) const
{
    const auto found = m_TextureFirstHandleIndex.find(level);
    index            = found == m_TextureFirstHandleIndex.end() ? 0 : found->second;
    return found == m_TextureFirstHandleIndex.end() ? 0 : 1;
}

// Rows 0 to 3 receive the start colours and rows 4 to 7 the end colours, low byte first:
// 0x80402010 becomes 16, 32, 64, 128. It has to run again whenever the packed colours change, as
// the loader does after reading a file.
void CSwooshDefinition::UnpackColours()
{
    for (int i = 0; i < MAX_SIDES; i++)
        for (int channel = 0; channel < 4; channel++)
        {
            const int shift                  = channel * 8;
            m_ColourChannels[channel][i]     = (float)(((unsigned int)m_SideColorStart[i] >> shift) & 0xFF);
            m_ColourChannels[4 + channel][i] = (float)(((unsigned int)m_SideColorEnd[i] >> shift) & 0xFF);
        }
}

CSwooshDefinition* CSwooshManager::AddSwooshDefinition()
{
    CSwooshDefinition* def = new CSwooshDefinition;
    // Added at the front, so when two definitions share a name the search meets the later one
    // first.
    m_Definitions.push_front(def);
    ++m_Count;
    return def;
}

// The comparison is case-sensitive, and null means no definition has that name; a swoosh made
// under such a name still exists but has no vertices computed.
CSwooshDefinition* CSwooshManager::GetSwooshDefinition(const char* name) const
{
    if (!name)
        return nullptr;
    for (CSwooshDefinition* def : m_Definitions)
        if (std::strcmp(def->m_Name, name) == 0)
            return def;
    return nullptr;
}

// Swooshes hold plain pointers to these definitions, so they must be gone before this runs.
void CSwooshManager::DeleteAll()
{
    for (CSwooshDefinition* def : m_Definitions)
        delete def;
    m_Definitions.clear();
    m_Count = 0;
}

int CSwooshManager::LoadSwooshDefinitions(const char* file)
{
    CTextFile text;
    if (!text.LoadTextFile(file))
        return 0;
    return LoadSwooshDefinitions(text);
}

namespace
{
enum SwooshValueKind
{
    SWOOSH_INT,
    SWOOSH_TEXT,
    SWOOSH_FLOAT,
    SWOOSH_FLOAT_LIST,
    SWOOSH_INT_LIST,
    SWOOSH_UNSIGNED_LIST,
};

// One keyword of the swoosh file: where its value goes and how many a list
// holds (texts: the field's size).
struct SwooshToken
{
    const char*     keyword;
    SwooshValueKind kind;
    // Gives the member's address without its type. The row's kind decides the cast used for
    // writing, so it must agree with the member's real type.
    void* (*field)(CSwooshDefinition&);
    int capacity;
};

// A lambda without captures converts to a plain function pointer, which lets members of different
// types share one table column.
#define SWOOSH_FIELD(member)                                                                                           \
    [](CSwooshDefinition& d) -> void* { return &d.member; }
// "SWOOSH" must stay the first row, because the loader recognises the start of a definition by
// comparing the row's address with the table's; the null keyword ends the search. Both texture
// keywords write the same field, so the later one in a definition wins, and the second gets no
// folder put in front.
const SwooshToken TokenData[] = {
    {"SWOOSH", SWOOSH_TEXT, SWOOSH_FIELD(m_Name), CSwooshDefinition::NAME_SIZE},
    {"VERTS", SWOOSH_INT, SWOOSH_FIELD(m_VertexCount), 1},
    {"TEXTURE_NAME", SWOOSH_TEXT, SWOOSH_FIELD(m_TextureName), CSwooshDefinition::TEXTURE_NAME_SIZE},
    {"TEXTURE_NAME_2", SWOOSH_TEXT, SWOOSH_FIELD(m_TextureName), CSwooshDefinition::TEXTURE_NAME_SIZE},
    {"SIZE_START", SWOOSH_FLOAT, SWOOSH_FIELD(m_SizeStart), 1},
    {"SIZE_END", SWOOSH_FLOAT, SWOOSH_FIELD(m_SizeEnd), 1},
    {"START_ALPHA_ALL", SWOOSH_FLOAT, SWOOSH_FIELD(m_StartAlphaAll), 1},
    {"FADE_ALL", SWOOSH_INT, SWOOSH_FIELD(m_FadeAll), 1},
    {"TIME_FADE_ALL", SWOOSH_FLOAT, SWOOSH_FIELD(m_TimeFadeAll), 1},
    {"TIME_END_ALL", SWOOSH_FLOAT, SWOOSH_FIELD(m_TimeEndAll), 1},
    {"TIME_END_SEG", SWOOSH_FLOAT, SWOOSH_FIELD(m_TimeEndSeg), 1},
    {"TIME_FADE_SEG", SWOOSH_FLOAT, SWOOSH_FIELD(m_TimeFadeSeg), 1},
    {"TEX_WIDTH", SWOOSH_FLOAT, SWOOSH_FIELD(m_TexWidth), 1},
    {"TILES", SWOOSH_FLOAT, SWOOSH_FIELD(m_Tiles), 1},
    {"SIDE_COLOR_START", SWOOSH_INT_LIST, SWOOSH_FIELD(m_SideColorStart), CSwooshDefinition::MAX_SIDES},
    {"SIDE_COLOR_END", SWOOSH_INT_LIST, SWOOSH_FIELD(m_SideColorEnd), CSwooshDefinition::MAX_SIDES},
    {"USE_ROTATE", SWOOSH_INT, SWOOSH_FIELD(m_UseRotate), 1},
    {"USE_SCALE", SWOOSH_INT, SWOOSH_FIELD(m_UseScale), 1},
    {"USE_COLOR", SWOOSH_INT, SWOOSH_FIELD(m_UseColor), 1},
    {"USE_VERT_ALPHA", SWOOSH_INT, SWOOSH_FIELD(m_UseVertAlpha), 1},
    {"SHAPE", SWOOSH_INT, SWOOSH_FIELD(m_Shape), 1},
    {"PLAY_TYPE", SWOOSH_INT, SWOOSH_FIELD(m_PlayType), 1},
    {"TYPE", SWOOSH_INT, SWOOSH_FIELD(m_Type), 1},
    {"TEXTYPE", SWOOSH_INT, SWOOSH_FIELD(m_TexType), 1},
    {"TEXBLENDTYPE", SWOOSH_INT, SWOOSH_FIELD(m_TexBlendType), 1},
    {"TEX_FPS", SWOOSH_FLOAT, SWOOSH_FIELD(m_TexFps), 1},
    {"SAMPLE_FPS", SWOOSH_FLOAT, SWOOSH_FIELD(m_SampleFps), 1},
    {"USE_SPLINES", SWOOSH_INT, SWOOSH_FIELD(m_UseSplines), 1},
    {"ALIGN_SCREEN", SWOOSH_INT, SWOOSH_FIELD(m_AlignScreen), 1},
    {"SWIPE_TYPE", SWOOSH_INT, SWOOSH_FIELD(m_SwipeType), 1},
    {"HOTPOINT_NAME", SWOOSH_TEXT, SWOOSH_FIELD(m_HotPointName), CSwooshDefinition::NAME_SIZE},
    {"TEXTURE_BITSET", SWOOSH_UNSIGNED_LIST, SWOOSH_FIELD(m_TextureBitset), 2},
    {nullptr, SWOOSH_INT, nullptr, 0},
};
#undef SWOOSH_FIELD

// Keywords match in full and in upper case, so the caller passes the upper-case form of the token;
// null means the word is not a property.
const SwooshToken* FindSwooshToken(const char* upper)
{
    for (const SwooshToken* t = TokenData; t->keyword; ++t)
        if (std::strcmp(t->keyword, upper) == 0)
            return t;
    return nullptr;
}

// Cut to the field.
void CopySwooshText(char* field, int size, const char* prefix, const char* value)
{
    // The prefix is fitted first and the value takes what is left before the terminator: a field
    // of 10 with a prefix of 6 has room for 3 characters of the value.
    const int prefixLength = (int)std::min(std::strlen(prefix), (size_t)size - 1);
    std::memcpy(field, prefix, (size_t)prefixLength);
    const int valueLength = (int)std::min(std::strlen(value), (size_t)(size - 1 - prefixLength));
    std::memcpy(field + prefixLength, value, (size_t)valueLength);
    field[prefixLength + valueLength] = 0;
}

// A list's values after its "=", up to its count or its closing brace; those
// beyond the field's capacity are read and dropped.
void ReadSwooshList(CTextFile& file, const SwooshToken& token, void* field, const CTextFile::tokentype& first)
{
    CTextFile::tokentype element;
    int                  stored = 0;
    // Without braces the first value came with the keyword.
    bool      pending = first.numberKind != CTextFile::NUMBER_NONE;
    const int count   = first.count;
    for (int read = 0; read < count;)
    {
        // Remembered so that a "*" word can be handed back: with the word starting at 120 and read
        // up to 131, seeking by 120 - 131 = -11 returns to its start, and the main loop reads the
        // property again.
        const int  before = file.GetPosition();
        // A pending first value short-circuits the read, so no token is consumed for it. The
        // element is examined before the result is tested, which lets a number that comes with a
        // false return still count.
        const bool more   = pending || file.GetToken(&element, 1);
        if (pending)
        {
            element.kind       = CTextFile::ELEMENT_NUMBER;
            element.floatValue = first.floatValue;
            element.intValue   = first.intValue;
            pending            = false;
        }
        if (element.kind == CTextFile::ELEMENT_NUMBER)
        {
            if (stored < token.capacity)
            {
                if (token.kind == SWOOSH_FLOAT_LIST)
                    ((float*)field)[stored] = element.floatValue;
                else if (token.kind == SWOOSH_INT_LIST)
                    ((int*)field)[stored] = element.intValue;
                else
                    ((unsigned int*)field)[stored] = (unsigned int)element.intValue;
                ++stored;
            }
            // Counts the numbers met, while stored counts those kept: six values for a field of
            // two leave read at 6 and stored at 2. Words such as an opening brace advance neither.
            ++read;
        }
        else if (element.kind == CTextFile::ELEMENT_WORD && (element.name[0] == '}' || element.name[0] == '*'))
        {
            // The next property: leave it for the caller.
            if (element.name[0] == '*')
                file.SeekRelative(before - file.GetPosition());
            return;
        }
        else if (element.kind == CTextFile::ELEMENT_END)
            return;
        if (!more)
            return;
    }
}

// A vertex count no shape has would index past the ribbon's shape tables.
void CheckSwooshVertexCount(CSwooshDefinition& def)
{
    // Shape 0 takes 3 to 8 vertices and shape 1 takes 2, 4, 6 or 8; other shapes pass unchanged.
    // Shape 0 with 12 becomes 3, and shape 1 with 5 becomes 2. The warning is written before the
    // field changes so that it can show the rejected count.
    int fixed = def.m_VertexCount;
    if (def.m_Shape == 0 && (def.m_VertexCount < 3 || def.m_VertexCount > 8))
        fixed = 3;
    else if (def.m_Shape == 1 && def.m_VertexCount != 2 && def.m_VertexCount != 4 && def.m_VertexCount != 6 &&
             def.m_VertexCount != 8)
        fixed = 2;
    if (fixed == def.m_VertexCount)
        return;
    GameServices::LogWarning("swoosh [%s] SHAPE %d cannot have %d VERTS, using %d", def.m_Name, def.m_Shape,
                             def.m_VertexCount, fixed);
    def.m_VertexCount = fixed;
}
} // namespace

// Adds to the definitions already held instead of replacing them. Tokens that match no row are
// skipped, and the properties that follow a "SWOOSH" go to that definition until the next one. The
// result is 1 even when the file defined nothing.
int CSwooshManager::LoadSwooshDefinitions(CTextFile& file)
{
    CTextFile::tokentype token;
    CSwooshDefinition*   current = nullptr;
    while (file.GetToken(&token, 0))
    {
        const SwooshToken* row = FindSwooshToken(token.nameUpper);
        if (!row)
            continue;
        if (row == TokenData)
            current = AddSwooshDefinition();
        // Properties before the first "SWOOSH" belong to none.
        if (!current)
            continue;
        void* field = row->field(*current);
        switch (row->kind)
        {
        // A value of the wrong number kind stores 0 instead of leaving the constructor's default
        // in place.
        case SWOOSH_INT:
            *(int*)field = token.numberKind == CTextFile::NUMBER_INT ? token.intValue : 0;
            break;
        case SWOOSH_FLOAT:
            *(float*)field = token.numberKind == CTextFile::NUMBER_FLOAT ? token.floatValue : 0.0f;
            break;
        case SWOOSH_TEXT:
            CopySwooshText((char*)field, row->capacity,
                           std::strcmp(row->keyword, "TEXTURE_NAME") == 0 ? "data\\textures\\particle\\" : "",
                           token.value);
            break;
        case SWOOSH_FLOAT_LIST:
        case SWOOSH_INT_LIST:
        case SWOOSH_UNSIGNED_LIST:
            ReadSwooshList(file, *row, field, token);
            break;
        }
    }
    // Waits for the end of the file because SHAPE, VERTS and the colours can come in any order
    // within a definition. Definitions from earlier loads pass through again, which gives the same
    // result.
    for (CSwooshDefinition* def : m_Definitions)
    {
        CheckSwooshVertexCount(*def);
        def->UnpackColours();
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Ribbons

vector3 CSwoosh::m_CircShapes[6][8];
vector3 CSwoosh::m_CrossShapes[4][8];
vector3 CSwoosh::m_SwipeShapes[2][4];

// Both polygon tables hold points on the unit circle, padded with zeros to eight: row k has k + 3
// corners in the first and 2 * (k + 1) in the second. Shape() inverts these formulas, so the two
// must change together. Row 0 of the second table is the pair (1, 0) and (-1, 0), a flat ribbon
// two units wide.
void CSwoosh::InitShapes()
{
    const float twoPi = 6.2831853f;
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < 8; i++)
        {
            const int n = k + 3;
            m_CircShapes[k][i] =
                i < n ? vector3(std::cos(twoPi * (float)i / (float)n), std::sin(twoPi * (float)i / (float)n), 0.0f)
                      : vector3(0.0f, 0.0f, 0.0f);
        }
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 8; i++)
        {
            const int n = 2 * (k + 1);
            m_CrossShapes[k][i] =
                i < n ? vector3(std::cos(twoPi * (float)i / (float)n), std::sin(twoPi * (float)i / (float)n), 0.0f)
                      : vector3(0.0f, 0.0f, 0.0f);
        }
    for (auto& shape : m_SwipeShapes)
        for (vector3& v : shape)
            v = vector3(0.0f, 0.0f, 0.0f);
    // The swipe pairs keep that width of two but leave vertex 0 on the path itself, so the ribbon
    // lies wholly to one side of it.
    m_SwipeShapes[0][1] = vector3(2.0f, 0.0f, 0.0f);
    m_SwipeShapes[1][1] = vector3(-2.0f, 0.0f, 0.0f);
}

// The position, rotation and scale pointers are kept and read again for each sample, so their
// targets must stay valid until ObDied cuts the swoosh off from its source.
CSwoosh::CSwoosh(CSwooshSystem* system, const char* name, vector3* position, float* rotation, vector3* scale,
                 float time, CActor* actor)
    : m_pSystem(system), m_pDef(nullptr), m_Name(name ? name : ""), m_pPosition(position), m_pRotation(rotation),
      m_pScale(scale), m_StartTime(time), m_LastAdvanceTime(time), m_LastPointTime(time),
      m_SampleFps(CSwooshDefinition::DEFAULT_SAMPLE_FPS)
{
    if (system && system->m_pManager)
        m_pDef = system->m_pManager->GetSwooshDefinition(m_Name.c_str());
    // From here on the members keep their initial values, and Advance has its own branch for a
    // swoosh without a definition.
    if (!m_pDef)
        return;
    const CSwooshDefinition& d = *m_pDef;
    m_StartAlpha               = d.m_StartAlphaAll;
    m_FadeAll                  = d.m_FadeAll;
    m_TimeFadeAll              = d.m_TimeFadeAll;
    m_TimeEndAll               = d.m_TimeEndAll;
    m_Alpha                    = d.m_StartAlphaAll / 255.0f;
    m_SampleFps                = d.m_SampleFps;
    m_UseSplines               = d.m_UseSplines;
    // Screen alignment and swiping apply to the two-vertex flat shape alone, and alignment wins
    // when both are set. Swipe type 1 gives mode 1 and any other non-zero type gives mode 2, which
    // are rows 0 and 1 of the swipe table.
    const bool flatPair        = d.m_Shape == 1 && d.m_VertexCount == 2;
    m_ScreenRibbon             = flatPair && d.m_AlignScreen ? 1 : 0;
    m_SwipeMode                = flatPair && !d.m_AlignScreen && d.m_SwipeType ? (d.m_SwipeType == 1 ? 1 : 2) : 0;
    // A hot point needs both a name in the definition and an actor; lacking either, the trail
    // follows the position pointer alone.
    if (d.m_HotPointName[0] && actor)
    {
        m_UseHotPoint   = 1;
        m_pActor        = actor;
        m_HotPointIndex = (signed char)ParticleActorServices::HotPointIndex(*actor, d.m_HotPointName);
    }
}

// Takes just the translation of the hot point's matrix, with no angle and unit scale. Without an
// actor the output is left as it was.
bool CSwoosh::GetCurrentHotpoint(CSample& out) const
{
    if (!m_pActor)
        return false;
    matrix4 m;
    ParticleActorServices::HotPoint(*m_pActor, m_HotPointIndex, m);
    out.m_Position = m.GetTranslation();
    out.m_Angle    = 0.0f;
    out.m_Scale    = vector3(1.0f, 1.0f, 1.0f);
    return true;
}

namespace
{
// Rotation and scale may be null and then count as 0 and 1; position may not, which is why the
// system samples a swoosh only while its position pointer is set.
CSwoosh::CSample SwooshSampleOf(const vector3* position, const float* rotation, const vector3* scale)
{
    CSwoosh::CSample s;
    s.m_Position = *position;
    s.m_Angle    = rotation ? *rotation : 0.0f;
    s.m_Scale    = scale ? *scale : vector3(1.0f, 1.0f, 1.0f);
    return s;
}

// Hermite blend of p (toward a) with tangents m0 and m1 at t.
vector3 SwooshHermite(const vector3& p, const vector3& a, const vector3& m0, const vector3& m1, float t)
{
    // At t = 0 the weights give p and at t = 1 they give a. Halfway they are 0.5, 0.5, 0.125 and
    // -0.125, so equal tangents cancel there.
    const float t2 = t * t, t3 = t2 * t;
    return p * (2.0f * t3 - 3.0f * t2 + 1.0f) + a * (-2.0f * t3 + 3.0f * t2) + m0 * (t3 - 2.0f * t2 + t) +
           m1 * (t3 - t2);
}
} // namespace

void CSwoosh::AddNewPoints(float time)
{
    // Adding a half before truncation rounds to the nearest count: at 60 samples a second, 0.1 s
    // gives 6.5 and so 6 points, while 0.005 s gives 0.8 and so none.
    const float wanted = 0.5f + m_SampleFps * (time - m_LastPointTime);
    // A clock that ran backwards adds nothing; a huge jump is held to what
    // an unsigned count holds (the point budget ends it long before).
    const unsigned int n = wanted > 0.0f ? (unsigned int)std::min(wanted, 4.0e9f) : 0u;
    // m_LastPointTime is left alone here, so short frames add up until a point is due. The first
    // point does not wait for that.
    if (!m_Points.empty() && n == 0)
        return;
    const CSample s = SwooshSampleOf(m_pPosition, m_pRotation, m_pScale);
    CSample       h;
    if (m_UseHotPoint)
        GetCurrentHotpoint(h);
    // Without splines the newest sample is the target at once. With them the curve runs to sample
    // A, and sample B just shapes its end, so the trail stays one sample behind. The first call
    // lays a point and sets the count back to 0, the second stores A and returns, and the third
    // stores B and fills up to A.
    if (!m_UseSplines || m_SampleCount == 0)
    {
        m_SampleA = s;
        m_HotA    = h;
        if (m_UseSplines)
            m_SampleCount = 1;
    }
    else
    {
        // With both samples in hand the old B becomes the next target, and this order matters
        // because B is overwritten right after.
        if (m_SampleCount == 2)
        {
            m_SampleA = m_SampleB;
            m_HotA    = m_HotB;
        }
        else
            m_SampleCount = 2;
        m_SampleB = s;
        m_HotB    = h;
    }
    if (m_Points.empty())
    {
        if (m_UseHotPoint)
            DropInNewPoint2(time, m_SampleA, m_HotA);
        else
            DropInNewPoint(time, m_SampleA.m_Position, m_SampleA.m_Angle, m_SampleA.m_Scale);
        if (m_UseSplines)
            --m_SampleCount;
        return;
    }
    if (m_UseSplines && m_SampleCount < 2)
        return;
    FillTo(time, n);
}

// Lays n points from the last one to sample A: n - 1 in between and then the sample itself, so n =
// 1 adds just the sample.
void CSwoosh::FillTo(float time, unsigned int n)
{
    // A copy, because the drops below change the list and empty it when they fail, while the start
    // position is still needed at the end.
    const CPosType  p        = m_Points.back();
    const CPosType* hp       = m_UseHotPoint && !m_HotPoints.empty() ? &m_HotPoints.back() : nullptr;
    const vector3   hotStart = hp ? hp->m_Position : m_HotA.m_Position;
    const float     t0       = m_LastPointTime;
    const bool      few      = m_Points.size() < 2;
    // Each tangent is half the difference between the neighbours on either side. On one axis, with
    // points at 0 and 2, A at 6 and B at 10, m0 is (6 - 0) / 2 = 3 and m1 is (10 - 2) / 2 = 4.
    // With fewer than two points there is no earlier neighbour, so the start uses the whole step
    // to A.
    const vector3   m0 = few ? m_SampleA.m_Position - p.m_Position : (m_SampleA.m_Position - m_PrevPrevPosition) * 0.5f;
    const vector3   m1 = (m_SampleB.m_Position - p.m_Position) * 0.5f;
    const vector3   hm0 = few ? m_HotA.m_Position - hotStart : (m_HotA.m_Position - m_HotPrevPrevPosition) * 0.5f;
    const vector3   hm1 = (m_HotB.m_Position - hotStart) * 0.5f;
    // With n = 4 this visits t = 0.25, 0.5 and 0.75. A drop that fails sets m_Dead, which ends the
    // loop and skips the final sample.
    for (unsigned int k = 1; k < n && !m_Dead; k++)
    {
        const float t = (float)k / (float)n;
        CSample     s;
        s.m_Position   = m_UseSplines ? SwooshHermite(p.m_Position, m_SampleA.m_Position, m0, m1, t)
                                      : p.m_Position + (m_SampleA.m_Position - p.m_Position) * t;
        s.m_Angle      = p.m_Angle + (m_SampleA.m_Angle - p.m_Angle) * t;
        s.m_Scale      = p.m_Scale + (m_SampleA.m_Scale - p.m_Scale) * t;
        // Times are spread evenly like the points. t0 had to be read beforehand because each drop
        // moves m_LastPointTime.
        const float at = t0 + t * (time - t0);
        if (m_UseHotPoint)
        {
            CSample hs;
            hs.m_Position = m_UseSplines ? SwooshHermite(hotStart, m_HotA.m_Position, hm0, hm1, t)
                                         : hotStart + (m_HotA.m_Position - hotStart) * t;
            DropInNewPoint2(at, s, hs);
        }
        else
            DropInNewPoint(at, s.m_Position, s.m_Angle, s.m_Scale);
    }
    if (m_Dead)
        return;
    if (m_UseHotPoint)
        DropInNewPoint2(time, m_SampleA, m_HotA);
    else
        DropInNewPoint(time, m_SampleA.m_Position, m_SampleA.m_Angle, m_SampleA.m_Scale);
    // The point this stretch started from is the earlier neighbour for the next call's start
    // tangent.
    m_PrevPrevPosition    = p.m_Position;
    m_HotPrevPrevPosition = hotStart;
}

void CSwoosh::PushPoint(CPosType& point) { m_Points.push_back(point); }

void CSwoosh::DropInNewPoint(float time, const vector3& position, float angle, const vector3& scale)
{
    if (m_Dead)
        return;
    CPosType point;
    point.m_Position = position;
    point.m_Angle    = angle;
    point.m_Scale    = scale;
    // A lone point has no segment and hence no direction, so it goes in bare and is completed when
    // the second one comes.
    if (m_Points.empty())
        m_Points.push_back(point);
    else if (m_pSystem && m_pSystem->m_PointsInUse < (int)m_pSystem->m_MaxPoints)
    {
        // Must come before the push, since it takes the back of the list as the start of the
        // segment that the new point closes.
        CalcNewPoint(point, time - m_StartTime, m_Points.size() == 1);
        PushPoint(point);
    }
    else
    {
        // With no room left, or no system, the whole trail is given up. The swoosh stays in the
        // system's list until a later Advance finds it dead and destroys it.
        m_Points.clear();
        m_HotPoints.clear();
        m_Dead = 1;
        GameServices::LogWarning("CSwoosh::DropInNewPoint - Out of points, killing swoosh'");
    }
    m_LastPointTime = time;
}

// The two lists grow and empty together, so a point and its hot point share the same place in
// them. AdvanceSegments relies on this when it walks both in step.
void CSwoosh::DropInNewPoint2(float time, const CSample& main, const CSample& hot)
{
    if (m_Dead)
        return;
    CPosType point, hotPoint;
    point.m_Position    = main.m_Position;
    point.m_Angle       = main.m_Angle;
    point.m_Scale       = main.m_Scale;
    hotPoint.m_Position = hot.m_Position;
    hotPoint.m_Angle    = hot.m_Angle;
    hotPoint.m_Scale    = hot.m_Scale;
    if (m_Points.empty())
    {
        m_Points.push_back(point);
        m_HotPoints.push_back(hotPoint);
    }
    else if (m_pSystem && m_pSystem->m_PointsInUse < (int)m_pSystem->m_MaxPoints)
    {
        CalcNewPoint2(point, hotPoint, time - m_StartTime, m_HotPoints.size() == 1);
        m_Points.push_back(point);
        m_HotPoints.push_back(hotPoint);
    }
    else
    {
        m_Points.clear();
        m_HotPoints.clear();
        m_Dead = 1;
        GameServices::LogWarning("CSwoosh::DropInNewPoint - Out of points, killing swoosh'");
    }
    m_LastPointTime = time;
}

// The first normal comes from the axis the direction leans on least, which keeps the cross product
// well away from zero: (0, 0, 1) picks the y axis and gives (-1, 0, 0). Later ones cross with the
// previous binormal, which returns the same normal for an unchanged direction and so keeps the
// ribbon from twisting.
vector3 CSwoosh::GetNormal(int first, const vector3& direction) const
{
    vector3 normal;
    if (first)
    {
        const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
        vector3     axis(1.0f, 0.0f, 0.0f);
        if (ay <= ax && ay <= az)
            axis = vector3(0.0f, 1.0f, 0.0f);
        else if (az <= ax && az <= ay)
            axis = vector3(0.0f, 0.0f, 1.0f);
        normal = direction.Cross(axis);
    }
    else
        normal = direction.Cross(m_Binormal);
    normal.Normalize();
    return normal;
}

namespace
{
// Normalised, or false when it is too short to have a direction.
bool SwooshDirection(const vector3& d, vector3& out)
{
    out = d;
    out.Normalize();
    return out.LengthSquared() >= 1e-7f;
}

// The new point's direction, and the segment it closes measured.
vector3 SwooshSegment(CPosType& last, const CPosType& point, float& length)
{
    // The length is stored on the older point, since a segment belongs to the point it starts from
    // and is subtracted again when that point is erased. If the step has no usable direction, the
    // older point's is carried on.
    const vector3 d      = point.m_Position - last.m_Position;
    length               = d.Length();
    last.m_SegmentLength = length;
    vector3 direction;
    if (!SwooshDirection(d, direction))
        direction = last.m_Direction;
    return direction;
}
} // namespace

// Completes the previous point rather than the new one: its vertices, size, alpha and birth time
// are set now that the segment leaving it is known. The new point just receives its frame and
// waits for its successor.
void CSwoosh::CalcNewPoint(CPosType& point, float relTime, int first)
{
    CPosType& last = m_Points.back();
    float     length;
    vector3   direction = SwooshSegment(last, point, length);
    m_Length += length;
    vector3 normal    = GetNormal(first, direction);
    vector3 binormal  = normal.Cross(direction);
    point.m_Binormal  = binormal;
    point.m_Normal    = normal;
    point.m_Direction = direction;
    // The joint takes the mean of the two segments' frames so that the cross-section sits between
    // them. The new point has already stored its own frame unaveraged, ready for the next joint.
    // The mean is not normalised again.
    if (!first)
    {
        normal    = (normal + last.m_Normal) * 0.5f;
        binormal  = (binormal + last.m_Binormal) * 0.5f;
        direction = (direction + last.m_Direction) * 0.5f;
    }
    m_Normal    = normal;
    m_Binormal  = binormal;
    m_Direction = direction;
    // Reads m_Normal and m_Binormal, so they have to be set by this point.
    RotateShape(last);
    last.m_LifeFraction = 0.0f;
    last.m_Alpha        = 1.0f;
    last.m_BirthTime    = relTime;
    last.m_Size         = m_pDef ? m_pDef->m_SizeStart : 1.0f;
}

// The variant for trails with hot points. In swipe mode the two vertices are the point itself and
// the offset to its hot point, so the ribbon spans the gap between them with no shape table
// involved.
void CSwoosh::CalcNewPoint2(CPosType& point, CPosType& hot, float relTime, int first)
{
    (void)hot;
    CPosType& last = m_Points.back();
    float     length;
    vector3   direction = SwooshSegment(last, point, length);
    m_Length += length;
    if (!first)
        direction = (direction + last.m_Direction) * 0.5f;
    last.m_Scale = vector3(1.0f, 1.0f, 1.0f);
    if (m_SwipeMode)
    {
        last.m_Verts[0] = vector3(0.0f, 0.0f, 0.0f);
        // The new pair is not pushed yet, so the back of the hot list is still the partner of the
        // previous point.
        last.m_Verts[1] = m_HotPoints.back().m_Position - last.m_Position;
    }
    last.m_LifeFraction = 0.0f;
    last.m_BirthTime    = relTime;
    last.m_Alpha        = 1.0f;
    last.m_Size         = 1.0f;
    point.m_Direction   = direction;
}

const vector3* CSwoosh::Shape() const
{
    const int verts = m_pDef ? m_pDef->m_VertexCount : 3;
    // Five vertices select row 2 here, and six select row 6 / 2 - 1 = 2 of the second table. The
    // clamps keep the index inside the table whatever the count.
    if (!m_pDef || m_pDef->m_Shape == 0)
        return m_CircShapes[std::clamp(verts - 3, 0, 5)];
    if (m_SwipeMode)
        return m_SwipeShapes[m_SwipeMode - 1];
    return m_CrossShapes[std::clamp(verts / 2 - 1, 0, 3)];
}

// Leaves offsets from the point's position, not world positions, lying in the plane of the current
// normal and binormal.
void CSwoosh::RotateShape(CPosType& point) const
{
    if (!m_pDef)
        return;
    const vector3* shape = Shape();
    const int      verts = std::clamp(m_pDef->m_VertexCount, 0, (int)CSwooshDefinition::MAX_SIDES);
    // Negative angles do not turn the shape.
    const bool  rotate = m_pDef->m_UseRotate && point.m_Angle > 0.0001f;
    const float c = rotate ? std::cos(point.m_Angle) : 1.0f, s = rotate ? std::sin(point.m_Angle) : 0.0f;
    for (int i = 0; i < verts; i++)
    {
        float x = shape[i].x, y = shape[i].y;
        if (m_pDef->m_UseScale)
        {
            // Scaling comes before turning, so x and y stretch along the shape's own axes while z
            // enlarges both: a scale of (2, 1, 3) multiplies x by 6 and y by 3.
            x *= point.m_Scale.x * point.m_Scale.z;
            y *= point.m_Scale.y * point.m_Scale.z;
        }
        if (rotate)
        {
            // Held apart because the next line still needs the unturned x.
            const float rx = x * c - y * s;
            y              = y * c + x * s;
            x              = rx;
        }
        point.m_Verts[i] = m_Normal * x + m_Binormal * y;
    }
}

// Returns 0 when ageing has left fewer than two points. A trail that has not reached two yet
// returns 1, so a new swoosh is not taken for a finished one.
int CSwoosh::AdvanceSegments(float time)
{
    if (m_Points.size() < 2)
        return 1;
    const float end  = m_pDef->m_TimeEndSeg;
    const float fade = m_pDef->m_TimeFadeSeg;
    const float rel  = time - m_StartTime;
    auto        hot  = m_HotPoints.begin();
    // The newest point is skipped: its segment is still open, and it has no birth time until the
    // next point closes it.
    for (auto it = m_Points.begin(); it != m_Points.end() && std::next(it) != m_Points.end();)
    {
        const float age  = rel - it->m_BirthTime;
        // A segment end time of 0 or less gives 2, which expires the segment at once and avoids
        // the division.
        const float life = end > 0.0f ? age / end : 2.0f;
        if (life <= 1.0f)
        {
            it->m_LifeFraction    = life;
            // With an end time of 2 and a fade of 0.5, an age of 0.5 gives life 0.25, so sizes 4
            // to 8 yield 5. At age 1.75 the remaining 0.25 gives alpha 0.5.
            it->m_Size            = m_pDef->m_SizeStart + life * (m_pDef->m_SizeEnd - m_pDef->m_SizeStart);
            const float remaining = end - age;
            if (remaining < fade)
                it->m_Alpha = remaining / fade;
            ++it;
            if (hot != m_HotPoints.end())
                ++hot;
            continue;
        }
        // The length moves from one total to the other, so their sum remains the length laid since
        // the start.
        m_Length -= it->m_SegmentLength;
        m_RemovedLength += it->m_SegmentLength;
        it = m_Points.erase(it);
        if (hot != m_HotPoints.end())
            hot = m_HotPoints.erase(hot);
        if (m_Points.size() < 2)
            return 0;
    }
    return 1;
}

// Ages the trail, then applies the overall fade, then picks the texture. Dying here just sets
// m_Dead; the system destroys the swoosh on its next pass.
void CSwoosh::Advance(float time)
{
    // Without a definition nothing is drawn: the trail keeps its newest
    // point and the swoosh goes with its source.
    if (!m_pDef)
    {
        while (m_Points.size() > 1)
            m_Points.pop_front();
        while (m_HotPoints.size() > 1)
            m_HotPoints.pop_front();
        if (!m_pPosition && !m_ManualPoints)
            m_Dead = 1;
        m_LastAdvanceTime = time;
        return;
    }
    // A source gone before a segment was made leaves nothing to age out.
    if (!AdvanceSegments(time) || (!m_pPosition && !m_ManualPoints && m_Points.size() < 2))
    {
        m_Dead = 1;
        return;
    }
    // The overall fade counts back from the end: with start alpha 255, an end at 10 and a fade of
    // 2, time 9 gives 0.5. Past the end the remaining time is negative and the clamp holds alpha
    // at 0.
    if (m_FadeAll)
    {
        if (time - m_StartTime > m_TimeEndAll)
            m_Dead = 1;
        const float remaining = m_StartTime + m_TimeEndAll - time;
        if (m_TimeFadeAll > 0.0f && remaining < m_TimeFadeAll)
            m_Alpha = std::clamp(m_StartAlpha / 255.0f * remaining / m_TimeFadeAll, 0.0f, 1.0f);
    }
    if (m_pDef->m_TexType != 2)
    {
        const int texture = TexturePick(time - m_StartTime);
        if (texture == -1)
        {
            m_Dead = 1;
            return;
        }
        m_Texture = texture;
    }
    // Set after the pick on purpose: TexturePick chooses a starting texture while m_Started is 0,
    // and that choice becomes the base from which later frames are counted.
    if (!m_Started)
    {
        m_Started      = 1;
        m_FirstTexture = m_Texture;
    }
    m_LastAdvanceTime = time;
}

// Returns a texture index below the definition's count, or -1 for a count outside 1 to 64, on
// which Advance kills the swoosh.
int CSwoosh::TexturePick(float elapsed)
{
    const int count = m_pDef ? m_pDef->m_TextureCount : 0;
    if (count <= 0 || count > 64)
    {
        x_printf("Swoosh [%s] has invalid texture count", m_Name.c_str());
        return -1;
    }
    int       result = 0;
    const int type   = m_pDef->m_PlayType;
    if (!m_Started)
    {
        // Reset here as well as below, because the first pick may equal the initial m_Texture and
        // would then not show as a change.
        m_MaterialId = -1;
        result       = (type == 1 || type == 3 || type == 5 || type == 6 || type == 7) ? x_irand(0, count - 1) : 0;
    }
    else
    {
        // Worked out from the total elapsed time instead of being stepped, so uneven frames do not
        // make the animation drift.
        const float        f     = (float)m_FirstTexture + elapsed * m_pDef->m_TexFps;
        const unsigned int frame = f > 0.0f ? (unsigned int)std::min(f, 4.0e9f) : 0u;
        const unsigned int c     = (unsigned int)count;
        switch (type)
        {
        case 0:
        case 1:
            result = (int)(frame % c);
            break;
        case 2:
        case 3:
            result = (int)std::min(frame, c - 1);
            break;
        case 4:
        case 5:
        {
            // Runs up and back without repeating either end: four textures give a span of 6, so
            // frames 3, 4, 5 and 6 show 3, 2, 1 and 0. A single texture has span 0, which must not
            // reach the remainder.
            const unsigned int span = 2 * c - 2;
            const unsigned int m    = span ? frame % span : 0;
            result                  = (int)(m >= c ? span - m : m);
            break;
        }
        case 6:
            // Draws again only when the frame number changes; otherwise the choice would flicker
            // with the update rate instead of following m_TexFps.
            result = frame != m_LastFrame ? x_irand(0, count - 1) : m_Texture;
            break;
        case 7:
            result = m_Texture;
            break;
        default:
            result = 0;
            break;
        }
        m_LastFrame = frame;
    }
    if (result != m_Texture)
        m_MaterialId = -1;
    return result;
}

// ---------------------------------------------------------------------------
// The system

CSwooshSystem::CSwooshSystem(unsigned int maxPoints, CSwooshManager* manager, CLoadParticle* loader, float rate)
    : m_MaxPoints(maxPoints), m_Rate(rate), m_pManager(manager), m_pLoader(loader)
{
    m_CameraMatrix.Identity();
    // The tables are static, so they must be filled before a point closes its first segment; a
    // further system writes the same values again.
    CSwoosh::InitShapes();
}

// The system owns the swoosh. The returned pointer lasts until an Advance finds it dead or KillAll
// runs, and the flag at m_pDeadNotify is how a holder learns of it.
CSwoosh* CSwooshSystem::NewSwoosh(const char* name, vector3* position, float* rotation, vector3* scale, float time,
                                  CActor* actor)
{
    CSwoosh* swoosh = new CSwoosh(this, name, position, rotation, scale, time, actor);
    m_Swooshes.push_back(swoosh);
    return swoosh;
}

// Compares addresses without reading through the pointer, so it can be asked about a swoosh that
// has already been destroyed.
bool CSwooshSystem::Holds(const CSwoosh* swoosh) const
{
    return std::find(m_Swooshes.begin(), m_Swooshes.end(), swoosh) != m_Swooshes.end();
}

// Cuts the source off but keeps the trail: no more points are sampled, the remaining segments age
// out, and the swoosh dies when they are gone.
void CSwooshSystem::ObDied(CSwoosh* swoosh)
{
    if (Holds(swoosh))
        swoosh->m_pPosition = nullptr;
}

// The flag is written through a plain pointer, so its target must still exist at this moment. The
// caller has to take the swoosh out of the list.
void CSwooshSystem::Destroy(CSwoosh* swoosh)
{
    if (swoosh->m_pDeadNotify)
        *swoosh->m_pDeadNotify = 1;
    delete swoosh;
}

void CSwooshSystem::KillAll()
{
    for (CSwoosh* swoosh : m_Swooshes)
        Destroy(swoosh);
    m_Swooshes.clear();
}

void CSwooshSystem::Advance(float time)
{
    m_PointsInUse = 0;
    // Dead swooshes are not counted, since the loop below destroys them in this same pass.
    for (const CSwoosh* swoosh : m_Swooshes)
        if (!swoosh->m_Dead)
            m_PointsInUse += swoosh->PointCount();
    for (auto it = m_Swooshes.begin(); it != m_Swooshes.end();)
    {
        CSwoosh* swoosh = *it;
        if (swoosh->m_Dead)
        {
            Destroy(swoosh);
            it = m_Swooshes.erase(it);
            continue;
        }
        // Sampling precedes ageing, so a segment closed in this pass is aged and textured before
        // the pass ends.
        if (swoosh->m_pPosition && !swoosh->m_ManualPoints)
            swoosh->AddNewPoints(time);
        swoosh->Advance(time);
        ++it;
    }
    m_PeakPoints = std::max(m_PeakPoints, m_PointsInUse);
}

// Without a system the result is null, so the caller must test it.
CSwoosh* SwooshNew(CSwooshSystem* system, const char* name, vector3* position, float* rotation, vector3* scale,
                   float time, CActor* actor)
{
    return system ? system->NewSwoosh(name, position, rotation, scale, time, actor) : nullptr;
}

void SwooshWeDied(CSwooshSystem* system, CSwoosh* swoosh)
{
    if (system && swoosh)
        system->ObDied(swoosh);
}
