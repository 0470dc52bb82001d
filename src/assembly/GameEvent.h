// The game's own link events, types 105 to 175, by their codes. Each class
// parses the base properties; the properties and effects of each come with
// the code that acts on what it names. A game code shadows an engine tag of
// the same text: the game object asks this table before the engine's.
#pragma once

#include "links/LinkEvent.h"
#include "links/events/MessageEvent.h"

class CGameEvent : public CLinkEvent
{
public:
    enum
    {
        DISPLAY_MESSAGE_TYPE = 28, // the engine's display-message event
    };
    struct CRow
    {
        const char* code;
        u32         type;
        CLinkEvent* (*make)();
    };
    static const CRow CorvaneEvents[];
    static const int  CorvaneEventCount;

    // A new event for a game tag (case ignored), its type set; else null.
    static CLinkEvent* CreateLinkEvent(const char* tag);
    // The row of a tag by bisection, or null.
    static const CRow* FindRow(const char* tag);
};

// "Display message": the engine's display-message event under a long name,
// its text marked as a debug text (once, however often it is applied).
class CBromLinkEventToDisplayMessage : public CLinkEventToDisplayMessage
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    void               AddToString(const char* text) { m_Text += text; }

private:
    void MarkAsDebug() const;

    mutable bool m_Marked = false;
};
