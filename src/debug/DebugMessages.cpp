/*
 * Keeps timed text messages in one list per screen corner and lays them out on screen. The Add and
 * Addf calls end in Take, which reuses the owner's record or builds one in memory from the pooled
 * allocator, and Store copies the text into it. Update counts lifetimes down and gives expired
 * records back. Render fetches the font and screen size, and Place walks the lists, groups
 * messages into lines and passes each piece to a callback. The lists own their records, so removal
 * means running the destructor and then freeing the memory, in that order.
 */
#include "debug/DebugMessages.h"

#include "base/x_printf.h"
#include "data/text/Font.h"
#include "debug/DebugSettings.h"
#include "debug/DebugTextServices.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace
{
// The font every debug menu and the corner messages print with.
constexpr s32 kDebugFontId = 2;
} // namespace

// Releases the pools as raw bytes: no record destructors run here, and records from the heap are
// not tracked. The owner of the records must destroy and free them first.
CDebugMessageAllocator::~CDebugMessageAllocator()
{
    for (s32 i = 0; i < m_PoolCount; ++i)
        delete[] m_Pools[i].memory;
}

// Finds the pool by address range. A result of -1 means the record came from the heap.
s32 CDebugMessageAllocator::PoolOf(const void* record) const
{
    const unsigned char* p = (const unsigned char*)record;
    for (s32 i = 0; i < m_PoolCount; ++i)
        if (p >= m_Pools[i].memory && p < m_Pools[i].memory + POOL_RECORDS * sizeof(CDebugMessage))
            return i;
    return -1;
}

// Returns raw memory; the caller must construct the record in it. Pools are tried in order, so a
// later pool serves only when those before it are full.
void* CDebugMessageAllocator::Allocate()
{
    // Needs no end condition: a pool added in the loop has free records, so that same pass returns
    // one.
    for (s32 i = 0;; ++i)
    {
        if (i == m_PoolCount)
        {
            // With three pools of 50 in use, the 151st live record comes from the heap.
            if (m_PoolCount == MAX_POOLS)
                return ::operator new(sizeof(CDebugMessage));
            // A new pool: its records threaded into a free list.
            Pool& pool  = m_Pools[m_PoolCount++];
            pool.memory = new unsigned char[POOL_RECORDS * sizeof(CDebugMessage)];
            // Threads from the last record to the first, so records are handed out in rising
            // address order. The last record gets the initial null link, which ends the list.
            for (s32 r = POOL_RECORDS - 1; r >= 0; --r)
            {
                void* record    = pool.memory + r * sizeof(CDebugMessage);
                *(void**)record = pool.freeList;
                pool.freeList   = record;
            }
        }
        Pool& pool = m_Pools[i];
        if (pool.freeList)
        {
            // A free record keeps the link to the next one in its own first bytes. The link must
            // be read before the caller constructs a message over it.
            void* record  = pool.freeList;
            pool.freeList = *(void**)record;
            return record;
        }
    }
}

// Expects a record whose destructor has already run, since the link written below overwrites its
// first bytes. Pool memory is kept for reuse until the allocator itself is destroyed.
void CDebugMessageAllocator::Free(void* record)
{
    const s32 i = PoolOf(record);
    if (i < 0)
    {
        ::operator delete(record);
        return;
    }
    *(void**)record     = m_Pools[i].freeList;
    // The record goes to the head of the list, so it is the next one this pool hands out.
    m_Pools[i].freeList = record;
}

CDebugMessages::CDebugMessages() : m_pAllocator(new CDebugMessageAllocator) {}

// Records are destroyed and freed while the allocator still exists; deleting it first would pull
// the pool memory from under them.
CDebugMessages::~CDebugMessages()
{
    for (std::vector<CDebugMessage*>& list : m_Lists)
        for (CDebugMessage* m : list)
        {
            // The records were built with placement new, so the destructor is called by hand. It
            // releases the memory of a long text.
            m->~CDebugMessage();
            m_pAllocator->Free(m);
        }
    delete m_pAllocator;
}

// Searches the four lists in place order and compares addresses without reading through them. As a
// null owner finds nothing, each message added with one becomes a new record.
CDebugMessage* CDebugMessages::Find(const void* owner) const
{
    if (!owner)
        return nullptr;
    for (const std::vector<CDebugMessage*>& list : m_Lists)
        for (CDebugMessage* m : list)
            if (m->m_Owner == owner)
                return m;
    return nullptr;
}

