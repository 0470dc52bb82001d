/*
 * Lays out, draws and steers a tree of on-screen widgets. On each update a root widget reads its
 * joystick, passes presses down the m_pFocus chain and then calls Finalize, which works out
 * rectangles, scales, colours and fonts from parent to child. Focus searches and drawing read
 * those final values, so FindFocus and Render call Finalize themselves if it has not run yet.
 * FinalText picks the text for both measuring and drawing, which keeps natural sizes and printed
 * lines in agreement.
 */
#include "actors/engine/Widget.h"

#include "actors/behaviours/ActorJoystick.h"
#include "data/TextFileParser.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/Histories.h"
#include "game/Languages.h"
#include "game/level/Level.h"
#include "render/ScreenSprite.h"

#include <cstddef>
#include <cstring>
#include <optional>

u8            CWidget::m_DebugDrawOutlines = 0;
color         CWidget::m_DebugOutlineColor = color(255, 255, 0, 255);
const color   CWidget::White               = color(255, 255, 255, 255);
const color   CWidget::NoColor             = color(0, 0, 0, 255);
// Sprite pixel sizes are meant for this screen size; RenderSprite scales them from it to the real
// one.
const vector2 CWidget::DefaultScreenSize   = vector2(640.0f, 480.0f);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row writes one value, so the later elements of an array are reached by adding multiples of
// sizeof(float) to its offset. ParseProperty does further work for "w_t" and "w_sp" by name, so a
// change of those names must be made there too.
const CProperty        CWidget::m_MemberProperties[] = {
           {"w_t", CProperty::TYPE_STRING, int(offsetof(CWidget, m_Text)), nullptr},
           {"w_bm", CProperty::TYPE_STRING, int(offsetof(CWidget, m_SpriteName)), nullptr},
           {"w_xl", CProperty::TYPE_INT, int(offsetof(CWidget, m_ContentLayoutX)), nullptr},
           {"w_yl", CProperty::TYPE_INT, int(offsetof(CWidget, m_ContentLayoutY)), nullptr},
           {"w_fx", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_FontScale)), nullptr},
           {"w_fy", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_FontScale) + sizeof(float)), nullptr},
           {"w_sp", CProperty::TYPE_INT, int(offsetof(CWidget, m_SpecialBits)), nullptr},
           {"w_wc", CProperty::TYPE_U8, int(offsetof(CWidget, m_GroupMask)), nullptr},
           {"w_dx", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_DropShadowOffset)), nullptr},
           {"w_dy", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_DropShadowOffset) + sizeof(float)), nullptr},
           {"w_u1", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_SpriteUV)), nullptr},
           {"w_v1", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_SpriteUV) + sizeof(float)), nullptr},
           {"w_u2", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_SpriteUV) + 2 * sizeof(float)), nullptr},
           {"w_v2", CProperty::TYPE_FLOAT, int(offsetof(CWidget, m_SpriteUV) + 3 * sizeof(float)), nullptr},
           {nullptr, CProperty::TYPE_NONE, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Walks the engine's own type chain. Null gives false, which lets WidgetAs turn a null actor into
// a null widget.
bool WidgetIsWidget(const CActor* a)
{
    return a && CActor::dynamic_cast_type_is_in_hierarchy(&CWidget::m_dynamic_cast_info, a->dynamic_cast_info());
}

CWidget* WidgetAs(CActor* a) { return WidgetIsWidget(a) ? static_cast<CWidget*>(a) : nullptr; }

} // namespace

// Layout and sprite scaling both take the screen size from here; if they used different sources,
// sprites would no longer fit the rectangles.
void CWidget::ScreenPixels(float& w, float& h)
{
    int sw = 640, sh = 448;
    if (g_Game)
    {
        sw = g_Game->ScreenWidth();
        sh = g_Game->ScreenHeight();
    }
    else
        ENG_GetResolution(sw, sh);
    w = (float)sw;
    h = (float)sh;
}

namespace
{

// Null without a game or its fonts, so callers test the result before they use it.
const CFont* WidgetFont(int id) { return g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->Font(id) : nullptr; }

// ContentNaturalSize and RenderText share this height. With different ones, centred and
// bottom-aligned text would drift by the difference on each line.
float WidgetLineHeight(const CFont& font)
{
    float w = 0.0f, h = 0.0f;
    font.GetSize("", w, h);
    return h;
}

// A colour component as a byte, the way the widget colour scales others.
int WidgetColorByte(float component) { return (int)(255.99f * component); }

color WidgetTinted(color c, const fcolor3& tint)
{
    // The tint is made a byte first: a channel of 200 with a tint of 0.5 gives 200 * 127 / 255 =
    // 99, and a tint of 1.0 gives 255 and leaves the channel unchanged. Alpha passes through
    // untouched.
    c.r = (u8)(c.r * WidgetColorByte(tint.r) / 255);
    c.g = (u8)(c.g * WidgetColorByte(tint.g) / 255);
    c.b = (u8)(c.b * WidgetColorByte(tint.b) / 255);
    return c;
}

// Red, green and blue all zero mean "not set", whatever the alpha: the layout then takes the
// parent's colour, or white at the root, and RenderText leaves out the second colour.
bool WidgetRgbZero(color c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// 16-bit text after its 0xFF byte, copied to aligned units. No more than
// READABLE bytes after the lead byte are read: an odd or unterminated text
// must not run past its end.
class CWidgetWideText
{
public:
    CWidgetWideText(const char* text, size_t readable)
    {
        // The units behind the lead byte may start at an odd address, so they are examined and
        // copied as bytes instead of being read as u16.
        const u8* p = (const u8*)text + 1;
        size_t    n = 0;
        // A unit counts only if both of its bytes are readable: with 5 readable bytes n stops at 2
        // at the latest, and the fifth byte is left out.
        while (2 * n + 1 < readable && (p[2 * n] || p[2 * n + 1]))
            ++n;
        // One unit more than the text holds, so there is room for a terminator even when the
        // source had none. Length() leaves it out again.
        m_Units.resize(n + 1);
        std::memcpy(m_Units.data(), p, 2 * n);
        m_Units[n] = 0;
    }
    const u16* Units() const { return m_Units.data(); }
    int        Length() const { return (int)m_Units.size() - 1; }

private:
    std::vector<u16> m_Units;
};
} // namespace

// ---- Construction -----------------------------------------------------------------

CWidget::CWidget(unsigned int flags, const char* text)
{
    Initialize();
    m_WidgetFlags = flags;
    m_Text        = text ? text : "";
    if (flags & FLAG_PANEL)
    {
        // Element 0 of a position is a share of the reference and element 1 a share of the
        // widget's own extent. The panel starts at 0.08 and is 0.84 wide, which leaves the same
        // 0.08 on the right.
        m_SizeFraction[0] = 0.84f;
        m_SizeFraction[1] = 0.8f;
        m_PositionX[0]    = 0.08f;
        m_PositionX[1]    = 0.0f;
        m_PositionY[0]    = 0.1f;
        m_PositionY[1]    = 0.0f;
    }
    // Tested after the panel flag, so with both flags this width and x position win while the
    // panel's height and y position stay.
    if (flags & FLAG_BELOW_PREVIOUS)
    {
        m_SizeFraction[0] = 0.9f;
        m_PositionX[0]    = 0.05f;
        m_PositionX[1]    = 0.0f;
    }
}

void CWidget::Initialize()
{
    m_TimeSource = 2; // as the HUD base gives it
    SuppressParticles(false);
}

// The parent must drop its focus pointer here as well as in End, or a widget deleted without End
// would leave it dangling. The substitutions belong to the widget and go with it.
CWidget::~CWidget()
{
    m_pFocus = nullptr;
    if (CWidget* parent = ParentWidget())
        if (parent->m_pFocus == this)
            parent->m_pFocus = nullptr;
    delete m_pAutoRepeat;
    m_pAutoRepeat = nullptr;
    ClearSubstitutions();
    delete m_pSprite;
    m_pSprite = nullptr;
}

CWidget* CWidget::TextWidget(unsigned int flags, const char* text, AcceptCallback callback)
{
    // A callback makes the widget focusable, so that focus can reach it and an accept press can
    // arrive at it.
    CWidget* w = new (std::nothrow) CWidget(callback ? flags | FLAG_FOCUSABLE : flags, text);
    if (!w)
        return nullptr;
    w->m_pAcceptCallback = callback;
    // A size fraction of zero tells FinalizeAxis to measure the text and children instead of
    // taking a share of the parent.
    w->m_SizeFraction[0] = w->m_SizeFraction[1] = 0.0f;
    return w;
}

// ---- Life cycle ---------------------------------------------------------------------

void CWidget::Setup()
{
    CActor::Setup();
    SetRenderOrder(114);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES | PUBLIC_NO_DISTANCE_FADE);
    // Set for each widget that passes through here, whatever flags its constructor got. A widget
    // meant to show a single line has to clear the flag after Setup.
    m_WidgetFlags |= FLAG_MULTI_LINE;
    // Parsing "w_bm" only stores the name; the sprite itself is made here.
    LoadSprite();
}

