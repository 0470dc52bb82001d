// The actor's base property reader: its member table, the properties read
// by code, and the channel initialisations of "a_ci".
#pragma once

#include "base/x_types.h"

class CActor;

namespace ActorProperties
{
struct CNumber
{
    enum Kind : s32
    {
        NOT_A_NUMBER = 0,
        INTEGER      = 1,
        DECIMAL      = 2,
    };
    int kind;
    union
    {
        s32   i;
        float f;
    };
};

// An optionally signed integer or decimal; p moves past what was read, or
// stays (before the sign) when there is no number.
CNumber ParseNumber(const char*& p);
// "[...]" followed by triples flags, channel, value; stops at the first
// triple that does not scan.
void ParsePlainTextChannelInitializations(CActor& actor, const char* text);

// The bit of the machine the data runs on, matched against the host mask of
// a channel initialisation; the console's by default.
void SetHostBit(u32 bit);
u32  HostBit();
} // namespace ActorProperties
