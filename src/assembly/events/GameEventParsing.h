// The parsing every game event shares: its own member table first, then the
// base link-event properties.
#pragma once

#include "assembly/GameEvent.h"
#include "data/TextFileParser.h"

template <class T> bool ParseGameEventProperty(T& event, CTextFileParser& parser)
{
    return parser.GetProperty(&event, T::m_MemberProperties) || event.CLinkEvent::ParseProperty(parser);
}

// One row of an event's member table.
#define GAME_EVENT_PROPERTY(cls, tag, type, member)                                                                    \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(cls, member)), nullptr                                                      \
    }