// Copies the text, so the caller's buffer may go away afterwards. A null text is stored as an
// empty one.
void CDebugMessages::Store(CDebugMessage* m, const char* text)
{
    if (!text)
        text = "";
    const size_t n = std::strlen(text);
    // The terminator must fit too: 99 characters go into the record, 100 go to the long string.
    if (n < CDebugMessage::INLINE_SIZE)
    {
        std::memcpy(m->m_Inline, text, n + 1);
        // The pointer leads into the record itself, so a record must not be moved or copied
        // bytewise. The lists hold pointers and can grow or shrink without disturbing it.
        m->m_Text = m->m_Inline;
    }
    else
    {
        m->m_LongText = text;
        // Null tells Text() to ask the long string. When a short text replaces a long one, the old
        // string stays but the pointer set above hides it.
        m->m_Text     = nullptr;
    }
}

// For a known owner the place is ignored, and the text and lifetime are replaced, so adding again
// restarts the countdown. The settings are left for the caller to assign.
CDebugMessage* CDebugMessages::Take(const void* owner, s32 place, f32 lifetime, const char* text)
{
    CDebugMessage* m = Find(owner);
    if (!m)
    {
        // An owner's message stays in the place it was first put.
        m = new (m_pAllocator->Allocate()) CDebugMessage;
        // The unsigned comparison also catches negative places: -1 becomes a huge number and falls
        // back to the top left.
        m_Lists[(u32)place < PLACE_COUNT ? place : PLACE_TOP_LEFT].push_back(m);
    }
    Store(m, text);
    m->m_Owner    = owner;
    m->m_Lifetime = lifetime;
    return m;
}

// Replaces the settings as a whole, flags included. The list a message sits in decides its corner,
// so a new m_Place on a known owner does not move it.
void CDebugMessages::Add(const void* owner, const CMessageSettings& settings, f32 lifetime, const char* text)
{
    Take(owner, settings.m_Place, lifetime, text)->m_Settings = settings;
}

// Resets the settings to their defaults, so an owner that had its own colour or the same-line flag
// loses them. The stored m_Place becomes top left whatever the place, which is harmless because
// the layout goes by list.
void CDebugMessages::Add(const void* owner, PlaceType place, f32 lifetime, const char* text)
{
    Take(owner, place, lifetime, text)->m_Settings = CMessageSettings();
}

// Shared by both Addf forms. The place is passed apart from the settings because one form has
// default settings, whose own place would be top left.
void CDebugMessages::AddV(const void* owner, s32 place, const CMessageSettings& settings, f32 lifetime,
                          const char* format, va_list args)
{
    // The buffer can live on the stack because Store copies the text before this method returns.
    char text[2048];
    x_vsnprintf(text, sizeof(text), format, args);
    Take(owner, place, lifetime, text)->m_Settings = settings;
}

void CDebugMessages::Addf(const void* owner, PlaceType place, f32 lifetime, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddV(owner, place, CMessageSettings(), lifetime, format, args);
    va_end(args);
}

void CDebugMessages::Addf(const void* owner, const CMessageSettings& settings, f32 lifetime, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddV(owner, settings.m_Place, settings, lifetime, format, args);
    va_end(args);
}

// Compacts each list in place and keeps the order of the survivors.
void CDebugMessages::Update(f32 dt)
{
    for (std::vector<CDebugMessage*>& list : m_Lists)
    {
        size_t kept = 0;
        for (CDebugMessage* m : list)
        {
            // Negative lifetimes are left alone and last until replaced. A counted lifetime that
            // drops to zero or below is removed in the same pass, so it cannot be mistaken for an
            // endless one. With steps of 0.25, a lifetime of 0.5 goes to 0.25 and is removed at 0;
            // a lifetime of 0 goes in the first Update.
            if (m->m_Lifetime >= 0.0f)
            {
                m->m_Lifetime -= dt;
                if (m->m_Lifetime <= 0.0f)
                {
                    m->~CDebugMessage();
                    m_pAllocator->Free(m);
                    continue;
                }
            }
            // The write index never passes the read position, so only entries already visited are
            // overwritten.
            list[kept++] = m;
        }
        // Cuts off the tail, whose pointers were either freed or already copied forward.
        list.resize(kept);
    }
}

