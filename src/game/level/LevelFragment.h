// Level fragments: named groups of a level's actors that scripts show or
// hide, update or freeze, or remove together. A fragment made for a
// "Fragment" instance block or a split-region type starts switched off; the
// fragment of a group number (its nick name is the number) starts as the
// game settings say. Fragments are numbered from 1.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CActor;

class CLevelFragment
{
public:
    CLevelFragment();
    ~CLevelFragment() {}
    CLevelFragment(const CLevelFragment&)            = delete;
    CLevelFragment& operator=(const CLevelFragment&) = delete;

    // A joining actor takes on the fragment's state: hidden while it is not
    // rendered, never updated while it is not updated.
    void Add(CActor* actor);
    void SetRendered(bool rendered);
    void SetUpdated(bool updated);
    // Ends every member still alive; the list keeps their (now null) places.
    void RemoveActors();
    void Unload() { RemoveActors(); }
    // A fragment's actors come with the level.
    void Load() {}
    void Update() {}

    x_std::string                 m_Name;     // the type that started it
    x_std::string                 m_NickName; // found by; a group's number in decimal
    u8                            m_Updated  = 1;
    u8                            m_Rendered = 1;
    std::vector<safe_ptr<CActor>> m_Actors;
    // The members that are not top actors of the level; the level deletes
    // them with its other actors.
    std::vector<CActor*> m_Owned;
};

class CLevelFragments
{
public:
    CLevelFragments();
    ~CLevelFragments() { Clear(); }
    CLevelFragments(const CLevelFragments&)            = delete;
    CLevelFragments& operator=(const CLevelFragments&) = delete;

    // Fragment n, made when it is missing (the list grows with empty places).
    CLevelFragment* Add(int n);
    // Deletes the fragments, the last first.
    void Clear();

    int             Count() const { return (int)m_Fragments.size(); }
    CLevelFragment* Fragment(int n) const { return n >= 1 && n <= Count() ? m_Fragments[(size_t)n - 1] : nullptr; }
    // 0 or null when there is none; nick names match without regard to case.
    int             FindNumberByNickName(const char* nickName) const;
    CLevelFragment* FindByNickName(const char* nickName) const { return Fragment(FindNumberByNickName(nickName)); }
    int             FindNumberByGroup(int group) const;
    CLevelFragment* FindByGroup(int group) const { return Fragment(FindNumberByGroup(group)); }
    void            Update();

    std::vector<CLevelFragment*> m_Fragments; // entries may be null
};
