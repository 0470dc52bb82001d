// The console's render managers, installed and removed by the game entry.
#pragma once

class CSystem
{
public:
    static void Install() {}
    static void Remove() {}
    static void Update() {}
};
