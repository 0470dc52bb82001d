// An actor that shows a debug text for some seconds after it begins, then
// ends itself.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

class CTimedDebugMessage : public CActor
{
public:
    CTimedDebugMessage(const char* text, float seconds);
    void Begin() override;
    void Update(float dt) override;

    x_std::string m_Text;
    float         m_TimeLeft;
};
