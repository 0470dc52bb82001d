#include "particles/Swoosh.h"

#include "data/TextFile.h"
#include "game/GameServices.h"

#include <algorithm>
#include <cstring>

void CSwoosh::DropInNewPoint(float time, const vector3& position, float width, const vector3& colour)
{
    if (m_Finished)
        return;
    if (m_Points.size() >= MAX_POINTS)
    {
        GameServices::LogWarning("CSwoosh::DropInNewPoint - Out of points, killing swoosh'");
        Finish();
        return;
    }
    m_Points.push_back(CPoint{time, position, width, colour});
}

CSwooshDefinition::CSwooshDefinition()
{
    m_Name[0] = 0;
    std::strcpy(m_TextureName, "data\\textures\\particle\\num.tga");
    m_HotPointName[0] = 0;
    for (int i = 0; i < MAX_SIDES; i++)
    {
        m_SideColorStart[i] = i == 0 ? 255 : 0;
        m_SideColorEnd[i]   = i == 0 ? 255 : 0;
    }
    std::memset(m_ColourChannels, 0, sizeof(m_ColourChannels));
    m_TextureBitset[0]                 = 0;
    m_TextureBitset[1]                 = 0;
    m_TextureFirstHandleIndex[nullptr] = 0;
}

void CSwooshDefinition::SetTextureFirstHandleIndexMap(CLevel* level, int index)
{
    m_TextureFirstHandleIndex[level] = index;
}

int CSwooshDefinition::GetTextureFirstHandleIndexMap(CLevel* level, int& index) const
{
    const auto found = m_TextureFirstHandleIndex.find(level);
    index            = found == m_TextureFirstHandleIndex.end() ? 0 : found->second;
    return found == m_TextureFirstHandleIndex.end() ? 0 : 1;
}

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
    m_Definitions.push_front(def);
    ++m_Count;
    return def;
}

CSwooshDefinition* CSwooshManager::GetSwooshDefinition(const char* name) const
{
    if (!name)
        return nullptr;
    for (CSwooshDefinition* def : m_Definitions)
        if (std::strcmp(def->m_Name, name) == 0)
            return def;
    return nullptr;
}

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
    void* (*field)(CSwooshDefinition&);
    int capacity;
};

#define SWOOSH_FIELD(member)                                                                                           \
    [](CSwooshDefinition& d) -> void* { return &d.member; }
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
        const int  before = file.GetPosition();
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
    for (CSwooshDefinition* def : m_Definitions)
    {
        CheckSwooshVertexCount(*def);
        def->UnpackColours();
    }
    return 1;
}
