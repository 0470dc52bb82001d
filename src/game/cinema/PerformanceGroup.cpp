/*
 * Owns a set of performances, loads and saves them as one file and runs them on one clock. Update
 * passes each performance the same scaled step, raises the ended cause for those that finish and
 * rebuilds the group's playing and recording flags from what is left running. The clock starts at
 * 0 in Play and also gives a new recording its start time, which is how later takes line up with
 * earlier ones.
 */
#include "game/cinema/PerformanceGroup.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/TextFile.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/cinema/Performance.h"
#include "links/causes/NameLinkCauses.h"

void CPerformanceGroup::Clear()
{
    while (!m_Performances.empty())
    {
        // The destructor stops playback, so a live performer gets its settings back even when the
        // group is cleared in mid-scene.
        delete m_Performances.back();
        m_Performances.pop_back();
    }
}

bool CPerformanceGroup::Load(const char* name)
{
    Clear();
    m_FilePath = GameServices::DataFileName(name ? name : "");
    for (char& c : m_FilePath)
        if (c == '/')
            c = '\\';
    CCompiledTextFileParser parser;
    if (!parser.OpenFile(m_FilePath.c_str(), 0))
    {
        // No file is a group not recorded yet; a file that is there but
        // gives nothing is damaged.
        unsigned int* file = _STDIO_Open(m_FilePath.c_str(), "rb");
        if (!file)
            return true;
        const int bytes = _STDIO_FileLength(file);
        _STDIO_Close(file);
        GameServices::LogWarning("Performance group %s is %s", m_FilePath.c_str(),
                                 bytes == 0 ? "empty" : "not readable");
        return false;
    }
    // A false result does not empty the group: performances read before or after a foreign record
    // stay in it.
    const bool ok = Parse(parser);
    if (!ok || m_Performances.empty())
    {
        GameServices::LogWarning("Performance group %s %s", m_FilePath.c_str(),
                                 ok ? "holds no whole performance" : "holds records other than performances");
        return false;
    }
    return true;
}

bool CPerformanceGroup::Parse(CTextFileParser& parser)
{
    bool ok = true;
    parser.GetNext();
    while (!parser.IsDone())
    {
        if (parser == "Performance")
        {
            // Leaves the parser on the record after the performance's own.
            Add(CPerformance::CreateByParsing(parser));
            continue;
        }
        CDebugI::Print(0, "***ERROR*** Invalid performance group file, found '%s' expected 'Performance'\n",
                       parser.Name());
        ok          = false;
        // Skips the foreign record together with everything nested in it and stops on the next
        // record at its level or above, which the outer loop then examines.
        const int d = parser.Indentation();
        while (parser.GetNext() && parser.Indentation() > d)
        {
        }
    }
    return ok;
}

bool CPerformanceGroup::Save(const char* path) const
{
    CTextFile file;
    if (!file.CreateTextFile(path))
    {
        GameServices::LogWarning("Cannot create file %s", path ? path : "");
        return false;
    }
    for (const CPerformance* performance : m_Performances)
        performance->Save(file);
    file.CloseTextFile();
    return true;
}

void CPerformanceGroup::Add(CPerformance* performance)
{
    // The group now owns the pointer and deletes it in Delete or Clear.
    if (performance)
        m_Performances.push_back(performance);
}

void CPerformanceGroup::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    delete m_Performances[size_t(index)];
    m_Performances.erase(m_Performances.begin() + index);
}

int CPerformanceGroup::Find(const char* name) const
{
    // A null name fails the loop condition at once and gives -1.
    for (int i = 0; name && i < Count(); i++)
        if (x_stricmp(m_Performances[size_t(i)]->Name(), name) == 0)
            return i;
    return -1;
}

bool CPerformanceGroup::Play(CLevel& level)
{
    if (m_Playing)
        return false;
    m_Time = 0.0f;
    // A performance whose actor is missing warns and stays idle.
    for (CPerformance* performance : m_Performances)
        performance->StartPlaying(level);
    m_Playing = 1;
    return true;
}

void CPerformanceGroup::Stop()
{
    for (CPerformance* performance : m_Performances)
    {
        performance->StopPlaying();
        performance->StopRecording();
    }
    m_Playing = m_Recording = 0;
}

void CPerformanceGroup::Update(float dt)
{
    // Cleared and gathered anew on each update, so the group stops by itself once its last
    // performance has finished.
    m_Playing = m_Recording = 0;
    const float step        = dt * m_Rate;
    // A cause may change the list: indices are checked as they come.
    for (size_t i = 0; i < m_Performances.size(); i++)
    {
        CPerformance* performance = m_Performances[i];
        // Taken before the update, because a finishing performance clears its performer. An idle
        // one also returns 1, but has no performer and so raises nothing.
        CActor*       performer   = performance->Performer();
        if (performance->Update(step) == 1 && performer)
            CPerformanceEndedLinkCause::Trigger(*this, *performer);
        // The cause may have deleted this performance, so the pointer is only compared with the
        // list, and its flags are read only if it is still in its place.
        if (i >= m_Performances.size() || m_Performances[i] != performance)
            continue;
        m_Playing |= performance->m_Playing;
        m_Recording |= performance->m_Recording;
    }
    if (!m_Playing)
        return;
    // The clock moves only while something plays; recording alone does not advance it.
    m_Time += step;
    if (DebugSettings::Miscellaneous.m_DisplayProgress && g_Game)
    {
        char text[64];
        x_sprintf(text, "P.group: %4.1fs", double(m_Time));
        g_Game->DisplaySE(text, 0.0f, this);
    }
}

int CPerformanceGroup::ByteSize() const
{
    int size = 0;
    for (const CPerformance* performance : m_Performances)
        size += performance->Size();
    return size;
}
