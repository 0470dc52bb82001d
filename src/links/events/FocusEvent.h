// Moves the input focus between interface widgets (one focus per controller
// in multi-focus mode) and hands the controller over to the newly focused
// actor; also makes a widget focusable or not.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;
class CLevel;

class CFocusLinkEvent : public CLinkEvent
{
public:
    enum Action : s32
    {
        FOCUS_TARGET     = 0,
        CLEAR_FOCUS      = 1,
        MOVE_UP          = 2,
        MOVE_DOWN        = 3,
        MOVE_LEFT        = 4,
        MOVE_RIGHT       = 5,
        MAKE_FOCUSABLE   = 6,
        MAKE_UNFOCUSABLE = 7,
    };
    enum Flags : s32
    {
        KEEP_CONTROLLERS = 0x1,
        SEARCH_WRAP      = 0x2,
        MULTI_FOCUS      = 0x4,
    };

    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Action     = 0;    // "A"
    s32 m_Flags      = 0;    // "F"
    f32 m_Tolerance  = 0.0f; // "mt"
    s32 m_Controller = 0;    // "CN": 1 to 8, 0 none, -1 all, -2 all in use

    static const CProperty m_MemberProperties[];

private:
    // The focus entry of controller k in multi-focus mode; any number
    // without an entry of its own means the main focus.
    static int Entry(int k) { return k >= 1 && k <= 8 ? k : 0; }
};
