// The console's render managers, installed and removed by the game entry.
#pragma once

class CSystem
{
public:
    // Makes the console material and render managers the render singletons.
    static void Install();
    static void Remove();
    static void Update() {}
};
