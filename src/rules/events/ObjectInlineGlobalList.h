// Walks the global list of every live object of a class by level: the
// players of one level, or of all levels when the level is null.
#pragma once

class CLevel;

template <class T> class CObjectInlineGlobalList
{
public:
    static T* First(const CLevel* level) { return FromHere(T::Front(), level); }
    // The one after `after`, which must not be null.
    static T* Next(const T* after, const CLevel* level) { return FromHere(after->NextListed(), level); }

private:
    static T* FromHere(T* object, const CLevel* level)
    {
        while (object && level && object->m_pLevel != level)
            object = object->NextListed();
        return object;
    }
};
