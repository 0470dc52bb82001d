#include "actors/ActorTypeList.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

#include <algorithm>

CActorTypeList g_ActorTypeList;

void CActorTypeInfo::AddReference(const CLevel* level) const
{
    if (std::find(m_Levels.begin(), m_Levels.end(), level) == m_Levels.end())
        m_Levels.push_back(level);
}

void CActorTypeInfo::RemoveLevel(const CLevel* level) const
{
    m_Levels.erase(std::remove(m_Levels.begin(), m_Levels.end(), level), m_Levels.end());
}

CActorTypeList::~CActorTypeList()
{
    for (CActorTypeInfo* t : m_Types)
        delete t;
}

CActorTypeInfo* CActorTypeList::FindType(const char* name) const
{
    for (CActorTypeInfo* t : m_Types)
        if (!x_stricmp(t->Name().c_str(), name))
            return t;
    return nullptr;
}

CActorTypeInfo* CActorTypeList::AddTypeInfoFromFile(const char* name)
{
    unsigned int* h = _STDIO_Open(name, "rb");
    if (!h)
        return nullptr;
    _STDIO_Close(h);
    m_Types.push_back(new CActorTypeInfo(name));
    return m_Types.back();
}

void CActorTypeList::DeleteUnusedTypes()
{
    for (size_t i = 0; i < m_Types.size();)
        if (!m_Types[i]->IsReferenced())
        {
            delete m_Types[i];
            m_Types.erase(m_Types.begin() + (long)i);
        }
        else
            ++i;
}

void CActorTypeList::ReleaseLevel(const CLevel* level)
{
    for (CActorTypeInfo* t : m_Types)
        t->RemoveLevel(level);
}