void CWidget::Begin()
{
    const CActor* proxy = m_pLevel ? m_pLevel->m_ScreenProxy.get() : nullptr;
    if (m_WidgetFlags & FLAG_PLACED_IN_64_BY_48)
    {
        // The placed scale becomes a share of the 64 by 48 space: a scale of 32 by 12 gives
        // fractions 0.5 and 0.25. The scale must then go back to 1, because Update copies it to
        // m_ScaleCopy and FinalizeAxis multiplies by it, which would count the size twice.
        m_SizeFraction[0] = m_Scale.x / 64.0f;
        m_SizeFraction[1] = m_Scale.y / 48.0f;
        SetScale(1.0f, 1.0f, 1.0f);
    }
    else if (proxy && !(m_WidgetFlags & FLAG_IGNORE_SCREEN_PROXY))
    {
        // A proxy without a size would divide by zero: the sizes stay.
        if (proxy->m_Scale.x != 0.0f)
            m_SizeFraction[0] = m_Scale.x / proxy->m_Scale.x;
        if (proxy->m_Scale.y != 0.0f)
            m_SizeFraction[1] = m_Scale.y / proxy->m_Scale.y;
        SetScale(1.0f, 1.0f, 1.0f);
    }
    CActor::Begin();
}

void CWidget::End()
{
    // The pointer is cleared directly, without a call to HandleLosingFocus on the ending widget.
    if (CWidget* parent = ParentWidget())
        if (parent->m_pFocus == this)
            parent->m_pFocus = nullptr;
    CActor::End();
}

void CWidget::Update(float dt)
{
    // While hidden, the widget's age, sprite, input and layout all stand still.
    if (IsHidden())
        return;
    // The layout works from this copy, so a change of m_Scale shows after the next Update of a
    // visible widget.
    m_ScaleCopy[0] = m_Scale.x;
    m_ScaleCopy[1] = m_Scale.y;
    m_Age += dt;
    if (m_pSprite)
        m_pSprite->Update(dt);
    // Input and layout start at the root alone; the widgets below are reached through the focus
    // chain and through the recursion in Finalize.
    const bool root = m_pParent == nullptr;
    if (root)
    {
        const CActorJoystick* joystick = CActorJoystick::FindJoystick(*this);
        if (joystick && joystick->m_Active)
        {
            if (joystick->m_Usage == CActorJoystick::USAGE_ONE)
                UpdateInput(dt, CJoystick(joystick->m_Joystick));
            else
            {
                // Bit n stands for joystick n. Without controllers to ask, the mask is 0 and no
                // joystick is read.
                const u32 used = joystick->m_Usage == CActorJoystick::USAGE_ALL ? 0xFFu
                                 : g_Game && g_Game->m_pControllers             ? g_Game->m_pControllers->m_usedMask
                                                                                : 0u;
                // A handler may end this widget, so HasEnded is tested before each further
                // joystick.
                for (int n = 0; n < CPlatformJoystick::NUM_JOYSTICKS && !HasEnded(); ++n)
                    if (used & (1u << n))
                        UpdateInput(dt, CJoystick(CPlatformJoystick::Number(n)));
            }
        }
    }
    CActor::Update(dt);
    // Runs after CActor::Update so that the layout sees this update's changes, and is left out if
    // input or the update has ended the widget.
    if (root && !HasEnded())
        Finalize();
}

// ---- Tree and focus ------------------------------------------------------------------

CWidget* CWidget::ParentWidget() const { return WidgetAs(m_pParent); }

CWidget* CWidget::FirstChild() const
{
    // Children may be actors of other types, which are passed over. The loop stops at a widget or
    // at null, so the plain cast is enough.
    CActor* c = m_Children.first();
    while (c && !WidgetIsWidget(c))
        c = CInlineList<CActor, CActorSiblingLinks>::next(c);
    return static_cast<CWidget*>(c);
}

CWidget* CWidget::NextSibling(const CWidget* child)
{
    CActor* c = CInlineList<CActor, CActorSiblingLinks>::next(child);
    while (c && !WidgetIsWidget(c))
        c = CInlineList<CActor, CActorSiblingLinks>::next(c);
    return static_cast<CWidget*>(c);
}

namespace
{
CWidget* WidgetBefore(const CActor* child)
{
    CActor* c = CInlineList<CActor, CActorSiblingLinks>::previous(child);
    while (c && !WidgetIsWidget(c))
        c = CInlineList<CActor, CActorSiblingLinks>::previous(c);
    return static_cast<CWidget*>(c);
}

CWidget* WidgetLast(const CInlineList<CActor, CActorSiblingLinks>& children)
{
    CActor* c = children.last();
    if (c && !WidgetIsWidget(c))
        return WidgetBefore(c);
    return static_cast<CWidget*>(c);
}

bool WidgetTakesFocus(const CWidget* w) { return !w->IsHidden() && (w->m_WidgetFlags & CWidget::FLAG_FOCUSABLE); }
} // namespace

CWidget* CWidget::FinalFocus() const
{
    // Follows the chain to its innermost widget. Without a focused child the result is null, not
    // this widget.
    CWidget* w = m_pFocus;
    while (w && w->m_pFocus)
        w = w->m_pFocus;
    return w;
}

void CWidget::ChangeFocus(CWidget* target)
{
    // Each widget stores only its direct child on the way to the target. With root, panel and
    // button nested, root.ChangeFocus(button) stores panel in the root, and the recursion then
    // stores button in the panel.
    CWidget* focus = m_pFocus;
    if (focus == target)
        return;
    if (!target)
    {
        // Cleared before the call, so the handler already finds the parent without a focus.
        m_pFocus = nullptr;
        if (focus)
            focus->HandleLosingFocus();
        return;
    }
    // Climbs from the target to the child directly below this widget. The climb ends in null for a
    // target elsewhere, for this widget itself, and where a parent that is not a widget lies in
    // between.
    CWidget* direct = target;
    while (direct && direct->m_pParent != this)
        direct = direct->ParentWidget();
    if (!direct)
        return; // not below this widget
    // The old branch is told only when the branch changes; moving deeper within the same one is no
    // loss for it.
    if (focus && focus != direct)
        focus->HandleLosingFocus();
    m_pFocus = direct;
    // HandleGotFocus may choose the first focusable child of its own accord, so it has to run
    // before the step down to the real target, which then replaces that choice.
    direct->HandleGotFocus();
    if (direct != target)
        direct->ChangeFocus(target);
}

CWidget* CWidget::FindFocusAfter(CWidget* from, int wrap) const
{
    // A null FROM starts at the first child. When wrapping, the second loop can come round to FROM
    // itself, so a lone focusable child is its own successor.
    for (CWidget* c = from ? NextSibling(from) : FirstChild(); c; c = NextSibling(c))
        if (WidgetTakesFocus(c))
            return c;
    if (wrap && from)
        for (CWidget* c = FirstChild(); c; c = NextSibling(c))
            if (WidgetTakesFocus(c))
                return c;
    return nullptr;
}

