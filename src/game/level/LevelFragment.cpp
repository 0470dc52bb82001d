/*
 * Groups actors so that a whole group can be shown, frozen or ended at once. CLevelFragment keeps
 * two switches and hands changes on to its members, while CLevelFragments owns the fragments and
 * finds them by number or nick name. A number is the vector index plus one, which leaves 0 free to
 * mean that none was found.
 */
#include "game/level/LevelFragment.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"

#include <cstdio>

CLevelFragment::CLevelFragment() { m_Actors.reserve(50); }

void CLevelFragment::Add(CActor* actor)
{
    m_Actors.emplace_back(actor);
    if (!actor)
        return;
    // Only a switched-off state is passed on; joining a fragment that is on leaves the actor's own
    // settings alone.
    if (!m_Rendered)
        actor->SetRendered(0);
    if (!m_Updated)
        actor->AddPublicSetting(CActor::PUBLIC_NEVER_UPDATES);
}

void CLevelFragment::SetRendered(bool rendered)
{
    // An unchanged state returns early, so members are not set again.
    if ((m_Rendered != 0) == rendered)
        return;
    m_Rendered = rendered;
    for (CActor* a : m_Actors)
        if (a)
            a->SetRendered(rendered);
}

void CLevelFragment::SetUpdated(bool updated)
{
    if ((m_Updated != 0) == updated)
        return;
    m_Updated = updated;
    for (CActor* a : m_Actors)
        if (a)
        {
            if (updated)
                a->RemovePublicSetting(CActor::PUBLIC_NEVER_UPDATES);
            else
                a->AddPublicSetting(CActor::PUBLIC_NEVER_UPDATES);
        }
}

void CLevelFragment::RemoveActors()
{
    // Ending may unlink others; walk by index over a list that keeps its size.
    for (size_t i = 0; i < m_Actors.size(); ++i)
        if (CActor* a = m_Actors[i])
            a->End();
}

CLevelFragments::CLevelFragments() { m_Fragments.reserve(10); }

void CLevelFragments::Clear()
{
    while (!m_Fragments.empty())
    {
        delete m_Fragments.back();
        m_Fragments.pop_back();
    }
}

CLevelFragment* CLevelFragments::Add(int n)
{
    if (n < 1)
        return nullptr;
    // The list only grows: Add(5) on two fragments leaves numbers 3 and 4 null.
    if (Count() < n)
        m_Fragments.resize((size_t)n, nullptr);
    CLevelFragment*& f = m_Fragments[(size_t)n - 1];
    if (!f)
        f = new CLevelFragment;
    return f;
}

int CLevelFragments::FindNumberByNickName(const char* nickName) const
{
    for (size_t i = 0; i < m_Fragments.size(); ++i)
        if (m_Fragments[i] && x_stricmp(m_Fragments[i]->m_NickName.c_str(), nickName ? nickName : "") == 0)
            return (int)i + 1;
    return 0;
}

int CLevelFragments::FindNumberByGroup(int group) const
{
    char nick[16];
    // The longest 32-bit value, -2147483648, needs 12 bytes with its terminator.
    std::snprintf(nick, sizeof nick, "%i", group);
    return FindNumberByNickName(nick);
}

void CLevelFragments::Update()
{
    for (CLevelFragment* f : m_Fragments)
        if (f)
            f->Update();
}
