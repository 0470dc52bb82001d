// Message and HUD events: a timed message in each player's message buffer,
// a dialog message box, the loading screen's texts, a boss bar on the
// player's HUD and switching a HUD off and on. The engine's display message
// under its long name ("Display message") is declared with the event table.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_string.h"
#include "data/text/TextId.h"
#include "links/events/SoundEvent.h"
#include "rules/DialogMessage.h"

struct CProperty;

class CLinkEventFinalDisplayMessage : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    bool               ParseProperty(CTextFileParser& parser) override;
    // The text of the identifier from the game's text groups; "" without.
    const char* GetTextMessage() const;

    CTextId                m_TextId;               // "w_tf", "w_tn"
    f32                    m_Time  = 5.0f;         // "Time", seconds
    f32                    m_Scale = 1.0f;         // "Scal"
    s32                    m_Font  = 0;            // "Font": a font name, kept as its index
    f32                    m_X = 0.0f, m_Y = 0.0f; // "ScrX", "ScrY"
    s32                    m_Horizontal = 0;       // "Horz"
    s32                    m_Vertical   = 0;       // "Vert"
    s32                    m_SB         = 0;       // "SB", read and not used
    static const CProperty m_MemberProperties[];

private:
    void AddToPlayers(CLevel* level) const;
};

class CDialogMessageEvent : public CGameEvent
{
public:
    CDialogMessageEvent();
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    CDialogMessage::CInformation m_Information;
    CTextId                      m_TextId; // "w_tf", "w_tn"
    CLinkEventToPlaySound        m_Sound;  // its own keys in the same block
    static const CProperty       m_MemberProperties[];
};

class CLinkEventToSetLoadingScreen : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;
    // 0 the title, 1 line 1, 2 line 2; any other index line 1.
    const char* GetTextMessage(unsigned int index) const;

    x_std::string          m_Background;        // "BFNm"
    CTextId                m_Texts[3];          // title, line 1, line 2, in the group of "txtf"
    f32                    m_Positions[6] = {}; // "titx", "tity", "ln1x", "ln1y", "ln2x", "ln2y"
    static const CProperty m_MemberProperties[];
};

class CLinkEventToAddBossToHUD : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    f32                    m_MinScale = 0.0f; // "MinS"
    f32                    m_MaxScale = 1.0f; // "MaxS"
    static const CProperty m_MemberProperties[];
};

class CLinkEventToDisableHUD : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Disable  = 1; // "Disa"
    s32                    m_WhichHUD = 0; // "WhHD": 0 the player's, 1 the boxing opponent's
    static const CProperty m_MemberProperties[];
};