CWidget* CWidget::FindFocusBefore(CWidget* from, int wrap) const
{
    // The mirror of FindFocusAfter: a null FROM starts at the last child, and wrapping goes on
    // from there.
    for (CWidget* c = from ? WidgetBefore(from) : WidgetLast(m_Children); c; c = WidgetBefore(c))
        if (WidgetTakesFocus(c))
            return c;
    if (wrap && from)
        for (CWidget* c = WidgetLast(m_Children); c; c = WidgetBefore(c))
            if (WidgetTakesFocus(c))
                return c;
    return nullptr;
}

CWidget* CWidget::FindChildById(unsigned int id) const
{
    // All direct children are tested before their descendants, so a near match beats a deeper one
    // with the same identifier. Among deeper matches the earlier branch wins, however far down its
    // match lies.
    for (CWidget* c = FirstChild(); c; c = NextSibling(c))
        if (c->m_Identifier == id)
            return c;
    for (CWidget* c = FirstChild(); c; c = NextSibling(c))
        if (CWidget* found = c->FindChildById(id))
            return found;
    return nullptr;
}

CWidget* CWidget::PreviousActiveSibling(unsigned int excludedFlags) const
{
    if (!m_pParent)
        return nullptr;
    // FinalizeAxis reads the rectangle of the sibling found here. That works because Finalize goes
    // through the children from first to last, so the earlier one is already placed.
    for (CWidget* c = WidgetBefore(this); c; c = WidgetBefore(c))
        if (!c->IsHidden() && !(c->m_WidgetFlags & excludedFlags))
            return c;
    return nullptr;
}

