// Actor types and the list that holds them. So far a type is its file's
// name with its references; reading the type's properties comes with the
// actor framework.
#pragma once

#include "base/x_string.h"

#include <vector>

class CLevel;

class CActorTypeInfo
{
public:
    explicit CActorTypeInfo(const char* name) : m_Name(name) {}

    // A level that uses the type.
    void AddReference(const CLevel* level) const;
    // A plain reference (holders without a level).
    void AddReference() const { ++m_References; }
    void RemoveReference() const
    {
        if (m_References > 0)
            --m_References;
    }
    bool IsReferenced() const { return m_References > 0 || !m_Levels.empty(); }
    // The level lets go of the type.
    void RemoveLevel(const CLevel* level) const;

    const x_std::string& Name() const { return m_Name; }

private:
    x_std::string                      m_Name;
    mutable int                        m_References = 0;
    mutable std::vector<const CLevel*> m_Levels;
};

class CActorTypeList
{
public:
    ~CActorTypeList();

    CActorTypeInfo* FindType(const char* name) const;
    // Loads the type from its file into the list; null when the file cannot
    // be read.
    CActorTypeInfo* AddTypeInfoFromFile(const char* name);
    void            DeleteUnusedTypes();
    // Once per frame; nothing to do yet.
    void Update() {}
    // The level lets go of every type it used.
    void ReleaseLevel(const CLevel* level);
    int  Count() const { return (int)m_Types.size(); }

private:
    std::vector<CActorTypeInfo*> m_Types;
};

// The game's actor-type list.
extern CActorTypeList g_ActorTypeList;
