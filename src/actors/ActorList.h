// A list of weak actor references: entries read null once their actor is
// gone.
#pragma once

#include "actors/safe_ptr.h"

#include <vector>

template <class A> class CActorList : public std::vector<safe_ptr<A>>
{
public:
    void Add(A* actor)
    {
        if (actor)
            this->emplace_back(actor);
    }
};