CWidget* CWidget::FindFocusAbove(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_ABOVE, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusBelow(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_BELOW, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusLeft(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_LEFT, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusRight(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_RIGHT, tolerance, wrap, group);
}

// Widgets are weighed by their coordinate along the direction of travel
// only; a widget level with this one counts as lying ahead. Keys are
// signed so that the nearest ahead and the farthest behind both come
// smallest, and only a strictly smaller key replaces, so the first visited
// wins a tie.
CWidget* CWidget::FindFocus(Direction direction, float tolerance, int wrap, int group) const
{
    // The search runs over the actors of the level and is not limited to siblings or children.
    if (!m_pLevel)
        return nullptr;
    if (!m_Finalized)
        const_cast<CWidget*>(this)->Finalize();
    // A final rectangle holds x, y, width and height, so index 0 or 1 picks the coordinate and
    // adding 2 gives the extent on the same axis.
    const int   along   = direction == SEARCH_LEFT || direction == SEARCH_RIGHT ? 0 : 1;
    const int   across  = 1 - along;
    const float sign    = direction == SEARCH_RIGHT || direction == SEARCH_BELOW ? 1.0f : -1.0f;
    // The tolerance is a share of this widget's own extent across the direction: 0.5 with a width
    // of 200 admits widgets up to 100 to the side.
    const float band    = tolerance * m_FinalRect[2 + across];
    // Groups 1 to 8 map to bits 0 to 7. Group 0 switches the filter off, and a widget whose mask
    // is 0 belongs to every group; any other group number matches only such widgets.
    const u32   bit     = group >= 1 && group <= 8 ? 1u << (group - 1) : 0u;
    // Searching upwards from y 100 gives -100 here. Widgets at y 60 and y 20 have keys -60 and
    // -20, both ahead, and -60 is smaller, so the nearer wins. One at y 300 has key -300 and lies
    // behind; the lowest on the screen has the smallest key and is where wrapping lands.
    const float here    = sign * m_FinalRect[along];
    CWidget*    best    = nullptr;
    CWidget*    behind  = nullptr;
    float       bestKey = 1e30f, behindKey = 1e30f;
    m_pLevel->ForEachActor(
        [&](CActor* actor)
        {
            if (actor == this || !WidgetIsWidget(actor))
                return;
            CWidget* w = static_cast<CWidget*>(actor);
            if (w->IsHidden() || !w->Focusable())
                return;
            if (group != 0 && w->m_GroupMask != 0 && !(w->m_GroupMask & bit))
                return;
            // Actors come in the level's order, so this one may not have been laid out yet, and
            // its rectangle is needed next.
            if (!w->m_Finalized)
                w->Finalize();
            const float start = w->m_FinalRect[across], end = start + w->m_FinalRect[2 + across];
            const float low = m_FinalRect[across], high = low + m_FinalRect[2 + across];
            // The free space between the two spans: a span starting at 150 against one ending at
            // 100 has a gap of 50, and overlapping spans have 0.
            const float gap = start > high ? start - high : end < low ? low - end : 0.0f;
            if (gap > band)
                return;
            const float key = sign * w->m_FinalRect[along];
            if (key >= here)
            {
                if (key < bestKey)
                {
                    best    = w;
                    bestKey = key;
                }
            }
            else if (wrap && key < behindKey)
            {
                behind    = w;
                behindKey = key;
            }
        });
    // A widget behind counts only if nothing lies ahead, and is still null when wrapping is off.
    return best ? best : behind;
}

// ---- Handlers -------------------------------------------------------------------------

// A direction goes to the focused child first; a widget that moves its focus
// that way then steps to the next or previous child.
int CWidget::HandleFocusStep(int (CWidget::*handler)(), bool moves, u32 wrapFlag, bool forward)
{
    CWidget* focus = m_pFocus;
    // A widget that does not move focus this way is just a link in the chain: the focused child's
    // answer goes back unchanged.
    if (!moves)
        return focus ? (focus->*handler)() : 0;
    // A non-zero answer means the child used the press. An inner list therefore moves first, and
    // this one steps only when the inner one has nowhere left to go.
    if (focus)
        if (const int r = (focus->*handler)())
            return r;
    // Until the first layout no step is made and the press counts as unused.
    if (m_Finalized)
    {
        const bool wrap = (m_WidgetFlags & wrapFlag) != 0;
        if (CWidget* next = forward ? FindFocusAfter(focus, wrap) : FindFocusBefore(focus, wrap))
        {
            // ChangeFocus does nothing if wrapping came back to the same child, yet the press
            // still counts as used.
            ChangeFocus(next);
            return 1;
        }
    }
    return 0;
}

bool CWidget::MovesUpAndDown() const
{
    // Unlike MovesLeftAndRight this also needs FLAG_FOCUSABLE. Without it the widget still hands
    // up and down to its focused child but does not step itself.
    return (m_WidgetFlags & FLAG_FOCUSABLE) && (m_WidgetFlags & (FLAG_UP_DOWN | FLAG_UP_DOWN_WRAP));
}

bool CWidget::MovesLeftAndRight() const { return (m_WidgetFlags & (FLAG_LEFT_RIGHT | FLAG_LEFT_RIGHT_WRAP)) != 0; }

int CWidget::HandleUp() { return HandleFocusStep(&CWidget::HandleUp, MovesUpAndDown(), FLAG_UP_DOWN_WRAP, false); }

int CWidget::HandleDown() { return HandleFocusStep(&CWidget::HandleDown, MovesUpAndDown(), FLAG_UP_DOWN_WRAP, true); }

int CWidget::HandleLeft()
{
    return HandleFocusStep(&CWidget::HandleLeft, MovesLeftAndRight(), FLAG_LEFT_RIGHT_WRAP, false);
}

int CWidget::HandleRight()
{
    return HandleFocusStep(&CWidget::HandleRight, MovesLeftAndRight(), FLAG_LEFT_RIGHT_WRAP, true);
}

int CWidget::HandleAccept()
{
    int result = 0;
    // A callback takes the place of the focused child's handler and leaves the result at 0. The
    // flags are read after it returns, so a callback must not delete the widget it is given.
    if (m_pAcceptCallback)
        m_pAcceptCallback(*this);
    else if (m_pFocus)
        result = m_pFocus->HandleAccept();
    if (m_WidgetFlags & FLAG_QUIT_AFTER_ACCEPT)
        Quit();
    return result;
}

int CWidget::HandleSelect() { return m_pFocus ? m_pFocus->HandleSelect() : 0; }

int CWidget::HandleStart() { return m_pFocus ? m_pFocus->HandleStart() : 0; }

int CWidget::HandleCancel()
{
    // The focused child hears of the cancel before this widget quits, and its answer is the one
    // returned.
    const int result = m_pFocus ? m_pFocus->HandleCancel() : 0;
    if (m_WidgetFlags & FLAG_QUIT_AFTER_CANCEL)
        Quit();
    return result;
}

int CWidget::HandleQuit()
{
    // The call climbs to the topmost widget first, so outer widgets end before inner ones. Each
    // ends only if it carries FLAG_END_ON_QUIT itself.
    if (CWidget* parent = ParentWidget())
        parent->HandleQuit();
    if (m_WidgetFlags & FLAG_END_ON_QUIT)
        End();
    return 1;
}

int CWidget::HandleButtonsJustPressed(unsigned int pressed, unsigned int)
{
    // Select, cross, start and triangle exclude each other in this order, and the first one found
    // also keeps the directions from being handled in the same call.
    if (pressed & CPlatformJoystick::BUTTON_SELECT)
        return HandleSelect();
    if (pressed & CPlatformJoystick::BUTTON_CROSS)
        return HandleAccept();
    if (pressed & CPlatformJoystick::BUTTON_START)
        return HandleStart();
    if (pressed & CPlatformJoystick::BUTTON_TRIANGLE)
        return HandleCancel();
    // Directions do not exclude each other: up and left together run both handlers, and the answer
    // of the last one run is returned.
    int result = 0;
    if (pressed & BUTTONS_UP)
        result = HandleUp();
    if (pressed & BUTTONS_DOWN)
        result = HandleDown();
    if (pressed & BUTTONS_LEFT)
        result = HandleLeft();
    if (pressed & BUTTONS_RIGHT)
        result = HandleRight();
    return result;
}

int CWidget::HandleButtonsJustReleased(unsigned int, unsigned int) { return 0; }

int CWidget::HandleGotFocus()
{
    // Focus sinks to the first focusable child, whose own HandleGotFocus does the same, until a
    // widget has none below it. A different child focused on an earlier visit is replaced.
    CWidget* first = FindFocusAfter(nullptr, 0);
    if (!first)
        return 0;
    ChangeFocus(first);
    return 1;
}

int CWidget::HandleLosingFocus() { return 0; }

// ---- Input -----------------------------------------------------------------------------

void CWidget::UpdateInput(float dt, CJoystick joystick)
{
    // The mask keeps the index within 0 to 7.
    const CInputManager::CDeviceState& d        = CInputManager::m_joystick[joystick.Number() & 7];
    const u32                          held     = d.m_buttonsDown;
    u32                                pressed  = d.m_buttonsJustDown;
    const u32                          released = d.m_buttonsJustUp;
    if (CAutoRepeat* r = m_pAutoRepeat)
    {
        // Repeating needs an unchanged set of held buttons. With nothing held the countdown runs
        // as well, but it adds no button, and the next press starts it afresh.
        if (held == r->m_LastHeld)
        {
            if (r->m_Interval > 0.0f)
            {
                r->m_Countdown -= dt;
                if (r->m_Countdown <= 0.0f)
                {
                    // The pauses shrink by the factor down to the minimum: a delay of 0.5, factor
                    // 0.5 and minimum 0.1 give pauses of 0.5, 0.25, 0.125 and then 0.1 each time.
                    const float next = r->m_Factor * r->m_Interval;
                    r->m_Interval    = next > r->m_Minimum ? next : r->m_Minimum;
                    r->m_Countdown   = r->m_Interval;
                    // A repeat is passed off as a fresh press, so the handlers need no case of
                    // their own for it. Buttons outside the mask do not repeat.
                    pressed |= r->m_Mask & held;
                }
            }
            else
                r->m_Interval = 0.0f;
        }
        else
        {
            // The restart clears m_LastHeld, so the new state has to be stored after it; the other
            // way round each update would look like a change and no repeat would come.
            RestartAutoRepeat();
            r->m_LastHeld = held;
        }
    }
    if (pressed)
        HandleButtonsJustPressed(pressed, held);
    if (released)
        HandleButtonsJustReleased(released, held);
}

void CWidget::AutoRepeat(unsigned int mask, float initialDelay, float factor, float minimum)
{
    // A mask of 0 switches repeating off and frees its state.
    if (!mask)
    {
        delete m_pAutoRepeat;
        m_pAutoRepeat = nullptr;
        return;
    }
    if (!m_pAutoRepeat)
        m_pAutoRepeat = new (std::nothrow) CAutoRepeat;
    // Without memory the widget simply does not repeat; UpdateInput tests the pointer.
    if (!m_pAutoRepeat)
        return;
    m_pAutoRepeat->m_Mask         = mask;
    m_pAutoRepeat->m_InitialDelay = initialDelay;
    m_pAutoRepeat->m_Factor       = factor;
    m_pAutoRepeat->m_Minimum      = minimum;
    RestartAutoRepeat();
}

void CWidget::RestartAutoRepeat()
{
    if (CAutoRepeat* r = m_pAutoRepeat)
    {
        // Zero makes a button that is still held look newly pressed to the next UpdateInput, so
        // the full initial delay applies again.
        r->m_LastHeld  = 0;
        r->m_Interval  = r->m_InitialDelay;
        r->m_Countdown = r->m_Interval;
    }
}

// ---- Properties and content --------------------------------------------------------

bool CWidget::ParseProperty(CTextFileParser& parser)
{
    // The widget's own table comes first, then the base class, then the properties that need more
    // than storing a value. The row is looked up separately because two of them need a second
    // step.
    if (const CProperty* row = parser.FindProperty(m_MemberProperties))
    {
        parser.GetProperty(this, *row);
        if (parser == "w_t")
            CTextId::TranslateEscapeSequences(m_Text);
        else if (parser == "w_sp")
        {
            // Both flags are set or cleared to match the bits, so "w_sp" overrides what the
            // constructor was given. The other special bits are tested where they are used.
            m_WidgetFlags = (m_SpecialBits & SPECIAL_FOCUSABLE) ? m_WidgetFlags | FLAG_FOCUSABLE
                                                                : m_WidgetFlags & ~(u32)FLAG_FOCUSABLE;
            m_WidgetFlags = (m_SpecialBits & SPECIAL_PLACED_64_BY_48) ? m_WidgetFlags | FLAG_PLACED_IN_64_BY_48
                                                                      : m_WidgetFlags & ~(u32)FLAG_PLACED_IN_64_BY_48;
        }
        return true;
    }
    if (CActor::ParseProperty(parser))
        return true;
    if (m_TextId.ParseProperty(parser, "w_tf", "w_tn"))
        return true;
    if (CTextSubstitution::IsProperty(parser))
    {
        // A starting property opens a new substitution, and those after it go to the newest one.
        // One that comes before any start is dropped but still counts as handled.
        if (CTextSubstitution::IsStartedBy(parser))
        {
            if (CTextSubstitution* s = new (std::nothrow) CTextSubstitution)
            {
                m_Substitutions.push_back(s);
                s->ParseProperty(parser);
            }
        }
        else if (!m_Substitutions.empty())
            m_Substitutions.back()->ParseProperty(parser);
        return true;
    }
    if (parser == "w_fn")
    {
        x_std::string name;
        parser.Get(&name);
        // Without fonts to search the id becomes 1, not 0, since 0 would mean taking the parent's
        // font.
        m_FontId = g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->FindFontId(name.c_str(), 1) : 1;
        return true;
    }
    color* target = parser == "w_fc"   ? &m_TextColor
                    : parser == "w_xc" ? &m_ExtraColor
                    : parser == "w_dc" ? &m_DropShadowColor
                    : parser == "w_bc" ? &m_BackgroundColor
                                       : nullptr;
    if (target)
    {
        // Red is in the lowest byte, then green, then blue, so 255 is pure red and 65280 pure
        // green.
        int value = 0;
        parser.Get(&value);
        // The background keeps its alpha, which "w_ba" sets, so the two properties may come in
        // either order. The other colours become opaque.
        const u8 alpha = target == &m_BackgroundColor ? target->a : (u8)255;
        *target        = color((u8)(value & 0xFF), (u8)((value >> 8) & 0xFF), (u8)((value >> 16) & 0xFF), alpha);
        return true;
    }
    if (parser == "w_ba")
    {
        float value = 0.0f;
        parser.Get(&value);
        // Held to 0..1 first: 1.5 would otherwise wrap to a faint fill, and a
        // value the reader could not make a number of (NaN) counts as none.
        value               = value > 1.0f ? 1.0f : value > 0.0f ? value : 0.0f;
        // 0.5 gives 127 and 1.0 gives 255. At 0 Render leaves the fill out.
        m_BackgroundColor.a = (u8)(int)(255.99f * value);
        return true;
    }
    return m_HistoryItem.ParseProperty(parser, "w_hf", "w_hi");
}

const char* CWidget::FinalText() const
{
    const char* text = nullptr;
    // The widget's own text wins over a text id. With neither, the result is null and the widget
    // has no text at all.
    if (!m_Text.empty())
        text = m_Text.c_str();
    else if (m_TextId.m_Id)
    {
        u32 id = m_TextId.m_Id;
        // The history value moves only the lower 16 bits: 0x00030005 with a value of 2 becomes
        // 0x00030007. An overflow wraps within those bits and leaves the upper half alone.
        if (m_HistoryItem.m_Id && g_Game && g_Game->m_pHistories)
            id = (id & 0xFFFF0000u) | (u16)(id + (u32)g_Game->m_pHistories->Value(m_HistoryItem.m_Id));
        text = g_Game && g_Game->m_pTextGroups ? g_Game->m_pTextGroups->Text(id) : nullptr;
    }
    else
        return nullptr;
    if (text && !m_Substitutions.empty())
        text = CTextSubstitution::Apply(m_Substitutions, text);
    return text;
}

void CWidget::AddTextSubstitution(CTextSubstitution* s)
{
    // The widget takes ownership: ClearSubstitutions deletes the object, so it must come from new
    // and the caller must not delete it.
    if (s)
        m_Substitutions.push_back(s);
}

void CWidget::ClearSubstitutions()
{
    while (!m_Substitutions.empty())
    {
        delete m_Substitutions.back();
        m_Substitutions.pop_back();
    }
}

void CWidget::SetSprite(const char* name)
{
    // Null counts as no name, and LoadSprite then removes the present sprite and makes none.
    m_SpriteName = name ? name : "";
    LoadSprite();
}

void CWidget::LoadSprite()
{
    delete m_pSprite;
    m_pSprite = nullptr;
    if (m_SpriteName.empty())
        return;
    m_pSprite = new (std::nothrow) CScreenSprite(1);
    if (!m_pSprite)
        return;
    bool loaded = false;
    if ((m_SpecialBits & SPECIAL_LANGUAGE_SPRITE) && g_Game && g_Game->m_Language != Languages::NONE)
    {
        // The conversion works in place, so it gets a copy. The plain name is needed for the
        // second try below and for later loads.
        x_std::string local = m_SpriteName;
        ConvertToLanguageSpecificResourceName(local);
        loaded = m_pSprite->Load(0, local.c_str());
    }
    if (!loaded)
        loaded = m_pSprite->Load(0, m_SpriteName.c_str());
    if (!loaded)
        return; // drawn with a natural size of 1 by 1
    m_pSprite->m_TextureIndex = 0;
    m_pSprite->m_HotPoint     = CScreenSprite::TOP_LEFT;
    // Clamping is the default; repeating needs its own bit and no clamp bit, so clamp wins if both
    // are set.
    m_pSprite->m_Clamp = ((m_SpecialBits & SPECIAL_SPRITE_REPEAT) && !(m_SpecialBits & SPECIAL_SPRITE_CLAMP)) ? 0 : 1;
    // Equal left and right edges would show nothing of the texture, so such a rectangle counts as
    // not given and becomes the whole texture. The stored values change too.
    if (m_SpriteUV[0] == m_SpriteUV[2])
    {
        m_SpriteUV[0] = m_SpriteUV[1] = 0.0f;
        m_SpriteUV[2] = m_SpriteUV[3] = 1.0f;
    }
    m_pSprite->SetUV(m_SpriteUV[0], m_SpriteUV[1], m_SpriteUV[2], m_SpriteUV[3]);
}

void CWidget::GetSpriteUVs(vector2& topLeft, vector2& bottomRight) const
{
    topLeft     = vector2(m_SpriteUV[0], m_SpriteUV[1]);
    bottomRight = vector2(m_SpriteUV[2], m_SpriteUV[3]);
}

void CWidget::SetSpriteUVs(const vector2& topLeft, const vector2& bottomRight)
{
    // The values are kept in the widget as well, so a sprite loaded later gets them through
    // LoadSprite.
    m_SpriteUV[0] = topLeft.x;
    m_SpriteUV[1] = topLeft.y;
    m_SpriteUV[2] = bottomRight.x;
    m_SpriteUV[3] = bottomRight.y;
    if (m_pSprite)
        m_pSprite->SetUV(m_SpriteUV[0], m_SpriteUV[1], m_SpriteUV[2], m_SpriteUV[3]);
}

void CWidget::SetSpriteAnimTime(float time)
{
    if (m_pSprite)
        m_pSprite->m_Time = time;
}

void ConvertToLanguageSpecificResourceName(x_std::string& name)
{
    // Inserts the language folder before the last part of the path: with a folder "fr", ui\title
    // becomes ui\fr\title. A name without a separator stays as it is.
    if (!g_Game || g_Game->m_Language == Languages::NONE)
        return;
    const char* folder = Languages::Info(g_Game->m_Language).folder;
    const char* s      = name.c_str();
    const char* back   = std::strrchr(s, '\\');
    const char* slash  = std::strrchr(s, '/');
    // Either kind of separator may end the path, and the one further to the right counts.
    const char* last   = back > slash ? back : slash;
    if (!last || !folder)
        return;
    x_std::string result;
    result.assign(s, (x_std::string::size_type)(last - s));
    result += "\\";
    result += folder;
    // LAST still begins with its own separator, so none is added after the folder.
    result += last;
    name = result;
}

// ---- Layout ------------------------------------------------------------------------------

void CWidget::PlaceAtScreenX(float x)
{
    // With this flag FinalizeAxis takes the value as the final coordinate in pixels, not as a
    // share of the parent, and applies no alignment.
    m_WidgetFlags |= FLAG_SCREEN_X;
    m_PositionX[0] = x;
}

void CWidget::PlaceAtScreenY(float y)
{
    m_WidgetFlags |= FLAG_SCREEN_Y;
    m_PositionY[0] = y;
}

void CWidget::Finalize()
{
    // A hidden widget and everything below it keep the values of their last layout.
    if (IsHidden())
        return;
    // The order matters: both axes need the font and text scale settled here, and FinalizeX also
    // works out the y position that FinalizeY uses.
    FinalizeMiscellaneous();
    FinalizeX();
    FinalizeY();
    m_Finalized = 1;
    // Children follow once this rectangle is complete. Those already laid out while it was being
    // measured are done again, now against its real extent.
    for (CWidget* c = FirstChild(); c; c = NextSibling(c))
        c->Finalize();
}

void CWidget::FinalizeMiscellaneous()
{
    m_FinalTextScale[0] = m_ScaleCopy[0];
    m_FinalTextScale[1] = m_ScaleCopy[1];
    m_FinalFontId       = m_FontId;
    m_FinalAlpha        = Alpha();
    m_FinalTextColor    = m_TextColor;
    m_FinalExtraColor   = m_ExtraColor;
    if (const CWidget* p = ParentWidget())
    {
        // Font 0 and a colour without red, green and blue are inherited, while alpha and text
        // scale multiply down the tree: 0.5 below a parent at 0.5 ends at 0.25.
        if (m_FinalFontId == 0)
            m_FinalFontId = p->m_FinalFontId;
        m_FinalAlpha *= p->m_FinalAlpha;
        m_FinalTextScale[0] *= p->m_FinalTextScale[0];
        m_FinalTextScale[1] *= p->m_FinalTextScale[1];
        if (WidgetRgbZero(m_FinalTextColor))
            m_FinalTextColor = p->m_FinalTextColor;
        if (WidgetRgbZero(m_FinalExtraColor))
            m_FinalExtraColor = p->m_FinalExtraColor;
    }
    else
    {
        // A root with children and no size takes the whole screen, which gives the children
        // something to take shares of. Without children it keeps the size of its text.
        if (FirstChild())
        {
            if (m_SizeFraction[0] == 0.0f && !(m_WidgetFlags & FLAG_NATURAL_WIDTH_FROM_X))
                m_SizeFraction[0] = 1.0f;
            if (m_SizeFraction[1] == 0.0f)
                m_SizeFraction[1] = 1.0f;
        }
        if (WidgetRgbZero(m_FinalTextColor))
            m_FinalTextColor = White;
        if (WidgetRgbZero(m_FinalExtraColor))
            m_FinalExtraColor = White;
    }
    // Reached when neither this widget nor a parent names a font; drawing and measuring need a
    // real one.
    if (m_FinalFontId == 0)
        m_FinalFontId = 1;
}

void CWidget::FinalizeX()
{
    const CActor* proxy = m_pLevel ? m_pLevel->m_ScreenProxy.get() : nullptr;
    if (m_WidgetFlags & FLAG_PLACED_IN_64_BY_48)
    {
        // The space has its origin in the middle and y pointing up: position 0, 0 becomes 0.5,
        // 0.5, and y 24 becomes 0, the top edge.
        m_PositionX[0] = (32.0f + m_Position.x) / 64.0f;
        m_PositionY[0] = (24.0f - m_Position.y) / 48.0f;
        // Minus half of the widget's own extent makes the position its centre instead of its
        // corner.
        m_PositionX[1] = m_PositionY[1] = -0.5f;
    }
    else if (proxy && !(m_WidgetFlags & FLAG_IGNORE_SCREEN_PROXY))
    {
        // The proxy's Y enters with the widget's own sign, as the menus
        // were placed against it.
        if (proxy->m_Scale.x != 0.0f)
            m_PositionX[0] = (m_Position.x - proxy->m_Position.x + 0.5f * proxy->m_Scale.x) / proxy->m_Scale.x;
        if (proxy->m_Scale.y != 0.0f)
            m_PositionY[0] = (-m_Position.y - proxy->m_Position.y + 0.5f * proxy->m_Scale.y) / proxy->m_Scale.y;
        m_PositionX[1] = m_PositionY[1] = -0.5f;
    }
    FinalizeAxis(0);
}

void CWidget::FinalizeY() { FinalizeAxis(1); }

// Places the widget along one axis (0 across, 1 down): its origin from the
// screen, its parent or the sibling before it, then its extent from a share
// of its reference or from its text and children, and the origin again
// with the alignment against that extent.
void CWidget::FinalizeAxis(int axis)
{
    struct AxisFlags
    {
        u32 m_SizeFromPrevious, m_PosFromPrevious, m_Screen, m_AfterPrevious;
    };
    static constexpr AxisFlags kAxes[2] = {
        {FLAG_WIDTH_FROM_PREVIOUS, FLAG_X_FROM_PREVIOUS, FLAG_SCREEN_X, FLAG_RIGHT_OF_PREVIOUS},
        {FLAG_HEIGHT_FROM_PREVIOUS, FLAG_Y_FROM_PREVIOUS, FLAG_SCREEN_Y, FLAG_BELOW_PREVIOUS},
    };
    // Picks the flags for one axis so that the same steps serve both. Index axis is then the
    // origin in a rectangle and axis + 2 the extent.
    const AxisFlags& f = kAxes[axis];
    float            screen[2];
    ScreenPixels(screen[0], screen[1]);
    const float*   position = axis ? m_PositionY : m_PositionX;
    const auto     natural  = [axis](const vector2& v) { return axis ? v.y : v.x; };
    const CWidget* parent   = ParentWidget();
    const CWidget* previous = PreviousActiveSibling(FLAG_OUT_OF_FLOW);
    // Size and position may refer to different widgets, for example a width taken from the sibling
    // and an x from the parent.
    const CWidget* sizeRef  = (m_WidgetFlags & f.m_SizeFromPrevious) ? previous : parent;
    const CWidget* posRef   = (m_WidgetFlags & f.m_PosFromPrevious) ? previous : parent;
    const bool     onScreen = (m_WidgetFlags & f.m_Screen) != 0;
    float          extent   = 0.0f;
    float          base     = posRef ? posRef->m_FinalRect[axis] : 0.0f;
    if (onScreen)
    {
        base              = position[0];
        m_FinalRect[axis] = base;
    }
    else if ((m_WidgetFlags & f.m_PosFromPrevious) && !previous && parent)
        base = parent->m_FinalRect[axis] +
               parent->m_FinalTextScale[axis] * natural(parent->ContentNaturalSize(parent->m_FinalFontId));
    else if (m_WidgetFlags & f.m_AfterPrevious)
    {
        // Starts at the far edge of the sibling, or stays at the base chosen above if there is
        // none.
        if (previous)
            base = previous->m_FinalRect[axis] + previous->m_FinalRect[axis + 2];
    }
    // The length that position[0] is a share of. It is 0 for a widget that wants a sibling it does
    // not have, so its share adds nothing to the base.
    const float reference = !parent  ? (posRef ? posRef->m_FinalRect[axis + 2] : screen[axis])
                            : posRef ? posRef->m_FinalRect[axis + 2]
                                     : 0.0f;
    // A first origin while the extent is still 0. The children measured below read it as their
    // parent's origin, so it must be stored before they are laid out.
    if (!onScreen)
        m_FinalRect[axis] = base + reference * position[0] + extent * position[1];
    if (m_SizeFraction[axis] != 0.0f)
        extent = m_SizeFraction[axis] * (sizeRef ? sizeRef->m_FinalRect[axis + 2] : screen[axis]) * m_ScaleCopy[axis];
    else
    {
        // Across, the children may be measured from the widget's own origin
        // and the natural width may stay unscaled.
        const bool  fromOrigin = axis == 0 && (m_WidgetFlags & FLAG_NATURAL_WIDTH_FROM_X);
        const bool  scaled     = axis == 1 || !(m_WidgetFlags & FLAG_UNSCALED_NATURAL_WIDTH);
        const float origin     = m_FinalRect[axis];
        // The text gives the smallest far edge, and children can only push it further out.
        float       end        = origin + natural(ContentNaturalSize(m_FinalFontId));
        for (CWidget* c = FirstChild(); c; c = NextSibling(c))
        {
            if (c->IsHidden() || (c->m_WidgetFlags & FLAG_OUT_OF_FLOW))
                continue;
            // The child's rectangle is needed now, although this widget's extent is not settled;
            // Finalize lays the child out again afterwards.
            c->Finalize();
            // Measured from the origin, a child counts with its width alone and its own x is left
            // out.
            const float edge =
                fromOrigin ? origin + c->m_FinalRect[axis + 2] : c->m_FinalRect[axis] + c->m_FinalRect[axis + 2];
            end = edge > end ? edge : end;
        }
        // With the origin at 50, text 80 long and a child reaching to 200, the end is 200 and the
        // extent 150.
        extent = end - origin;
        if (scaled)
            extent *= m_FinalTextScale[axis];
    }
    m_FinalRect[axis + 2] = extent;
    // Now the extent is known and alignment can count: on a 640 wide screen, position 0.5 with
    // -0.5 and an extent of 100 gives 320 - 50 = 270.
    if (!onScreen)
        m_FinalRect[axis] = base + reference * position[0] + extent * position[1];
}

// The widget's own text knows its length; a substituted text is narrow and
// ends at its first zero; a message keeps its 16-bit terminator.
size_t CWidget::ReadableAfterLead(const char* text) const
{
    // The length includes the lead byte, but the string's closing zero can be read too, so the
    // number of bytes after the lead byte comes out the same.
    if (text == m_Text.c_str())
        return (size_t)m_Text.length();
    if (!m_Substitutions.empty())
        return std::strlen(text);
    return (size_t)-1;
}

vector2 CWidget::ContentNaturalSize(int fontId) const
{
    // Font 0 means no font has been settled yet, and the size is then zero. The result includes
    // m_FontScale but not the inherited text scale, which the callers multiply in.
    const char*  text = fontId ? FinalText() : nullptr;
    const CFont* font = text && *text ? WidgetFont(fontId) : nullptr;
    if (!font)
        return vector2(0.0f, 0.0f);
    const float line  = WidgetLineHeight(*font);
    float       width = 0.0f, height = 0.0f;
    const bool  multi = (m_WidgetFlags & FLAG_MULTI_LINE) != 0;
    // A first byte of 0xFF marks 16-bit text; anything else is read byte by byte.
    if ((u8)text[0] == 0xFF)
    {
        const CWidgetWideText wide(text, ReadableAfterLead(text));
        const u16*            units = wide.Units();
        if (!multi)
        {
            width  = font->Width(units);
            height = line;
        }
        else
        {
            int lines = 0;
            // The width is that of the widest line. A newline at the very end opens one more,
            // empty line, and RenderText counts lines the same way.
            for (int start = 0;;)
            {
                int end = start;
                while (units[end] && units[end] != '\n')
                    ++end;
                const float w = font->Width(units + start, end - start);
                width         = w > width ? w : width;
                ++lines;
                if (!units[end])
                    break;
                start = end + 1;
            }
            height = (float)lines * line;
        }
    }
    else if (!multi)
    {
        width  = font->Width(text);
        height = line;
    }
    else
    {
        int lines = 0;
        // The same walk over single bytes; a change to how lines are split has to be made in both
        // loops and in RenderText.
        for (const char* start = text;;)
        {
            const char* end = start;
            while (*end && *end != '\n')
                ++end;
            const float w = font->Width(start, (s32)(end - start));
            width         = w > width ? w : width;
            ++lines;
            if (!*end)
                break;
            start = end + 1;
        }
        height = (float)lines * line;
    }
    return vector2(width * m_FontScale[0], height * m_FontScale[1]);
}

float CWidget::DetermineTextPositionX(float x, ContentLayoutType layout, const char* text, int count, float scale,
                                      float width, int fontId)
{
    const CFont* font = WidgetFont(fontId);
    if (!font)
        return x;
    // A negative count measures up to the terminator.
    const float textWidth = count < 0 ? font->Width(text) : font->Width(text, count);
    // The space left over, cut to whole pixels: a width of 100 with 60 of scaled text leaves 40,
    // so centred text moves right by 20. Text wider than the box gives a negative number and
    // sticks out to the left.
    const int   slack     = (int)(width - scale * textWidth);
    return layout == CONTENT_CENTRED ? x + (float)(slack / 2) : layout == CONTENT_END ? x + (float)slack : x;
}

float CWidget::DetermineTextPositionX(float x, ContentLayoutType layout, const unsigned short* text, int count,
                                      float scale, float width, int fontId)
{
    const CFont* font = WidgetFont(fontId);
    if (!font)
        return x;
    // The same rule as for narrow text. The two must stay alike, or wide and narrow texts in equal
    // boxes would line up differently.
    const float textWidth = count < 0 ? font->Width(text) : font->Width(text, count);
    const int   slack     = (int)(width - scale * textWidth);
    return layout == CONTENT_CENTRED ? x + (float)(slack / 2) : layout == CONTENT_END ? x + (float)slack : x;
}

void CWidget::FlushText()
{
    const CFonts* fonts = g_Game ? g_Game->m_pFonts : nullptr;
    if (!fonts)
        return;
    for (s32 id = 1; id < (s32)fonts->m_Fonts.size(); ++id)
        if (fonts->Font(id))
            CFont::Render(m_pLevel, 0);
}

// ---- Drawing -----------------------------------------------------------------------------

void CWidget::Render()
{
    // Returns before the children are drawn, so hiding a widget hides everything below it.
    if (m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED))
        return;
    // A render may come before the first Update has laid the tree out.
    if (!m_Finalized)
        Finalize();
    if (m_SpecialBits & SPECIAL_FLUSH_TEXT)
        FlushText();
    if (m_BackgroundColor.a != 0)
        RenderBackgroundFill();
    const char* text = FinalText();
    // Drawn from back to front: fill, sprite, shadow, text, children. The test is for null only,
    // so a text that is present but has no characters still makes the sprite fill the rectangle.
    RenderSprite(text != nullptr);
    if (text && *text)
    {
        // The shadow goes first so that the text covers it. NoColor has no red, green or blue, so
        // RenderText gives the shadow no second colour.
        if (m_DropShadowOffset[0] != 0.0f || m_DropShadowOffset[1] != 0.0f)
            RenderText(text, m_DropShadowColor, m_DropShadowOffset[0], m_DropShadowOffset[1], NoColor);
        RenderText(text, m_FinalTextColor, 0.0f, 0.0f, m_FinalExtraColor);
    }
    if (ChildCount())
        RenderChildren();
    // Only the root draws the focus marker, once for the innermost focused widget, and only while
    // its level is the topmost one.
    if (!m_pParent && m_pFocus && g_Game && g_Game->TopLevel() == m_pLevel)
        if (const CWidget* focus = FinalFocus())
            if (const CFont* font = WidgetFont(focus->m_FinalFontId ? focus->m_FinalFontId : 1))
            {
                CFont::CPrintParameters p;
                p.flags  = CFont::PRINT_SCALE | CFont::PRINT_LEVEL;
                // The marker stands 10 units left of the widget, scaled like its text.
                p.x      = focus->m_FinalRect[0] - 10.0f * focus->m_FinalTextScale[0];
                p.y      = focus->m_FinalRect[1];
                p.scaleX = focus->m_FinalTextScale[0];
                p.scaleY = focus->m_FinalTextScale[1];
                p.level  = m_pLevel;
                font->PrintString(">", p);
            }
    if (DebugSettings::Show.m_Markers && m_DebugDrawOutlines)
    {
        // One pixel wide along the inside of the rectangle.
        const float x = m_FinalRect[0], y = m_FinalRect[1], w = m_FinalRect[2], h = m_FinalRect[3];
        const color c = m_DebugOutlineColor;
        DRAW_SetMode(0x05555553);
        DRAW_SetTexture(nullptr);
        DRAW_Rectangle(x, y, 0.0f, w, 1.0f, c, c, c, c);
        DRAW_Rectangle(x, y + h - 1.0f, 0.0f, w, 1.0f, c, c, c, c);
        DRAW_Rectangle(x, y, 0.0f, 1.0f, h, c, c, c, c);
        DRAW_Rectangle(x + w - 1.0f, y, 0.0f, 1.0f, h, c, c, c, c);
    }
}

void CWidget::RenderBackgroundFill()
{
    const color c = WidgetTinted(m_BackgroundColor, m_Color);
    // Takes the widget's own Alpha(), without the parents' share that m_FinalAlpha includes: a
    // fill alpha of 127 at 0.5 gives 63.
    int         a = (int)((float)m_BackgroundColor.a * Alpha());
    a             = a < 0 ? 0 : a > 255 ? 255 : a;
    if (!a)
        return;
    const color fill(c.r, c.g, c.b, (u8)a);
    DRAW_SetMode(a < 255 ? 0x05553533 : 0x05555533);
    DRAW_SetTexture(nullptr);
    DRAW_Rectangle(m_FinalRect[0], m_FinalRect[1], 0.0f, m_FinalRect[2], m_FinalRect[3], fill, fill, fill, fill);
}

void CWidget::RenderSprite(int hasText)
{
    if (!m_pSprite)
        return;
    float sw, sh;
    ScreenPixels(sw, sh);
    // A texture that did not load counts as 1 by 1, which also keeps the divisions at the end away
    // from zero.
    float     pw = 1.0f, ph = 1.0f;
    const int index = m_pSprite->m_TextureIndex;
    if (index >= 0 && index < (int)m_pSprite->m_Textures.size())
    {
        const CScreenSprite::Texture& t = m_pSprite->m_Textures[(size_t)index];
        if (t.m_Material >= 0 && t.m_Width > 0 && t.m_Height > 0)
        {
            pw = (float)t.m_Width;
            ph = (float)t.m_Height;
        }
    }
    // A texture 64 pixels wide at text scale 1 covers 32 pixels on a screen 320 wide.
    const float naturalW = pw * m_FinalTextScale[0] * sw / DefaultScreenSize.x;
    const float naturalH = ph * m_FinalTextScale[1] * sh / DefaultScreenSize.y;
    // With a start of 100, a size of 200 and a natural size of 50, centred gives 175 and end gives
    // 250. Stretching takes the whole 200, and other layouts stay at the start in natural size.
    auto        place    = [](int layout, float start, float size, float natural, float& at, float& extent)
    {
        at     = start;
        extent = natural;
        if (layout == CONTENT_START_STRETCHED)
            extent = size;
        else if (layout == CONTENT_CENTRED)
            at = start + (size - natural) / 2.0f;
        else if (layout == CONTENT_END)
            at = start + size - natural;
    };
    float x, y, w, h;
    // Behind text the sprite serves as a backdrop and fills the rectangle, whatever layout is set;
    // the layout then applies to the text.
    place(hasText ? CONTENT_START_STRETCHED : m_ContentLayoutX, m_FinalRect[0], m_FinalRect[2], naturalW, x, w);
    place(hasText ? CONTENT_START_STRETCHED : m_ContentLayoutY, m_FinalRect[1], m_FinalRect[3], naturalH, y, h);
    m_pSprite->SetColor(
        color((u8)WidgetColorByte(m_Color.r), (u8)WidgetColorByte(m_Color.g), (u8)WidgetColorByte(m_Color.b), 255));
    // The sprite wants its position as a share of the screen and its scale as a multiple of the
    // texture's own size.
    m_pSprite->SetPosition(x / sw, y / sh);
    m_pSprite->SetScale(w / pw, h / ph);
    m_pSprite->DrawTexture(m_FinalAlpha);
}

void CWidget::RenderText(const char* text, color c, float offsetX, float offsetY, color second)
{
    const CFont* font = WidgetFont(m_FinalFontId ? m_FinalFontId : 1);
    if (!text || !*text || !font)
        return;
    const float sx = m_FinalTextScale[0] * m_FontScale[0];
    const float sy = m_FinalTextScale[1] * m_FontScale[1];
    if (sx <= 0.01f || sy <= 0.01f)
        return;
    // The shadow offset grows with the text, so the shadow keeps its distance in proportion.
    float    x     = m_FinalRect[0] + offsetX * sx;
    float    y     = m_FinalRect[1] + offsetY * sy;
    const u8 alpha = (u8)WidgetColorByte(Alpha() < 0.0f ? 0.0f : Alpha() > 1.0f ? 1.0f : Alpha());
    color    first = WidgetTinted(c, m_Color);
    color    other = WidgetTinted(second, m_Color);
    // Both colours get the widget's alpha in place of their own.
    first.a = other.a     = alpha;
    // Tested after tinting, so a tint that darkens the second colour to nothing drops it as well.
    const bool  useSecond = !WidgetRgbZero(other);
    const bool  wide      = (u8)text[0] == 0xFF;
    const bool  multi     = (m_WidgetFlags & FLAG_MULTI_LINE) != 0;
    const float line      = WidgetLineHeight(*font);

    // Built for 16-bit text alone. It must live until the last print, because UNITS points into
    // it.
    std::optional<CWidgetWideText> wideText;
    if (wide)
        wideText.emplace(text, ReadableAfterLead(text));
    const u16* units  = wide ? wideText->Units() : nullptr;
    const int  length = wide ? wideText->Length() : (int)std::strlen(text);
    // Reads one character in either width, so the line loops below need no second version.
    auto       at     = [&](int i) -> unsigned { return wide ? units[i] : (u8)text[i]; };

    if (m_ContentLayoutY == CONTENT_CENTRED || m_ContentLayoutY == CONTENT_END)
    {
        int lines = 1;
        if (multi)
            for (int i = 0; i < length; ++i)
                lines += at(i) == '\n';
        // A rectangle 100 high with two lines of 20 at scale 1 leaves 60: centred text moves down
        // by 30 and bottom-aligned text by 60.
        const int slack = (int)(m_FinalRect[3] - sy * (float)lines * line);
        y += m_ContentLayoutY == CONTENT_END ? (float)slack : (float)(slack / 2);
    }

    CFont::CPrintParameters p;
    p.flags = CFont::PRINT_COLOR | CFont::PRINT_SCALE | CFont::PRINT_LEVEL;
    if (m_SpecialBits & SPECIAL_CLIP_TEXT)
    {
        p.flags |= CFont::PRINT_CLIP;
        ENG_Get2DClipArea(p.clipLeft, p.clipTop, p.clipRight, p.clipBottom);
    }
    // PrintString takes a char pointer in both cases; this flag tells it that the pointer leads to
    // 16-bit units.
    if (wide)
        p.flags |= CFont::PRINT_WIDE;
    if (useSecond)
    {
        p.flags |= CFont::PRINT_SECOND_COLOR;
        p.color2 = other;
    }
    p.color1           = first;
    p.scaleX           = sx;
    p.scaleY           = sy;
    p.level            = m_pLevel;
    p.unused           = 0;
    const bool aligned = m_ContentLayoutX == CONTENT_CENTRED || m_ContentLayoutX == CONTENT_END;
    const int  fontId  = m_FinalFontId ? m_FinalFontId : 1;
    auto       print   = [&](int start, int count, bool withCount)
    {
        const char* from = wide ? (const char*)(units + start) : text + start;
        // Set anew for each line, since each one is aligned by its own width.
        p.x              = x;
        if (aligned)
            p.x = wide ? DetermineTextPositionX(x, m_ContentLayoutX, units + start, withCount ? count : -1, sx,
                                                m_FinalRect[2], fontId)
                       : DetermineTextPositionX(x, m_ContentLayoutX, from, withCount ? count : -1, sx, m_FinalRect[2],
                                                fontId);
        p.y = y;
        if (withCount)
        {
            // All lines share these parameters, so the flag must be cleared again for a line that
            // runs to the terminator.
            p.flags |= CFont::PRINT_LENGTH;
            p.length = count;
        }
        else
        {
            p.flags &= ~(u32)CFont::PRINT_LENGTH;
            p.length = 0;
        }
        font->PrintString(from, p);
    };
    if (!multi)
    {
        print(0, length, false);
        return;
    }
    int start = 0;
    for (int i = 0; i < length; ++i)
        if (at(i) == '\n')
        {
            // For "ab", a newline and "cd" this prints 2 characters from 0, moves one line down
            // and sets the start to 3. The count stops the print before the newline.
            print(start, i - start, true);
            y += line * sy;
            start = i + 1;
        }
    // The last line ends at the terminator and needs no count.
    print(start, length - start, false);
}
