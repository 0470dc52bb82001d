// One dialog box: a framed box with an optional speaker portrait, text that
// types itself out page by page with inline controller-button pictures, and
// an advance prompt. The level's dialog-message manager spawns one for each
// request it shows.
#pragma once

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/TextId.h"
#include "game/Histories.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

class CCamera;
class CDialogMessageManager;
class CFont;
class CLinkEventToPlaySound;
class CScreenSprite;

class CDialogMessage : public CActor
{
public:
    // Request flags.
    enum : s32
    {
        FLAG_PUSH_OFF  = 1,  // first in the queue: the shown box leaves; on its box: no advance on the last page
        FLAG_REPLACE   = 2,  // the shown box takes it at once
        FLAG_APPEND    = 4,  // follows in the same box
        FLAG_DISMISS   = 8,  // every shown box leaves; nothing is shown
        FLAG_KEEP      = 16, // its box stays on screen after its last page while more are queued
        FLAG_KIND_MASK = FLAG_REPLACE | FLAG_APPEND,
    };

    // A box as the dialog link event describes it, in this order.
    struct CInformation
    {
        s32           m_Type   = 0; // "dm_t": the request flags
        float         m_X      = 0.0f;
        float         m_Y      = 0.0f;
        float         m_ScaleX = 1.0f; // "w_sx", the text scale
        float         m_ScaleY = 1.0f; // "w_sy", also of the line height
        float         m_Life   = 0.0f; // "dm_l": the wrap width in pixels
        s32           m_Height = 0;    // "dm_h": lines per page
        s32           m_Font   = 0;
        x_std::string m_N; // "dm_n": the name cause sent when the box leaves
        x_std::string m_P; // "dm_p": portrait picture
        x_std::string m_B; // "dm_b": box picture, empty for the default frame
        s32           m_TextId      = 0;
        color         m_FontColor   = color(255, 255, 255, 255);
        s32           m_HistoryItem = 0; // its value is added to the message number
        u8            m_RO          = 0; // added to the box's render order
        // The producer's play-sound event; the manager takes a copy.
        const CLinkEventToPlaySound* m_pPlaySound         = nullptr;
        u8                           m_SourceDisplayLayer = 0;
    };

    // A request as the manager and its boxes keep it: the record with its
    // own copy of the sound event, so the producer may go first.
    struct CRequest
    {
        CInformation                                 m_Info;
        std::shared_ptr<const CLinkEventToPlaySound> m_pSound;
    };
    static std::shared_ptr<CRequest> CopyRequest(const CInformation& info);

    enum State : int
    {
        STATE_NONE          = 0,
        STATE_SCROLLING_ON  = 1,
        STATE_ON            = 2,
        STATE_INACTIVE      = 3,
        STATE_SCROLLING_OFF = 4,
        STATE_FINISHED      = 5,
    };

    // One piece of the laid-out text: a run of characters or a picture.
    struct CSegment
    {
        u16 m_Picture = 0; // 1 to 19, 0 for text
        s16 m_X       = 0; // pixels from the text origin
        s16 m_Y       = 0;
        s16 m_Count   = 0;  // characters
        s32 m_Start   = -1; // of the first character in the text copy; -1 for a picture or the end
        s16 m_Line    = 0;  // the text line it sits on
    };

    enum
    {
        MAX_SEGMENTS      = 20,
        BUTTON_PICTURES   = 20, // texture 0 unused, 1 to 19
        MAX_REVEALED      = 1000,
        BASE_RENDER_ORDER = 113,
    };

    CDialogMessage(const CInformation& info, CCamera* camera);
    CDialogMessage(std::shared_ptr<CRequest> request, CCamera* camera);
    ~CDialogMessage() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override;
    void Begin() override;

    static void Install();
    static void Remove();
    static void LoadSharedPictures();

    void AppendMessage(const CInformation& info);
    void AppendMessage(std::shared_ptr<CRequest> request);
    void ReplaceMessage(const CInformation& info);
    void ReplaceMessage(std::shared_ptr<CRequest> request);
    void DismissMessage(int immediately);
    void SetState(State state);
    void SetPortraitBitmap(const char* name);
    void SetBackgroundBitmap(const char* name);
    void SetText(const CTextId& id);
    // Lays out a text directly (what SetText does with the message's text);
    // nothing at or past TEXT + BYTES is read.
    void LayOutText(const char* text, size_t bytes);
    void SetRenderOrderModifier(int modifier);

    // The text copy as 16-bit codes, and whether it came in 16 bits.
    const std::vector<u16>& TextCodes() const { return m_Codes; }
    int                     LastPageFirstLine() const;
    int                     SegmentCount() const;

    // ---- Members, in order ----------------------------------------------------
    float                     m_BoxX = 0.0f, m_BoxY = 0.0f; // screen fractions
    CActor*                   m_pDeity      = nullptr;
    const CFont*              m_pFont       = nullptr;
    CScreenSprite*            m_pPortrait   = nullptr;
    CScreenSprite*            m_pBackground = nullptr;
    s32                       m_Flags       = 0;
    x_std::string             m_Name;
    color                     m_TextColor = color(255, 255, 255, 255);
    CHistoryItem              m_HistoryItem;
    CTextId                   m_TextId;
    int                       m_PageComplete = 0;
    CSegment                  m_Segments[MAX_SEGMENTS];
    int                       m_FirstLine           = 0;
    int                       m_LineCount           = 0;
    int                       m_Revealed            = 0;
    float                     m_RevealTimer         = 0.0f;
    int                       m_RenderOrderModifier = 0;
    std::shared_ptr<CRequest> m_pRequest;  // the shown request and its sound event
    std::shared_ptr<CRequest> m_pAppended; // waits to follow in the same box
    float                     m_TextOffsetX = 10.0f, m_TextOffsetY = 5.0f;
    State                     m_State    = STATE_NONE;
    float                     m_Duration = 0.0f, m_Rate = 1.0f, m_Elapsed = 0.0f;
    u32                       m_Buttons   = 0;
    float                     m_BoxScaleX = 1.0f, m_BoxScaleY = 1.0f;
    float                     m_LineWidth  = 300.0f;
    float                     m_TextScaleX = 1.0f, m_TextScaleY = 1.0f;
    int                       m_LinesPerPage   = 5;
    int                       m_FontId         = 1;
    CDialogMessageManager*    m_pManager       = nullptr;
    CCamera*                  m_pCamera        = nullptr;
    float                     m_AdvanceOffsetX = 0.0f, m_AdvanceOffsetY = 0.0f;
    // The text the segments point into: a copy, wrapped for this box alone.
    std::vector<u16> m_Codes;
    bool             m_Wide = false;

    static CScreenSprite* m_bitmaps;
    static CScreenSprite* m_pAdvanceIcon;
    static bool           m_PicturesLoaded; // loaded with the first box after Install

    static constexpr float SCROLL_TIME    = 0.333f;
    static constexpr float CHARACTER_TIME = 0.008f;

private:
    void  Build(std::shared_ptr<CRequest> request);
    void  TakeRequest(std::shared_ptr<CRequest> request);
    void  EnterScrollingOff();
    void  UpdateOn(float dt);
    void  ApplySound() const;
    void  ComputeGeometry();
    void  SetFontColours() const;
    float LineHeight() const;
    float CharacterWidth(u16 code) const;
    void  ReadButtons();
};
