// The base of every interface element and of the debug menus: an actor with
// a kind and a text. A widget prints its text through one of the game's
// fonts, placed by its screen position and alignment, and carries what the
// debug menus need: menu items (text, integer and float items and containers
// of items) that can be activated, carry a choice number and take the focus.
// Stand-in until the interface code: nothing is laid out, and menus are not drawn.
#pragma once

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "data/text/TextId.h"
#include "data/text/TextSubstitution.h"

#include <new>
#include <vector>

class CWidget : public CActor
{
public:
    typedef void (*Action)(CWidget&);
    enum ItemKind
    {
        ITEM_CONTAINER,
        ITEM_TEXT,
        ITEM_INTEGER,
        ITEM_FLOAT,
    };

    // Bits of the flag word.
    enum : unsigned int
    {
        FLAG_FOCUSABLE = 0x1,
    };

    CWidget(unsigned int kind, const char* name) : m_Kind(kind), m_Name(name ? name : "") {}
    ~CWidget() override
    {
        ClearSubstitutions();
        for (CWidget* item : m_Items)
            delete item;
    }

    static CActor* Make() { return new (std::nothrow) CWidget(0, nullptr); }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The actor's set-up; a widget draws as an overlay (layer 114) and
    // updates at any distance.
    void Setup() override;
    // The actor's update (its behaviours and timers).
    void Update(float dt) override;
    // Prints the text with the widget's font, scale and colour: the
    // alignment factors move it by that fraction of its size.
    void Render() override;

    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override { m_Color = c; }

    // The sprite drawn behind the text (null removes it), its animation time
    // and the two corners of its texture rectangle.
    // Stand-in until the interface code: the sprite is kept, not drawn.
    void SetSprite(const char* name) { m_Sprite = name ? name : ""; }
    void SetSpriteAnimTime(float time) { m_SpriteAnimTime = time; }
    void GetSpriteUVs(vector2& first, vector2& second) const
    {
        first  = m_SpriteUVs[0];
        second = m_SpriteUVs[1];
    }
    void SetSpriteUVs(const vector2& first, const vector2& second)
    {
        m_SpriteUVs[0] = first;
        m_SpriteUVs[1] = second;
    }
    // The widget owns its text substitutions.
    void ClearSubstitutions()
    {
        for (CTextSubstitution* s : m_Substitutions)
            delete s;
        m_Substitutions.clear();
    }
    void AddTextSubstitution(CTextSubstitution* s) { m_Substitutions.push_back(s); }

    bool Focusable() const { return (m_Kind & FLAG_FOCUSABLE) != 0; }
    void SetFocusable(bool focusable)
    {
        if (focusable)
            m_Kind |= FLAG_FOCUSABLE;
        else
            m_Kind &= ~(unsigned int)FLAG_FOCUSABLE;
    }

    // The nearest focusable, visible widget of the level in that direction,
    // within a band of tolerance times this widget's height (width for up
    // and down) across it; with wrap, the farthest one behind when none lies
    // ahead. A group from 1 to 8 takes only widgets with that group's bit or
    // no group bits. Null when none qualifies.
    CWidget* FindFocusAbove(float tolerance, int wrap, int group) const;
    CWidget* FindFocusBelow(float tolerance, int wrap, int group) const;
    CWidget* FindFocusLeft(float tolerance, int wrap, int group) const;
    CWidget* FindFocusRight(float tolerance, int wrap, int group) const;

