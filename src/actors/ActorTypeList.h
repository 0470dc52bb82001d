// The game's list of actor types, shared by every level that uses them: it
// loads type files, finds types by name and deletes the types that nothing
// uses any more.
#pragma once

#include <cstddef>
#include <vector>

class CActorTypeInfo;
class CLevel;

class CActorTypeList
{
public:
    enum
    {
        EXPECTED_TYPES = 1000
    };

    explicit CActorTypeList(const char* fileName);
    ~CActorTypeList();
    CActorTypeList(const CActorTypeList&)            = delete;
    CActorTypeList& operator=(const CActorTypeList&) = delete;

    // Loads a type file, plain or compiled; returns its last type, or null.
    CActorTypeInfo* AddTypeInfoFromFile(const char* fileName);
    void            AddTypeInfo(CActorTypeInfo* type);
    // The first type of that name, ignoring case; names are data-file names.
    CActorTypeInfo* FindType(const char* name) const;

    void Update() {}
    // Deletes every type that no holder and no level references.
    void DeleteUnusedTypes();
    // Drops the level's references to every type.
    void RemoveReferences(const CLevel* level);

    int             Count() const { return (int)m_Types.size(); }
    CActorTypeInfo* Type(int i) const { return m_Types[(size_t)i]; }

private:
    std::vector<CActorTypeInfo*> m_Types; // in loading order; owned
};

// The game's actor-type list.
extern CActorTypeList g_ActorTypeList;
