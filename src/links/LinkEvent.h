// What a link does when it fires. Every event is handed the same three
// actors: the source (the actor whose links fired), the target and the other
// actor of the cause.
#pragma once

class CActor;

class CLinkEvent
{
public:
    virtual ~CLinkEvent() {}
    virtual void Apply(CActor* source, CActor* target, CActor* other) const = 0;
};
