// Values kept per actor instance across level loads.
#pragma once

class CActorInstanceValues
{
public:
    void Reserve(int, int) {}
};
