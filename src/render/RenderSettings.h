// The render settings the game settings carry and apply at start-up.
#pragma once

class CRenderSettings
{
public:
    void Apply() const {}
};
