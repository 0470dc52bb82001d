// The console's render managers, installed and removed by the game entry.
#pragma once

class CSystem
{
public:
    // Puts the fog manager in g_pFogManager; Remove deletes it.
    static void Install();
    static void Remove();
    static void Update() {}
};