// Only computes positions and calls back; it draws nothing itself. Text starts a tenth of the
// screen in from the edges: on 640 by 480, left is x 64, right is x 576, top is y 48 and bottom is
// y 432.
void CDebugMessages::Place(const CFont& font, f32 screenWidth, f32 screenHeight, PlaceFn place, void* context) const
{
    for (s32 p = 0; p < PLACE_COUNT; ++p)
    {
        const std::vector<CDebugMessage*>& list   = m_Lists[p];
        const bool                         right  = p == PLACE_TOP_RIGHT || p == PLACE_BOTTOM_RIGHT;
        const bool                         bottom = p == PLACE_BOTTOM_LEFT || p == PLACE_BOTTOM_RIGHT;
        const f32                          x      = (right ? 0.9f : 0.1f) * screenWidth;
        f32                                y      = (bottom ? 0.9f : 0.1f) * screenHeight;

        // A line is a message and the run of same-line messages after it.
        // Top places go down from the first line, bottom places up from the last.
        const s32 count = (s32)list.size();
        // Bottom corners start with the newest message, which therefore sits lowest, with older
        // lines stacked above it.
        s32       line  = bottom ? count - 1 : 0;
        while (bottom ? line >= 0 : line < count)
        {
            // Finds the messages sharing this line. For A, B with the same-line flag, then C, the
            // top walk takes A and B, then C; the bottom walk takes C, then goes back from B to A.
            // Both give the same groups. A flagged message at the head of the list simply starts a
            // line.
            s32 first = line, last = line;
            if (bottom)
                while (first > 0 && (list[first]->m_Settings.m_Flags & CMessageSettings::FLAG_SAME_LINE))
                    --first;
            else
                while (last + 1 < count && (list[last + 1]->m_Settings.m_Flags & CMessageSettings::FLAG_SAME_LINE))
                    ++last;

            // The line is measured before it is placed, because right corners need its full width
            // and bottom corners its height. The tallest piece sets the height.
            f32 lineWidth = 0.0f, lineHeight = 0.0f;
            for (s32 i = first; i <= last; ++i)
            {
                f32 w, h;
                font.GetSize(list[i]->Text(), w, h);
                lineWidth += w;
                lineHeight = h > lineHeight ? h : lineHeight;
            }
            // In bottom corners y is the lower edge of the line, in top corners the upper edge. In
            // right corners the line ends at x: one 100 wide with x 576 starts at 476.
            const f32 top = bottom ? y - lineHeight : y;
            f32       at  = right ? x - lineWidth : x;
            for (s32 i = first; i <= last; ++i)
            {
                const CDebugMessage& m = *list[i];
                // The shared text colour is read at layout time, so changing that setting also
                // recolours messages already on screen.
                const color          c = (m.m_Settings.m_Flags & CMessageSettings::FLAG_OWN_COLOUR)
                                             ? m.m_Settings.m_Color
                                             : DebugSettings::Miscellaneous.m_TextColor;
                place(at, top, m.Text(), c, context);
                f32 w, h;
                font.GetSize(m.Text(), w, h);
                at += w;
            }
            // Moves on by the height of this line, so lines of different heights do not overlap.
            y += bottom ? -lineHeight : lineHeight;
            line = bottom ? first - 1 : last + 1;
        }
    }
}

void CDebugMessages::Render() const
{
    const CFont* font   = DebugTextServices::Font(kDebugFontId);
    f32          width  = 0.0f;
    f32          height = 0.0f;
    // Without a font or a screen size there is nothing to lay out; the messages stay in their
    // lists, and Update still ages them.
    if (!font || !DebugTextServices::ScreenSize(width, height))
        return;
    // The callback is a plain function pointer, so the lambda can capture nothing. The font
    // travels through the context pointer, which drops its const, and the lambda puts that back.
    Place(
        *font, width, height,
        [](f32 x, f32 y, const char* text, color c, void* context)
        { ((const CFont*)context)->PrintString(x, y, text, c, 1.0f, 1.0f, 0, 0, 0, 0, nullptr); },
        (void*)font);
}
