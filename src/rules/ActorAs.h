// The engine's own dynamic cast over an actor's run-time type records.
#pragma once

#include "actors/Actor.h"

template <class T> T* ActorAs(CActor* actor)
{
    return actor && CActor::dynamic_cast_type_is_in_hierarchy(&T::m_dynamic_cast_info, actor->dynamic_cast_info())
               ? static_cast<T*>(actor)
               : nullptr;
}

template <class T> const T* ActorAs(const CActor* actor) { return ActorAs<T>(const_cast<CActor*>(actor)); }
