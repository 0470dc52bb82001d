// A picture drawn on screen by a HUD. Only the interface exists so far; the
// sprites themselves come with the renderer code.
#pragma once

class CScreenSprite
{
public:
    virtual ~CScreenSprite() {}
    virtual void Update(float) {}
    virtual void Render() {}
};
