// The console's render managers, installed and removed by the game entry.
#pragma once

class CSystem
{
public:
    // Makes the console material and render managers the render singletons
    // and puts the fog manager in g_pFogManager; Remove undoes both.
    static void Install();
    static void Remove();
    static void Update() {}
};
