// The base of every interface element: the menu screens, the debug menus and
// their edit widgets, timed text and the countdown clock. A widget is an
// actor; widgets form a tree through the actor parent/child links, each one
// with children keeps one focused child, and the path of focus pointers from
// a root down to a leaf is the current selection. Controller input enters at
// the root, travels down the focus path through the handlers and comes back
// up when a child does not handle it. The layout is recomputed from the root
// every frame; drawing shows the background, the sprite and the text.
#pragma once

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/TextId.h"
#include "data/text/TextSubstitution.h"
#include "engine/input/Joystick.h"
#include "game/Histories.h"

#include <new>
#include <vector>

class CFont;
class CScreenSprite;
class CTextFileParser;
struct CProperty;

class CWidget : public CActor
{
public:
    typedef void (*AcceptCallback)(CWidget&);
    typedef AcceptCallback Action;

    // How text and sprite sit inside the rectangle, per axis.
    enum ContentLayoutType : int
    {
        CONTENT_START_STRETCHED = 0, // text at the start, sprite stretched
        CONTENT_CENTRED         = 1,
        CONTENT_START           = 2,
        CONTENT_END             = 3,
    };

    // Bits of the flag word.
    enum : unsigned int
    {
        FLAG_FOCUSABLE              = 0x1,
        FLAG_PANEL                  = 0x2,
        FLAG_RIGHT_OF_PREVIOUS      = 0x4,
        FLAG_BELOW_PREVIOUS         = 0x8,
        FLAG_X_FROM_PREVIOUS        = 0x10,
        FLAG_Y_FROM_PREVIOUS        = 0x20,
        FLAG_SCREEN_X               = 0x40,
        FLAG_SCREEN_Y               = 0x80,
        FLAG_WIDTH_FROM_PREVIOUS    = 0x100,
        FLAG_HEIGHT_FROM_PREVIOUS   = 0x200,
        FLAG_NATURAL_WIDTH_FROM_X   = 0x400,
        FLAG_OUT_OF_FLOW            = 0x800,
        FLAG_UP_DOWN                = 0x1000,
        FLAG_LEFT_RIGHT             = 0x2000,
        FLAG_UP_DOWN_WRAP           = 0x4000,
        FLAG_LEFT_RIGHT_WRAP        = 0x8000,
        FLAG_QUIT_AFTER_CANCEL      = 0x10000,
        FLAG_QUIT_AFTER_ACCEPT      = 0x20000,
        FLAG_END_ON_QUIT            = 0x40000,
        FLAG_MULTI_LINE             = 0x80000,
        FLAG_UNSCALED_NATURAL_WIDTH = 0x100000,
        FLAG_IGNORE_SCREEN_PROXY    = 0x200000,
        FLAG_PLACED_IN_64_BY_48     = 0x400000,
    };

    // Bits of "w_sp".
    enum : int
    {
        SPECIAL_FOCUSABLE       = 1,
        SPECIAL_PLACED_64_BY_48 = 2,
        SPECIAL_LANGUAGE_SPRITE = 4,
        SPECIAL_SPRITE_CLAMP    = 8,
        SPECIAL_SPRITE_REPEAT   = 16,
        SPECIAL_FLUSH_TEXT      = 32,
        SPECIAL_CLIP_TEXT       = 64,
    };

    // Controller buttons that count as each direction.
    enum : unsigned int
    {
        BUTTONS_UP    = 0x440001, // D-pad up, either stick up
        BUTTONS_DOWN  = 0x880004,
        BUTTONS_LEFT  = 0x110038, // D-pad left, L1, L2, either stick left
        BUTTONS_RIGHT = 0x2200C2,
    };

    // Key repeat for held buttons.
    struct CAutoRepeat
    {
        u32   m_Mask         = 0;
        float m_InitialDelay = 0.0f;
        float m_Factor       = 0.0f;
        float m_Minimum      = 0.0f;
        u32   m_LastHeld     = 0;
        float m_Interval     = 0.0f; // 0 stops repeating
        float m_Countdown    = 0.0f;
    };

    CWidget(unsigned int flags, const char* text);
    ~CWidget() override;
    CWidget(const CWidget&)            = delete;
    CWidget& operator=(const CWidget&) = delete;

    static CActor* Make() { return new (std::nothrow) CWidget(0, nullptr); }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void    Update(float dt) override;
    void    Render() override;
    bool    ParseProperty(CTextFileParser& parser) override;
    void    Setup() override;
    void    Begin() override;
    void    End() override;
    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override { m_Color = c; }

