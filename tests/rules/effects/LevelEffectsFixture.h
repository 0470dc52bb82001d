// A game level for the level's sound, light and flash objects, with the
// sound calls traced and the properties read from plain text.
#pragma once

#include "audio/SoundManager.h"
#include "audio/Sounds.h"
#include "data/PlainTextFileParser.h"
#include "rules/GameEventFixture.h"

#include <string>
#include <vector>

class LevelEffectsTest : public GameEventTest
{
protected:
    LevelEffectsTest() { CSounds::m_pTrace = &m_Trace; }
    ~LevelEffectsTest() override
    {
        CSounds::m_pTrace      = nullptr;
        CSoundManager::m_Ready = true;
    }

    // Hands each "*Key = value" of TEXT to the actor's reader; false when
    // one is refused.
    static bool Read(CActor& actor, const std::string& text)
    {
        CPlainTextFileParser p;
        p.Load(text.data(), int(text.size()));
        bool all = true;
        for (p.GetNext(); !p.IsDone(); p.GetNext())
            all = actor.ParseProperty(p) && all;
        return all;
    }
    // The traced calls whose text starts with PREFIX, forgotten after.
    std::vector<std::string> Calls(const std::string& prefix = "")
    {
        std::vector<std::string> out;
        for (const auto& t : m_Trace)
            if (std::string(t.c_str()).rfind(prefix, 0) == 0)
                out.emplace_back(t.c_str());
        m_Trace.clear();
        return out;
    }

    std::vector<x_std::string> m_Trace;
};
