/*
 * Browses the actors of the game's levels and prints the chosen actor's details into fixed rows.
 * Left and right move the level or actor selection, depending on the focused row, while Update
 * checks the selection against the live level stack and rewrites the row texts. Levels and actors
 * are held as plain pointers that the game may delete, so DropGoneLevel has to run before a level
 * is walked, and HasActor before an actor is read.
 */
#include "devtools/menus/ActorDebugMenu.h"

#include "actors/ActorTypeInfo.h"
#include "debug/DebugI.h"
#include "devtools/IntegerEnumerationVariableWidget.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ui/TextValuePairWidget.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const CProperty::CEnumeration CActorDebugMenu::ListKindEnumerations[] = {
    {"Order", 0},
    {"Name", 1},
    {"Type", 2},
    {nullptr, 0},
};

namespace
{
int BrowserStackSize() { return g_Game ? (int)g_Game->m_LevelStack.size() : 0; }

// Null for an index outside the stack, so callers can pass size - 1 even for an empty stack: that
// asks for -1.
CLevel* BrowserLevel(int i) { return i >= 0 && i < BrowserStackSize() ? g_Game->m_LevelStack[(size_t)i] : nullptr; }

int BrowserLevelIndex(const CLevel* level) { return g_Game && level ? g_Game->LevelIndex(level) : -1; }

CTextValuePairWidget* AddBrowserRow(CWidget& to, unsigned int flags, const char* label)
{
    CTextValuePairWidget* row = new (std::nothrow) CTextValuePairWidget(flags, label, nullptr);
    CStandardDebugMenu::AddRow(to, row);
    return row;
}
} // namespace

CWidget* CActorDebugMenu::Make() { return new (std::nothrow) CActorDebugMenu(CJoystick()); }

CActorDebugMenu::CActorDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Actors", nullptr));
    m_LevelRow = AddBrowserRow(*this, SUB_ENTRY_FLAGS, "Level");
    AddRow(*this, new (std::nothrow)
                      CIntegerEnumerationVariableWidget(SUB_ENTRY_FLAGS, "By", ListKindEnumerations, &m_ListKind, 0));
    m_TypeRow     = AddBrowserRow(*this, SUB_ENTRY_FLAGS, "Type");
    m_ActorRow    = AddBrowserRow(*this, SUB_ENTRY_FLAGS, "Actor");
    m_IdRow       = AddBrowserRow(*this, SUB_ENTRY_FLAGS, "Id");
    m_PositionRow = AddBrowserRow(*this, SUB_ENTRY_FLAGS, "Pos");
    m_AddressRow  = AddBrowserRow(*this, ENTRY_FLAGS, "Address");
    FocusFirstAndRepeat();
    // Level before actor: SelectNextActor has nothing to walk until m_Level is set. It is still
    // null here, so this call picks the bottom level.
    SelectNextLevel();
    SelectNextActor();
}

CActorDebugMenu::~CActorDebugMenu() = default;

void CActorDebugMenu::SelectNextLevel()
{
    // With no level chosen the call only picks the bottom one; further calls step up and stop at
    // the top without wrapping.
    if (!m_Level)
    {
        m_Level = BrowserLevel(0);
        return;
    }
    const int i = BrowserLevelIndex(m_Level);
    if (i >= 0 && i + 1 < BrowserStackSize())
    {
        m_Level = BrowserLevel(i + 1);
        // The old actor belongs to the level just left, so it is forgotten and Update looks for a
        // new one.
        m_Actor = nullptr;
        Refresh();
    }
}

void CActorDebugMenu::SelectPreviousLevel()
{
    if (!m_Level)
    {
        m_Level = BrowserLevel(BrowserStackSize() - 1);
        return;
    }
    const int i = BrowserLevelIndex(m_Level);
    if (i > 0)
    {
        m_Level = BrowserLevel(i - 1);
        m_Actor = nullptr;
        Refresh();
    }
}

void CActorDebugMenu::SelectNextActor()
{
    DropGoneLevel();
    if (!m_Level)
    {
        m_Actor = nullptr;
        return;
    }
    if (m_ListKind == LIST_BY_ORDER)
        SelectNextActorByOrder();
    else if (m_ListKind == LIST_BY_NAME)
        SelectNextActorByName();
    else
        SelectNextActorByType();
}

void CActorDebugMenu::SelectPreviousActor()
{
    DropGoneLevel();
    if (!m_Level)
    {
        m_Actor = nullptr;
        return;
    }
    if (m_ListKind == LIST_BY_ORDER)
        SelectPreviousActorByOrder();
    else if (m_ListKind == LIST_BY_NAME)
        SelectPreviousActorByName();
    else
        SelectPreviousActorByType();
}

// Finds the current actor by walking from the start, then takes the one after it. At the last
// actor the selection stays put; an actor no longer in the level is left for Refresh to notice.
void CActorDebugMenu::SelectNextActorByOrder()
{
    CLevel::CDeepIterator it(*m_Level);
    if (!m_Actor)
    {
        m_Actor = it.Actor();
        return;
    }
    for (; it.Actor(); ++it)
        if (it.Actor() == m_Actor)
        {
            ++it;
            if (it.Actor())
                m_Actor = it.Actor();
            return;
        }
}