    // The handlers return non-zero when they handled the input.
    virtual int HandleUp();
    virtual int HandleDown();
    virtual int HandleLeft();
    virtual int HandleRight();
    virtual int HandleAccept();
    virtual int HandleSelect();
    virtual int HandleStart();
    virtual int HandleCancel();
    virtual int HandleQuit();
    virtual int HandleButtonsJustPressed(unsigned int pressed, unsigned int held);
    virtual int HandleButtonsJustReleased(unsigned int released, unsigned int held);
    virtual int HandleGotFocus();
    virtual int HandleLosingFocus();
    // Lays out this widget, then its children.
    virtual void Finalize();
    virtual void RenderSprite(int hasText);
    virtual void RenderText(const char* text, color c, float offsetX, float offsetY, color second);
    virtual void RenderBackgroundFill();

    // ---- Factories --------------------------------------------------------------
    // The caller adds the new widget to a parent with AddChild, which hands
    // it to the level.
    // A plain widget; focusable only when it has a callback; natural size.
    static CWidget* TextWidget(unsigned int flags, const char* text, AcceptCallback callback);
    // Editors of an int or a float, stepping left and right between the
    // bounds.
    static CWidget* IntegerWidget(unsigned int flags, const char* text, int* variable, const char* format, int minimum,
                                  int maximum);
    static CWidget* FloatWidget(unsigned int flags, const char* text, float* variable, const char* format, float step,
                                float minimum, float maximum);
    // On/off editors of an int or a bool (the variable-edit widgets).
    static CWidget* BooleanWidget(unsigned int flags, const char* text, int* variable, int inverted);
    static CWidget* BooleanWidget2(unsigned int flags, const char* text, bool* variable, bool inverted);

    // ---- Tree and focus ---------------------------------------------------------
    // The deepest widget on the focus path, or null without a focus.
    CWidget* FinalFocus() const;
    // Moves the focus path so that it ends at the target, a descendant (or
    // null to clear this widget's focus). Any other target changes nothing.
    void ChangeFocus(CWidget* target);
    // The next (previous) child after (before) from that is visible and
    // focusable; from null searches all children. With wrap the search starts
    // over from the first (last) child.
    CWidget* FindFocusAfter(CWidget* from, int wrap) const;
    CWidget* FindFocusBefore(CWidget* from, int wrap) const;
    // The nearest focusable, visible widget of the level in that direction,
    // within a band of tolerance times this widget's height (width for up
    // and down) across it; with wrap, the farthest one behind when none lies
    // ahead. A group from 1 to 8 takes only widgets with that group's bit or
    // no group bits. Null when none qualifies.
    CWidget* FindFocusAbove(float tolerance, int wrap, int group) const;
    CWidget* FindFocusBelow(float tolerance, int wrap, int group) const;
    CWidget* FindFocusLeft(float tolerance, int wrap, int group) const;
    CWidget* FindFocusRight(float tolerance, int wrap, int group) const;
    // A direct child with that identifier first, then each child's subtree.
    CWidget* FindChildById(unsigned int id) const;
    // The nearest earlier sibling widget that is visible and has none of the
    // excluded flags.
    CWidget* PreviousActiveSibling(unsigned int excludedFlags) const;
    CWidget* ParentWidget() const;
    // The first child widget, and the one after a child.
    CWidget*        FirstChild() const;
    static CWidget* NextSibling(const CWidget* child);

    bool Focusable() const { return (m_WidgetFlags & FLAG_FOCUSABLE) != 0; }
    void SetFocusable(bool focusable)
    {
        if (focusable)
            m_WidgetFlags |= FLAG_FOCUSABLE;
        else
            m_WidgetFlags &= ~(u32)FLAG_FOCUSABLE;
    }

    // ---- Input --------------------------------------------------------------------
    // Turns one controller's masks into handler calls.
    void UpdateInput(float dt, CJoystick joystick);
    // Mask 0 removes the repeat.
    void AutoRepeat(unsigned int mask, float initialDelay, float factor, float minimum);
    void RestartAutoRepeat();
    int  Quit() { return HandleQuit(); }

    // ---- Content ------------------------------------------------------------------
    // The text to show, or null.
    const char* FinalText() const;
    // Takes the substitution; null is ignored.
    void AddTextSubstitution(CTextSubstitution* s);
    void ClearSubstitutions();
    // Stores the name and reloads the sprite; null or "" removes it.
    void SetSprite(const char* name);
    void LoadSprite();
    void GetSpriteUVs(vector2& topLeft, vector2& bottomRight) const;
    void SetSpriteUVs(const vector2& topLeft, const vector2& bottomRight);
    void SetSpriteAnimTime(float time);

