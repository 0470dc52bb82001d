// Fingering and notifying: point an actor (also one of another loaded level,
// by name) at another for later links, or fill one of the level's five
// fingered-actor slots; tell the target "hey" with a sender, a third actor,
// a text and a number.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToFinger : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Kind  = 0; // "K": 0 actor fingering, 1 to 5 a level slot
    s32           m_Flags = 0; // "F": bit 0, the fingered actor fingers the source
    x_std::string m_ActorName; // "N": cross-level form
    x_std::string m_LevelName; // "L": cross-level form, a data file name or "<finger>"

    static const CProperty m_MemberProperties[];

private:
    CActor* CrossLevelActor() const;
};

class CLinkEventToNotify : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Kind  = 0;    // "K": 0 the other actor, 1 the source's fingered actor
    f32           m_Value = 0.0f; // "V"
    x_std::string m_Message;      // "M"

    static const CProperty m_MemberProperties[];
};