    unsigned int                    m_Kind; // the flag word
    x_std::string                   m_Name; // the text a text widget shows
    fcolor3                         m_Color{1.0f, 1.0f, 1.0f};
    float                           m_Alpha  = 1.0f; // of the text; timed messages fade in through it
    float                           m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    float                           m_ScreenX = 0.0f, m_ScreenY = 0.0f; // screen pixels
    float                           m_OffsetFactorX = 0.0f, m_OffsetFactorY = 0.0f;
    int                             m_FontId = 1;
    CTextId                         m_TextId;
    float                           m_FX = 0.0f, m_FY = 0.0f;            // "w_fx", "w_fy"
    u8                              m_BackgroundColor[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    u8                              m_FillColor[4]       = {0, 0, 0, 0};
    u8                              m_SecondColor[4]     = {0, 0, 0, 0}; // "w_xc"
    u8                              m_GroupMask          = 0; // group bits for the directional focus searches
    float                           m_FinalRect[4]       = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, width, height on screen
    x_std::string                   m_Sprite;
    float                           m_SpriteAnimTime = 0.0f;
    vector2                         m_SpriteUVs[2]   = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<CTextSubstitution*> m_Substitutions;

    // Menu items, to be added to a menu or container with AddItem.
    static CWidget* TextWidget(unsigned int flags, const char* label, Action action)
    {
        CWidget* w    = new CWidget(flags, label);
        w->m_ItemKind = ITEM_TEXT;
        w->m_pAction  = action;
        return w;
    }
    static CWidget* IntegerWidget(unsigned int flags, const char* label, int* value, const char* format, int low,
                                  int high)
    {
        CWidget* w    = new CWidget(flags, label);
        w->m_ItemKind = ITEM_INTEGER;
        w->m_pInteger = value;
        w->m_Format   = format ? format : "";
        w->m_Low      = (float)low;
        w->m_High     = (float)high;
        w->m_Step     = 1.0f;
        return w;
    }
    static CWidget* FloatWidget(unsigned int flags, const char* label, float* value, const char* format, float low,
                                float high, float step)
    {
        CWidget* w    = new CWidget(flags, label);
        w->m_ItemKind = ITEM_FLOAT;
        w->m_pFloat   = value;
        w->m_Format   = format ? format : "";
        w->m_Low      = low;
        w->m_High     = high;
        w->m_Step     = step;
        return w;
    }
    // Takes the item; returns it.
    CWidget* AddItem(CWidget* item)
    {
        item->m_pOwner = this;
        m_Items.push_back(item);
        return item;
    }

    // An item takes the focus when it and every container above it are
    // active and it is not a container itself.
    bool CanTakeFocus() const
    {
        if (m_ItemKind == ITEM_CONTAINER)
            return false;
        for (const CWidget* w = this; w && w->m_pOwner; w = w->m_pOwner)
            if (!w->m_Active)
                return false;
        return true;
    }
    // Every item below, depth first, containers before their items.
    void ListItems(std::vector<CWidget*>& out) const
    {
        for (CWidget* item : m_Items)
        {
            out.push_back(item);
            item->ListItems(out);
        }
    }
    void     ChangeFocus(CWidget* item) { m_pFocus = item; }
    CWidget* FinalFocus() const { return m_pFocus; }
    // The first item after from (before it for a negative direction) that
    // can take the focus, from the first (or last) item when from is null;
    // null when none can.
    CWidget* FindFocusAfter(CWidget* from, int direction) const
    {
        std::vector<CWidget*> items;
        ListItems(items);
        const int n     = (int)items.size();
        int       start = direction < 0 ? n : -1;
        for (int i = 0; i < n && from; ++i)
            if (items[(size_t)i] == from)
                start = i;
        for (int k = 1; k <= n; ++k)
        {
            const int i = direction < 0 ? start - k : start + k;
            if (i < 0 || i >= n)
                break;
            if (items[(size_t)i]->CanTakeFocus())
                return items[(size_t)i];
        }
        return nullptr;
    }
    // Moves a bound value by steps within its range.
    void Adjust(int steps)
    {
        if (m_pInteger)
            *m_pInteger = (int)Clamp((float)*m_pInteger + (float)steps * m_Step);
        else if (m_pFloat)
            *m_pFloat = Clamp(*m_pFloat + (float)steps * m_Step);
    }
    void AutoRepeat(unsigned int mask, float first, float rate, float fastest)
    {
        m_RepeatMask     = mask;
        m_RepeatTimes[0] = first;
        m_RepeatTimes[1] = rate;
        m_RepeatTimes[2] = fastest;
    }

    ItemKind              m_ItemKind = ITEM_CONTAINER;
    bool                  m_Active   = true;
    int                   m_Choice   = 0;
    CWidget*              m_pOwner   = nullptr;
    CWidget*              m_pFocus   = nullptr;
    std::vector<CWidget*> m_Items;
    Action                m_pAction  = nullptr;
    int*                  m_pInteger = nullptr;
    float*                m_pFloat   = nullptr;
    x_std::string         m_Format;
    float                 m_Low = 0.0f, m_High = 0.0f, m_Step = 0.0f;
    float                 m_Layout[6]      = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int          m_RepeatMask     = 0;
    float                 m_RepeatTimes[3] = {0.0f, 0.0f, 0.0f};

private:
    enum Direction
    {
        SEARCH_ABOVE,
        SEARCH_BELOW,
        SEARCH_LEFT,
        SEARCH_RIGHT,
    };
    CWidget* FindFocus(Direction direction, float tolerance, int wrap, int group) const;
    float    Clamp(float v) const { return v < m_Low ? m_Low : v > m_High ? m_High : v; }
};
