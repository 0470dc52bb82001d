/*
 * Keeps the performance groups of a level in parallel lists: one index picks a name, a file name
 * and a group slot. LoadIndex fills the names and files and leaves the slots null, and LoadGroup
 * creates a group in its slot when it is first needed. PlayGroup and the two Note calls put an
 * index on the active list. Update advances the groups on that list and takes off those that
 * neither play nor record, but leaves them loaded.
 */
#include "game/cinema/PerformanceGroups.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/text/TextKeyValues.h"
#include "game/cinema/PerformanceGroup.h"

#include <algorithm>

namespace
{
// The full data file name with '\' separators.
x_std::string FullName(const char* name)
{
    x_std::string full = GameServices::DataFileName(name);
    // FindFileName ignores case but not the kind of separator, so stored names use one form: "a/b"
    // is kept as "a\b".
    for (char& c : full)
        if (c == '/')
            c = '\\';
    return full;
}
} // namespace

void CPerformanceGroups::Clear()
{
    m_Names.clear();
    m_FileNames.clear();
    m_Active.clear();
    while (!m_Groups.empty())
    {
        delete m_Groups.back();
        m_Groups.pop_back();
    }
}

int CPerformanceGroups::LoadIndex(const char* fileName)
{
    // Clearing comes before the name check, so a null or empty name still drops the groups of the
    // last index.
    Clear();
    if (!fileName || !*fileName)
        return 0;
    x_std::strings files;
    const int      count = TextKeyValues::ReadKeyValuePairs(fileName, m_Names, files, 0);
    m_Groups.assign(size_t(m_Names.size()), nullptr);
    for (int i = 0; i < files.size(); i++)
        m_FileNames.push_back(new x_std::string(FullName(files[i].c_str())));
    if (count == 0)
        GameServices::LogWarning("Performance group file was empty or could not be read: %s", fileName);
    return count;
}

int CPerformanceGroups::FindFileName(const char* fileName) const
{
    for (int i = 0; fileName && i < m_FileNames.size(); i++)
        if (x_stricmp(m_FileNames[i].c_str(), fileName) == 0)
            return i;
    return -1;
}

bool CPerformanceGroups::IsActive(int index) const
{
    return std::find(m_Active.begin(), m_Active.end(), index) != m_Active.end();
}

CPerformanceGroup* CPerformanceGroups::Group(int index) const
{
    return index >= 0 && index < int(m_Groups.size()) ? m_Groups[size_t(index)] : nullptr;
}

bool CPerformanceGroups::LoadGroup(int index)
{
    if (index < 0 || index >= int(m_Groups.size()) || index >= m_FileNames.size())
        return false;
    if (m_Groups[size_t(index)])
        return true;
    // The group reaches its slot only after Load succeeds. A failed one leaves the slot null, so a
    // later call tries again.
    CPerformanceGroup* group = new CPerformanceGroup(m_Names[index].c_str());
    if (!group->Load(m_FileNames[index].c_str()))
    {
        delete group;
        GameServices::LogWarning("Could not load perf. group from '%s'", m_FileNames[index].c_str());
        return false;
    }
    m_Groups[size_t(index)] = group;
    return true;
}

void CPerformanceGroups::UnloadGroup(int index)
{
    if (!Group(index))
        return;
    // An active index without a group would be updated after it is gone.
    m_Active.erase(std::remove(m_Active.begin(), m_Active.end(), index), m_Active.end());
    delete m_Groups[size_t(index)];
    m_Groups[size_t(index)] = nullptr;
}

x_std::string CPerformanceGroups::SavePath(const char* dataFileName)
{
    // The device and any leading separators go: the host maps what is left
    // inside its output folder, never above it.
    const char* name = dataFileName ? dataFileName : "";
    // Cuts at the last colon: "dev:\data\a" becomes "\data\a", then "Y:\data\a".
    if (const char* colon = x_strrchr(name, ':'))
        name = colon + 1;
    while (*name == '\\' || *name == '/')
        ++name;
    x_std::string path = "Y:\\";
    path += name;
    return path;
}

bool CPerformanceGroups::SaveGroup(int index) const
{
    const CPerformanceGroup* group = Group(index);
    if (!group || index >= m_FileNames.size())
        return false;
    // The disc layers serve every name and write none: the save goes to the
    // development host through the base library's own handlers.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    const bool written = group->Save(SavePath(m_FileNames[index].c_str()).c_str());
    // Runs whether or not the save worked, as the result is returned only afterwards.
    saved.Install();
    return written;
}

void CPerformanceGroups::NoteGroupIsActive(int index)
{
    // Does not start the group. The next Update drops the index again unless the group plays or
    // records by then.
    if (!IsActive(index) && LoadGroup(index))
        m_Active.push_back(index);
}

bool CPerformanceGroups::PlayGroup(int index, CLevel& level)
{
    if (index < 0 || index >= int(m_Groups.size()))
        return false;
    if (IsActive(index))
    {
        GameServices::LogWarning("Performance group '%s' already active.", m_Names[index].c_str());
        return false;
    }
    if (!LoadGroup(index))
        return false;
    CPerformanceGroup* group = m_Groups[size_t(index)];
    // A group can be playing without being on the active list, and is then not started again. If
    // Play fails, the group stays loaded but inactive.
    if (group->m_Playing || !group->Play(level))
        return false;
    m_Active.push_back(index);
    return true;
}

void CPerformanceGroups::StopGroup(int index)
{
    if (index >= 0 && index < int(m_Groups.size()) && m_Groups[size_t(index)])
        m_Groups[size_t(index)]->Stop();
}

void CPerformanceGroups::Update(float dt)
{
    // Erasing moves later entries down, so the position advances only when nothing was erased.
    // With 4, 7, 9 and 7 finished at position 1, 9 moves to position 1 and is updated next.
    for (size_t i = 0; i < m_Active.size();)
    {
        CPerformanceGroup* group = m_Groups[size_t(m_Active[i])];
        if (group)
            group->Update(dt);
        if (!group || (!group->m_Playing && !group->m_Recording))
            m_Active.erase(m_Active.begin() + long(i));
        else
            ++i;
    }
}