// Walks forward and remembers the actor just passed. With actors A, B, C and C selected, previous
// is B when C is met, so B is chosen; with A selected, previous is still null and A stays.
void CActorDebugMenu::SelectPreviousActorByOrder()
{
    CLevel::CDeepIterator it(*m_Level);
    if (!m_Actor)
    {
        m_Actor = it.Actor();
        return;
    }
    CActor* previous = nullptr;
    for (; it.Actor(); ++it)
    {
        if (it.Actor() == m_Actor)
        {
            if (previous)
                m_Actor = previous;
            return;
        }
        previous = it.Actor();
    }
    // No longer in the level: the last actor.
    m_Actor = previous;
}

// Compares addresses only, so it can be asked about an actor that has already been deleted.
bool CActorDebugMenu::HasActor(const CActor* actor) const
{
    if (!m_Level)
        return false;
    for (CLevel::CDeepIterator it(*m_Level); it.Actor(); ++it)
        if (it.Actor() == actor)
            return true;
    return false;
}

void CActorDebugMenu::DropGoneLevel()
{
    // A level gone from the stack may be deleted: never walk it.
    if (m_Level && BrowserLevelIndex(m_Level) < 0)
    {
        m_Level = nullptr;
        m_Actor = nullptr;
    }
}

// Runs in Update before the row texts are written, so that a deleted actor is not read. A missing
// level is replaced by the top one of the stack; its actor is looked for at the next Update.
void CActorDebugMenu::Refresh()
{
    DropGoneLevel();
    if (!m_Level)
        m_Level = BrowserLevel(BrowserStackSize() - 1);
    else if (m_Actor && !HasActor(m_Actor))
    {
        m_Message     = "Previous object was deleted";
        m_MessageTime = 3.0f;
        m_Actor       = nullptr;
    }
}

void CActorDebugMenu::SetValue(CTextValuePairWidget* row, const char* text)
{
    if (row && row->m_pValue)
        row->m_pValue->m_Text = text;
}

void CActorDebugMenu::Update(float dt)
{
    if (m_MessageTime > 0.0f)
        m_MessageTime -= dt;
    const int kind = m_ListKind;
    if (!m_Level)
    {
        SelectNextLevel();
        SelectNextActor();
    }
    else if (!m_Actor)
        SelectNextActor();
    Refresh();

    char text[256];
    if (m_Level)
    {
        const char* name = m_Level->FileName();
        if (!name || !*name)
            name = m_Level->m_Properties.m_FirstName.c_str();
        const size_t length = std::strlen(name);
        // A longer name shows only its last 40 characters: one of 55 is printed from offset 15 on.
        std::snprintf(text, sizeof text, "%s [%i]", length > 40 ? name + (length - 40) : name,
                      (int)m_Level->m_TopActors.size());
        SetValue(m_LevelRow, text);
    }
    else
        SetValue(m_LevelRow, "<none>");
    if (m_Actor)
    {
        SetValue(m_ActorRow, m_Actor->IdText());
        const CActorTypeInfo* type = m_Actor->ActorTypeInfo();
        std::snprintf(text, sizeof text, "%s [%i]", type ? type->Name() : "", -666);
        SetValue(m_TypeRow, text);
        std::snprintf(text, sizeof text, "%i", (int)m_Actor->m_InstanceId);
        SetValue(m_IdRow, text);
        const vector3& p = m_Actor->m_Position;
        std::snprintf(text, sizeof text, "[%7.3f,%7.3f,%7.3f]", p.x, p.y, p.z);
        SetValue(m_PositionRow, text);
        // The whole address: ours are 64-bit.
        std::snprintf(text, sizeof text, "0x%llx", (unsigned long long)(uintptr_t)m_Actor);
        SetValue(m_AddressRow, text);
    }
    else
    {
        SetValue(m_ActorRow, "<none>");
        SetValue(m_TypeRow, "<none>");
        SetValue(m_IdRow, "");
        SetValue(m_PositionRow, "");
        SetValue(m_AddressRow, "");
    }
    CStandardDebugMenu::Update(dt);
    // The "By" row may have changed m_ListKind during the base Update. The choice then starts
    // over: by order picks the first actor, the other kinds leave none chosen.
    if (m_ListKind != kind)
    {
        m_Actor = nullptr;
        SelectNextActor();
    }
}

// Rows this menu steps itself are recognised by pointer. The null test on focus keeps a row that
// failed to allocate from matching when nothing is focused.
int CActorDebugMenu::HandleLeft()
{
    const CWidget* focus = FinalFocus();
    if (focus && focus == m_LevelRow)
        SelectPreviousLevel();
    else if (focus && focus == m_ActorRow)
        SelectPreviousActor();
    else if (focus && focus == m_TypeRow)
    {
        if (m_ListKind == LIST_BY_TYPE)
            SelectPreviousType();
    }
    else
        CStandardDebugMenu::HandleLeft();
    return 1;
}

int CActorDebugMenu::HandleRight()
{
    const CWidget* focus = FinalFocus();
    if (focus && focus == m_LevelRow)
        SelectNextLevel();
    else if (focus && focus == m_ActorRow)
        SelectNextActor();
    else if (focus && focus == m_TypeRow)
    {
        if (m_ListKind == LIST_BY_TYPE)
            SelectNextType();
    }
    else
        CStandardDebugMenu::HandleRight();
    return 1;
}

void CActorDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_Message, m_MessageTime);
}
