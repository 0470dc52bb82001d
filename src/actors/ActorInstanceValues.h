// Values kept per actor instance across level loads.
#pragma once

class CActorInstanceValues
{
public:
    void Reserve(int, int) {}
    // The instance's value; none are kept yet.
    unsigned char FindValue(const class CActor&) const { return 0; }
};