    // ---- Layout ---------------------------------------------------------------------
    void PlaceAtScreenX(float x);
    void PlaceAtScreenY(float y);
    void PlaceAtScreen(float x, float y)
    {
        PlaceAtScreenX(x);
        PlaceAtScreenY(y);
    }
    void FinalizeMiscellaneous();
    void FinalizeX();
    void FinalizeY();
    void FinalizeAxis(int axis);
    // The natural size of the text in a font (zero for font 0 or no text).
    vector2 ContentNaturalSize(int fontId) const;
    // Where a line of text starts in a box of the given width.
    static float DetermineTextPositionX(float x, ContentLayoutType layout, const char* text, int count, float scale,
                                        float width, int fontId);
    static float DetermineTextPositionX(float x, ContentLayoutType layout, const unsigned short* text, int count,
                                        float scale, float width, int fontId);
    // Draws the text queued so far for the widget's level.
    void FlushText();

    // The current screen size in pixels, which layout measures against.
    static void ScreenPixels(float& width, float& height);

    static float DebugButtonLegendX() { return 40.0f; }
    static float DebugButtonLegendY() { return 400.0f; }

    // ---- Members, in order --------------------------------------------------------
    u32                             m_Identifier      = 0;
    int                             m_Finalized       = 0;
    float                           m_Age             = 0.0f;
    u32                             m_WidgetFlags     = 0;
    int                             m_SpecialBits     = 0;
    u8                              m_GroupMask       = 0;
    ContentLayoutType               m_ContentLayoutX  = CONTENT_START_STRETCHED;
    ContentLayoutType               m_ContentLayoutY  = CONTENT_START_STRETCHED;
    AcceptCallback                  m_pAcceptCallback = nullptr;
    float                           m_SizeFraction[2] = {0.0f, 0.0f}; // width, height
    float                           m_PositionX[2]    = {0.0f, 0.0f}; // position fraction, alignment
    float                           m_PositionY[2]    = {0.0f, 0.0f};
    x_std::string                   m_Text;
    CTextId                         m_TextId;
    CHistoryItem                    m_HistoryItem;
    std::vector<CTextSubstitution*> m_Substitutions;
    CScreenSprite*                  m_pSprite             = nullptr;
    float                           m_FontScale[2]        = {1.0f, 1.0f}; // "w_fx", "w_fy"
    float                           m_DropShadowOffset[2] = {0.0f, 0.0f};
    float                           m_ScaleCopy[2]        = {1.0f, 1.0f}; // the actor's X and Y scale
    float                           m_SpriteUV[4]         = {0.0f, 0.0f, 0.0f, 0.0f};
    int                             m_FontId              = 0; // 0 inherits
    color                           m_BackgroundColor     = color(0, 0, 0, 0);
    color                           m_TextColor           = color(0, 0, 0, 0);
    color                           m_ExtraColor          = color(0, 0, 0, 0); // "w_xc", the font's second colour
    color                           m_DropShadowColor     = color(0, 0, 0, 255);
    fcolor3                         m_Color{1.0f, 1.0f, 1.0f};
    CAutoRepeat*                    m_pAutoRepeat       = nullptr;
    float                           m_FinalRect[4]      = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, width, height on screen
    float                           m_FinalAlpha        = 0.0f;
    float                           m_FinalTextScale[2] = {0.0f, 0.0f};
    int                             m_FinalFontId       = 0;
    color                           m_FinalTextColor    = color(0, 0, 0, 255);
    color                           m_FinalExtraColor   = color(0, 0, 0, 255);
    CWidget*                        m_pFocus            = nullptr;
    x_std::string                   m_SpriteName;

    static u8            m_DebugDrawOutlines;
    static color         m_DebugOutlineColor;
    static const color   White;
    static const color   NoColor;
    static const vector2 DefaultScreenSize;

    static const CProperty m_MemberProperties[];

protected:
    void Initialize();

private:
    int  HandleFocusStep(int (CWidget::*handler)(), bool moves, u32 wrapFlag, bool forward);
    bool MovesUpAndDown() const;
    bool MovesLeftAndRight() const;

    enum Direction
    {
        SEARCH_ABOVE,
        SEARCH_BELOW,
        SEARCH_LEFT,
        SEARCH_RIGHT,
    };
    CWidget* FindFocus(Direction direction, float tolerance, int wrap, int group) const;
    // How many bytes after a 16-bit text's lead byte may be read.
    size_t ReadableAfterLead(const char* text) const;
};

// Puts a folder named after the current language in front of the file
// name: "a/b.tga" becomes "a\French/b.tga".
void ConvertToLanguageSpecificResourceName(x_std::string& name);
