// The actor framework's debug print: notes from lower layers, printing
// nothing.
#pragma once

class CDebugI
{
public:
    static void Print(int channel, const char* format, ...);
};
