// Causes that test an actor handed in with them: the actor filter and the
// classes built on it, the collision cause among them.
#pragma once

#include "base/x_string.h"
#include "links/LinkCause.h"

class CCollision;

// Reads a key holding a data file name into the game's form; empty stays
// empty.
bool GetDataFileName(CTextFileParser& p, const char* key, x_std::string& to);

// "T" list bits, "S" type file name, "N" run-time name; each empty key
// passes, each set one needs the actor.
struct CLinkCauseActorFilter
{
    bool ParseProperty(CTextFileParser& p);
    bool Passes(const CActor* actor) const;

    s32           m_ListMask = 0;
    x_std::string m_TypeFileName;
    x_std::string m_Name;
};

// Actors filtered by one of the actors around the cause.
class CActorFilterLinkCause : public CLinkCause
{
public:
    enum Subject : s32
    {
        OTHER,        // the passenger, the actor entering or leaving
        DETAILS,      // the actor dropped or dropping
        LAST_SPAWNED, // the owner's last spawned actor
    };
    explicit CActorFilterLinkCause(Subject s) : m_Subject(s) {}
    bool ParseProperty(CTextFileParser& p) override;
    bool ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const override;

    Subject               m_Subject;
    CLinkCauseActorFilter m_Filter;
};

class CEmbarkationLinkCause : public CActorFilterLinkCause
{
public:
    CEmbarkationLinkCause() : CActorFilterLinkCause(OTHER) {}
    static CLinkCause* Make() { return new CEmbarkationLinkCause; }
};

class CRegionEntryOrExitLinkCause : public CActorFilterLinkCause
{
public:
    CRegionEntryOrExitLinkCause() : CActorFilterLinkCause(OTHER) {}
    static CLinkCause* Make() { return new CRegionEntryOrExitLinkCause; }
};

class CDropLinkCause : public CActorFilterLinkCause
{
public:
    explicit CDropLinkCause(bool dropping) : CActorFilterLinkCause(DETAILS), m_Dropping(dropping) {}
    static CLinkCause* MakeDropped() { return new CDropLinkCause(false); }
    static CLinkCause* MakeDropping() { return new CDropLinkCause(true); }
    bool               m_Dropping;
};

class CActorSpawnedLinkCause : public CActorFilterLinkCause
{
public:
    CActorSpawnedLinkCause() : CActorFilterLinkCause(LAST_SPAWNED) {}
    static CLinkCause* Make() { return new CActorSpawnedLinkCause; }
};

class CCollisionLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const override;
    bool               ConditionIsTrue(const CParticle* particle, const void* details) const override;
    bool               CollisionTest(const CCollision* c) const;
    static CLinkCause* Make() { return new CCollisionLinkCause; }

    CLinkCauseActorFilter m_Filter;
    s32                   m_Any = 0, m_Only = 0, m_Never = 0; // "Any", "Only", "Nevr"
};
