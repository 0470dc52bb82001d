// Causes that compare names: names and modes handed in, cinemas, paths,
// performance groups and the streaming video.
#pragma once

#include "base/x_string.h"
#include "links/LinkCause.h"

class CPerformanceGroup;

// A name handed in (null counts as empty) against a key: "Name" (cause 6),
// "CN" (16, a file name that must be handed in), "P" (41).
class CNamedLinkCause : public CLinkCause
{
public:
    CNamedLinkCause(const char* key, bool fileName, bool needsName)
        : m_Key(key), m_FileName(fileName), m_NeedsName(needsName)
    {
    }
    bool ParseProperty(CTextFileParser& p) override;
    bool ConditionIsTrue(const CActor*, const CActor*, const void* details) const override;

    const char*   m_Key;
    bool          m_FileName, m_NeedsName;
    x_std::string m_Name;
};

class CNameLinkCause : public CNamedLinkCause
{
public:
    CNameLinkCause() : CNamedLinkCause("Name", false, false) {}
    static CLinkCause* Make() { return new CNameLinkCause; }
};

class CCinemaLinkCause : public CNamedLinkCause
{
public:
    CCinemaLinkCause() : CNamedLinkCause("CN", true, true) {}
    static CLinkCause* Make() { return new CCinemaLinkCause; }
};

class CTestPathLinkCause : public CNamedLinkCause
{
public:
    CTestPathLinkCause() : CNamedLinkCause("P", false, false) {}
    static CLinkCause* Make() { return new CTestPathLinkCause; }
};

class CModeChangeLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const override;
    static CLinkCause* Make() { return new CModeChangeLinkCause; }

    x_std::string m_Old, m_New;

protected:
    bool Matches(const CActor& changed, const void* oldMode) const;
};

// The same on a child when its parent (the other actor) changes mode.
class CParentModeChangeLinkCause : public CModeChangeLinkCause
{
public:
    bool               ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const override;
    static CLinkCause* Make() { return new CParentModeChangeLinkCause; }
};

class CPerformanceEndedLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void*) const override;
    static CLinkCause* Make() { return new CPerformanceEndedLinkCause; }
    // Raises cause 31 on the actor with the group to check against.
    static void Trigger(CPerformanceGroup& group, CActor& actor);

    x_std::string                   m_Name;
    static const CPerformanceGroup* m_PerformanceGroupToCheck;
};

class CVideoStreamLinkCause : public CLinkCause
{
public:
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor*, const void*) const override;
    static CLinkCause* Make() { return new CVideoStreamLinkCause; }

    x_std::string m_VideoName; // "VN"
};

class CPathNodeLinkCause : public CLinkCause
{
public:
    explicit CPathNodeLinkCause(bool arrival) : m_Arrival(arrival) {}
    bool               ParseProperty(CTextFileParser& p) override;
    bool               ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const override;
    static CLinkCause* MakeArrival() { return new CPathNodeLinkCause(true); }
    static CLinkCause* MakeDeparture() { return new CPathNodeLinkCause(false); }

    bool          m_Arrival;
    s32           m_Node = 0; // "Node": 1-based, negative the last
    x_std::string m_PathName; // "PN"
};
