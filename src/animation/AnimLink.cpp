/*
 * Builds and tears down an ownership graph in which a token deletes its link set and a set deletes
 * its tokens. After an append, AddLink searches for a path back to the same set and records the
 * result as a flag. RemoveLinks acts on that flag first and has the pointers back to the set
 * forgotten, so deleting the tokens does not lead into a set that is already going away.
 */
#include "animation/AnimLink.h"

#include "base/x_random.h"

CAnimLinkToken::~CAnimLinkToken()
{
    BeginDestroy();
    CancelLink();
}

int CAnimLinkToken::AddLink(CAnimLinkToken* token)
{
    if (!m_pLink)
        m_pLink = new CAnimLink;
    return m_pLink->AddLink(token, 100);
}

void CAnimLinkToken::CancelLink()
{
    // Forgotten before the set goes: the set may own this token, and a token
    // deleted through its own set must find nothing left to delete.
    CAnimLink* link = m_pLink;
    m_pLink         = nullptr;
    delete link;
}

CAnimLinkToken* CAnimLinkToken::GetNextToken() const { return m_pLink ? m_pLink->GetNext() : nullptr; }

int CAnimLink::AddLink(CAnimLinkToken* token, unsigned int)
{
    if (token)
        m_Tokens.push_back(token);
    CheckForCircularLinks();
    return int(m_Tokens.size());
}

// Picking is also a step: the random and in-turn modes change m_Index, so two queries in a row can
// give different tokens.
CAnimLinkToken* CAnimLink::GetNext()
{
    const int count = int(m_Tokens.size());
    switch (m_Mode)
    {
    case MODE_CURRENT:
        return m_Index >= 0 && m_Index < count ? m_Tokens[size_t(m_Index)] : nullptr;
    case MODE_RANDOM:
        if (count == 0)
            return nullptr;
        // The modulo folds a product at or past the count back into range: with four tokens, 5.2
        // truncates to 5 and becomes 1.
        m_Index = int(float(x_rand()) * (1.0f / 32767.0f) * float(count)) % count;
        if (m_Index < 0)
            m_Index += count;
        return m_Tokens[size_t(m_Index)];
    case MODE_IN_TURN:
    {
        CAnimLinkToken* token = m_Index >= 0 && m_Index < count ? m_Tokens[size_t(m_Index)] : nullptr;
        m_Index               = count ? (m_Index + 1) % count : 0;
        return token;
    }
    default:
        return nullptr;
    }
}

void CAnimLink::RemoveLinks()
{
    if (m_Flags & FLAG_CIRCULAR)
        ClearCircularLinks();
    while (!m_Tokens.empty())
    {
        CAnimLinkToken* token = m_Tokens.back();
        m_Tokens.pop_back();
        if (!token->IsBeingDestroyed())
            delete token;
    }
}

void CAnimLink::CheckForCircularLinks()
{
    m_Flags &= ~u32(FLAG_CIRCULAR);
    for (CAnimLinkToken* token : m_Tokens)
    {
        CAnimLink* link = token->GetLink();
        if (link == this || (link && link->FindLink(this)))
        {
            m_Flags |= FLAG_CIRCULAR;
            return;
        }
    }
}

bool CAnimLink::FindLink(const CAnimLink* target)
{
    // A set already on the search path ends the recursion here, so a cycle that bypasses the
    // target cannot run forever.
    if (m_Flags & FLAG_VISITING)
        return this == target;
    m_Flags |= FLAG_VISITING;
    bool found = this == target;
    for (size_t i = 0; !found && i < m_Tokens.size(); ++i)
        if (CAnimLink* link = m_Tokens[i]->GetLink())
            found = link->FindLink(target);
    m_Flags &= ~u32(FLAG_VISITING);
    return found;
}

void CAnimLink::ClearCircularLinks()
{
    for (CAnimLinkToken* token : m_Tokens)
    {
        if (token->GetLink() == this)
            token->ForgetLink();
        else if (CAnimLink* link = token->GetLink())
            link->BreakLink(this);
    }
    m_Flags &= ~u32(FLAG_CIRCULAR);
}

void CAnimLink::BreakLink(const CAnimLink* target)
{
    if (m_Flags & FLAG_VISITING)
        return;
    m_Flags |= FLAG_VISITING;
    for (CAnimLinkToken* token : m_Tokens)
    {
        // Only the pointer is dropped; the target set itself is not deleted here.
        if (token->GetLink() == target)
            token->ForgetLink();
        else if (CAnimLink* link = token->GetLink())
            link->BreakLink(target);
    }
    m_Flags &= ~u32(FLAG_VISITING);
}
