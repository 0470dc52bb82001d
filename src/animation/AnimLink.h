// Linkable things and the sets they link to. A token owns the set it links
// to; the set owns its tokens. A set that leads back to itself is flagged
// so that deleting it cuts the cycle first instead of deleting itself.
#pragma once

#include "base/x_types.h"

#include <vector>

class CAnimLink;

class CAnimLinkToken
{
public:
    CAnimLinkToken() = default;
    // A copy takes no link set: two owners of one set would both delete it.
    CAnimLinkToken(const CAnimLinkToken&) {}
    CAnimLinkToken& operator=(const CAnimLinkToken&) { return *this; }
    virtual ~CAnimLinkToken();

    // Forgets the link set without deleting it.
    virtual void Init() { m_pLink = nullptr; }
    // Adds a token to the link set, creating it first; the set's token count.
    virtual int AddLink(CAnimLinkToken* token);
    // Deletes the link set with its tokens.
    void CancelLink();

    CAnimLink*      GetLink() const { return m_pLink; }
    void            ForgetLink() { m_pLink = nullptr; }
    CAnimLinkToken* GetNextToken() const;
    bool            IsBeingDestroyed() const { return m_Destroying; }

protected:
    // Set by the destructors: a set reached again through a cycle while this
    // token is being deleted must not delete it a second time.
    void BeginDestroy() { m_Destroying = true; }

    CAnimLink* m_pLink      = nullptr; // owned
    bool       m_Destroying = false;
};

class CAnimLink
{
public:
    enum
    {
        FLAG_VISITING = 0x1, // on the path of a running search
        FLAG_CIRCULAR = 0x2, // a path leads back to this set
    };
    enum
    {
        MODE_CURRENT = 0,
        MODE_RANDOM  = 1,
        MODE_IN_TURN = 2,
    };

    CAnimLink()                            = default;
    CAnimLink(const CAnimLink&)            = delete;
    CAnimLink& operator=(const CAnimLink&) = delete;
    ~CAnimLink() { RemoveLinks(); }

    // Appends a token (null is ignored); the weight is not used.
    int             AddLink(CAnimLinkToken* token, unsigned int weight);
    CAnimLinkToken* GetNext();
    void            RemoveLinks();
    void            CheckForCircularLinks();
    void            ClearCircularLinks();
    bool            FindLink(const CAnimLink* target);
    void            BreakLink(const CAnimLink* target);

    int                          m_Mode  = MODE_CURRENT;
    int                          m_Index = 0;
    u32                          m_Flags = 0;
    std::vector<CAnimLinkToken*> m_Tokens; // owned
};
