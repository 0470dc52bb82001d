// An event's actor as one of the actor classes, by the run-time type test;
// null for null or an actor of another class.
#pragma once

#include "actors/Actor.h"

template <class T> T* TargetAs(CActor* actor)
{
    return actor && CActor::dynamic_cast_type_is_in_hierarchy(&T::m_dynamic_cast_info, actor->dynamic_cast_info())
               ? static_cast<T*>(actor)
               : nullptr;
}
