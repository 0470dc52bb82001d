// A list of weak actor references: entries read null once their actor is
// gone. The references are to CActor; Actor(i) gives the entry as an A.
#pragma once

#include "base/safe_ptr.h"

#include <cstddef>
#include <vector>

class CActor;

template <class A> class CActorList : public std::vector<safe_ptr<CActor>>
{
public:
    void Add(A* actor)
    {
        if (actor)
            this->emplace_back(actor);
    }
    // False for a null actor, which would match an entry whose actor is gone.
    bool Has(const A* actor) const
    {
        if (!actor)
            return false;
        for (const safe_ptr<CActor>& p : *this)
            if (p.get() == actor)
                return true;
        return false;
    }
    // Removes the first entry of the actor; false when there is none.
    bool Erase(const A* actor)
    {
        if (!actor)
            return false;
        for (auto it = this->begin(); it != this->end(); ++it)
            if (it->get() == actor)
            {
                this->erase(it);
                return true;
            }
        return false;
    }
    A* Actor(size_t i) const { return static_cast<A*>((*this)[i].get()); }
};
