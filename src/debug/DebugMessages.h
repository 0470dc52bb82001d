// Timed debug text in the four screen corners. Each line belongs to an owner
// pointer (a later message of the same owner replaces its text) and lives for
// a number of seconds; negative lives for ever, 0 until the next Update.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <cstdarg>
#include <vector>

struct CDebugMessage;
class CFont;
class CDebugMessageAllocator;

class CDebugMessages
{
public:
    enum PlaceType
    {
        PLACE_TOP_LEFT     = 0,
        PLACE_TOP_RIGHT    = 1,
        PLACE_BOTTOM_LEFT  = 2,
        PLACE_BOTTOM_RIGHT = 3,
        PLACE_COUNT        = 4,
    };

    struct CMessageSettings
    {
        enum
        {
            FLAG_SAME_LINE  = 0x1, // on the line of the message before it
            FLAG_OWN_COLOUR = 0x2, // in m_Color, not the debug text colour
        };
        CMessageSettings() : m_Place(PLACE_TOP_LEFT), m_Color(0, 0, 0, 0), m_Flags(0) {}
        CMessageSettings(PlaceType place, color c) : m_Place(place), m_Color(c), m_Flags(FLAG_OWN_COLOUR) {}

        PlaceType m_Place;
        color     m_Color;
        u8        m_Flags;
    };

    CDebugMessages();
    ~CDebugMessages();
    CDebugMessages(const CDebugMessages&)            = delete;
    CDebugMessages& operator=(const CDebugMessages&) = delete;

    void Add(const void* owner, PlaceType place, f32 lifetime, const char* text);
    void Add(const void* owner, const CMessageSettings& settings, f32 lifetime, const char* text);
    // Formats into a bounded buffer; a longer text is cut.
    void Addf(const void* owner, PlaceType place, f32 lifetime, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void Addf(const void* owner, const CMessageSettings& settings, f32 lifetime, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // The owner's message in any place; null for a null owner.
    CDebugMessage* Find(const void* owner) const;

    void Update(f32 dt);
    // Prints every place in the game's debug font (font 2); nothing without it.
    void Render() const;

    // Where Render puts each piece of text, measured in FONT: top-left corner
    // in pixels on a screen of the given size, and its colour.
    typedef void (*PlaceFn)(f32 x, f32 y, const char* text, color c, void* context);
    void Place(const CFont& font, f32 screenWidth, f32 screenHeight, PlaceFn place, void* context) const;

    const std::vector<CDebugMessage*>& Messages(PlaceType place) const { return m_Lists[place]; }

private:
    // The owner's record, or a new one at the end of the place's list, with
    // the text and lifetime set.
    CDebugMessage* Take(const void* owner, s32 place, f32 lifetime, const char* text);
    void           Store(CDebugMessage* m, const char* text);
    void AddV(const void* owner, s32 place, const CMessageSettings& settings, f32 lifetime, const char* format,
              va_list args);

    std::vector<CDebugMessage*> m_Lists[PLACE_COUNT];
    CDebugMessageAllocator*     m_pAllocator;
};

// One line of debug text; a pooled record.
struct CDebugMessage
{
    enum
    {
        INLINE_SIZE = 100, // texts shorter than this live in the record
    };
    const void*                      m_Owner = nullptr;
    x_std::string                    m_LongText;
    const char*                      m_Text = nullptr; // m_Inline, or null for m_LongText
    char                             m_Inline[INLINE_SIZE];
    f32                              m_Lifetime = 0.0f;
    CDebugMessages::CMessageSettings m_Settings;

    const char* Text() const { return m_Text ? m_Text : m_LongText.c_str(); }
};

// Message records: a first pool of 50 on first use, up to two more pools
// of 50 as they fill, the heap beyond that.
class CDebugMessageAllocator
{
public:
    enum
    {
        POOL_RECORDS = 50,
        MAX_POOLS    = 3,
    };
    ~CDebugMessageAllocator();
    void* Allocate();
    void  Free(void* record);
    s32   PoolCount() const { return m_PoolCount; }
    bool  InPool(const void* record) const { return PoolOf(record) >= 0; }

private:
    struct Pool
    {
        unsigned char* memory   = nullptr;
        void*          freeList = nullptr;
    };
    s32  PoolOf(const void* record) const;
    Pool m_Pools[MAX_POOLS];
    s32  m_PoolCount = 0;
};
