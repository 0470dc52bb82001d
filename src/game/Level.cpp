#include "game/Level.h"

#include "data/PlainTextFileParser.h"
#include "data/text/StringHash.h"
#include "game/Game.h"

s32 CLevel::m_LoadingCount = 0;

u32 CLevel::HashedId(const char* name)
{
    CStringHash hash;
    hash = name;
    return hash.Value();
}

// Reads the level-kind bits and the level number; a file that cannot be read
// leaves the level created but abandoned, and it is still pushed and drawn.
void CLevel::Load(const char* fileName)
{
    m_FileName = fileName ? fileName : "";
    m_HashedId = HashedId(m_FileName.c_str());
    ++m_LoadingCount;
    CPlainTextFileParser parser;
    if (!parser.Load(m_FileName.c_str()))
    {
        if (g_Game)
            g_Game->LogWarning("Level file not found: '%s'", m_FileName.c_str());
        m_LoadState = LEVEL_LOAD_ABANDONED;
        --m_LoadingCount;
        return;
    }
    while (parser.GetNext())
    {
        int value;
        if (parser.Indentation() != 0)
            continue;
        if (parser.Get("d_t", &value))
            m_LevelKind = (u32)value;
        else if (parser.Get("d_ln", &value))
            m_LevelNumber = value;
    }
    m_ActorCount    = 1; // the world actor
    m_LoadState     = LEVEL_LOADED;
    m_WasJustLoaded = true;
    --m_LoadingCount;
}
