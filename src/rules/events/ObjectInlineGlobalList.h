// Walks the global list of every live object of a class by level: the
// players of one level, or of all levels when the level is null.
#pragma once

#include "base/CInlineGlobalLister.h"

class CLevel;

template <class T> class CObjectInlineGlobalList
{
public:
    // Named through the list's own base: a class may sit on the lists of
    // several of its classes.
    static T* First(const CLevel* level) { return FromHere(CInlineGlobalLister<T>::Front(), level); }
    // The one after `after`, which must not be null.
    static T* Next(const T* after, const CLevel* level)
    {
        return FromHere(static_cast<const CInlineGlobalLister<T>*>(after)->NextListed(), level);
    }

private:
    static T* FromHere(T* object, const CLevel* level)
    {
        while (object && level && object->m_pLevel != level)
            object = static_cast<const CInlineGlobalLister<T>*>(object)->NextListed();
        return object;
    }
};
