// The singly linked chains of link scripting (events, conditionals, links,
// pending events, recharge records), each element with an m_pNext.
#pragma once

namespace LinkChain
{
// Appends item (and whatever follows it) after the last element of the
// chain that starts at first.
template <class T> void AddToBack(T* first, T* item)
{
    while (first->m_pNext)
        first = first->m_pNext;
    first->m_pNext = item;
}

// Appends to the chain at head; item becomes the head of an empty chain.
template <class T> void AddToBackOfList(T*& head, T* item)
{
    if (!head)
        head = item;
    else
        AddToBack(head, item);
}

// Deletes every element of the chain and empties it.
template <class T> void DeleteAll(T*& head)
{
    while (T* first = head)
    {
        head = first->m_pNext;
        delete first;
    }
}
} // namespace LinkChain
