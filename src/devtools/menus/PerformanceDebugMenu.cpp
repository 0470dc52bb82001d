/*
 * Possesses actors with debug demons and records, plays, edits and saves performances, which are
 * kept in groups on a level. The current level, group and performance live in one global selection
 * that outlasts the menu; the constructor drops it when the level has changed. Accept and Left or
 * Right act by the identifier of the focused row. Choosers write an index into a pending member,
 * which the next Update turns into a selection. Update also copies the selected items' numbers
 * into menu members, lets the widgets edit them, and copies them back.
 */
#include "devtools/menus/PerformanceDebugMenu.h"

#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorJoystick.h"
#include "debug/DebugSettings.h"
#include "devtools/DebugDemon.h"
#include "game/Game.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"
#include "game/cinema/PerformanceGroups.h"
#include "game/level/Level.h"
#include "ui/CompactTwoChoiceWidget.h"
#include "ui/DebugTextListWidget.h"
#include "ui/TextValuePairWidget.h"

#include <cstdarg>
#include <cstdio>
#include <new>

// Holds a level pointer and two indexes, -1 meaning none. As it outlasts the level it points to,
// ForgetLevel has to be called before that level goes away.
CSelectedPerformanceInfo g_SelectedPerformanceInfo;

// These are static, so the controller and recording choices are still there when the menu is
// opened again. The controller number counts from 0 here and from 1 on screen.
int                                       CPerformanceDebugMenu::m_HostJoystick          = 0;
CPerformanceDebugMenu::StartRecordingType CPerformanceDebugMenu::m_StartRecordingKind    = START_IMMEDIATELY;
int                                       CPerformanceDebugMenu::m_EditPerformanceKind   = 0;
float                                     CPerformanceDebugMenu::m_SampleTime            = 0.0333f;
float                                     CPerformanceDebugMenu::m_SynchronizationPeriod = 1.5f;

namespace
{
const char* const kUnsaved = "***** Current group has unsaved changes.";

// The value half of a label-value row, else the row itself.
CWidget* ValueOf(CWidget* row)
{
    // A pair's label must stay as it is, so new text goes to its value widget. A pair without one
    // falls back to the row itself.
    if (CTextValuePairWidget* pair = dynamic_cast<CTextValuePairWidget*>(row))
        return pair->m_pValue ? pair->m_pValue : row;
    return row;
}

void SetText(CWidget* row, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetText(CWidget* row, const char* format, ...)
{
    // Rows the constructor left out or could not allocate are null, so Update can set their texts
    // without testing each one.
    if (!row)
        return;
    char    text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ValueOf(row)->m_Text = text;
}

// The identifier is what HandleAccept and Step switch on, so a row that should react needs one of
// its own.
CWidget* Entry(CWidget& to, unsigned int flags, const char* text, u32 id)
{
    CWidget* row = CStandardDebugMenu::AddRow(to, CWidget::TextWidget(flags, text, nullptr));
    if (row)
        row->m_Identifier = id;
    return row;
}

CWidget* LabelValue(CWidget& to, const char* label, u32 id)
{
    CWidget* row = CStandardDebugMenu::AddRow(
        to, new (std::nothrow) CTextValuePairWidget(CStandardDebugMenu::SUB_ENTRY_FLAGS, label, ""));
    if (row)
        row->m_Identifier = id;
    return row;
}

CDebugDemons* DemonsOf(CLevel* level) { return level ? level->m_pDebugDemons : nullptr; }

CDebugDemon* DemonAt(CLevel* level, size_t i)
{
    CDebugDemons* demons = DemonsOf(level);
    // The bounds check also catches a negative index: cast to size_t it becomes huge and the
    // result is null.
    if (!demons || i >= demons->m_Demons.size())
        return nullptr;
    return demons->m_Demons[i];
}

// The live demon whose host controller is NUMBER, or null.
CDebugDemon* DemonOfHostJoystick(CLevel* level, int number)
{
    CDebugDemons* demons = DemonsOf(level);
    // The null test sits in the loop condition, so a level without demons simply gives no match.
    // The first demon with that host controller wins.
    for (size_t i = 0; demons && i < demons->m_Demons.size(); ++i)
        if (CDebugDemon* demon = DemonAt(level, i))
            if ((int)demon->m_HostJoystick.Number() == number)
                return demon;
    return nullptr;
}

int GroupCount(CLevel* level)
{
    return level && level->m_pPerformanceGroups ? level->m_pPerformanceGroups->Count() : 0;
}
} // namespace

// ---- The selection ----------------------------------------------------------------

CPerformanceGroups* CSelectedPerformanceInfo::Groups() const
{
    return m_pLevel ? m_pLevel->m_pPerformanceGroups : nullptr;
}

CPerformanceGroup* CSelectedPerformanceInfo::Group() const
{
    // The selection is resolved step by step from level to groups to group to performance. A
    // missing link gives null, so callers test just the end of the chain.
    CPerformanceGroups* groups = Groups();
    return groups && m_GroupIndex >= 0 ? groups->Group(m_GroupIndex) : nullptr;
}

const char* CSelectedPerformanceInfo::GroupName() const
{
    const CPerformanceGroup* group = Group();
    return group ? group->Name() : "";
}

CPerformance* CSelectedPerformanceInfo::Performance() const
{
    const CPerformanceGroup* group = Group();
    // The index is checked against the present count on every call, so one left over from a longer
    // group gives null instead of reading past the end.
    if (!group || m_PerformanceIndex < 0 || m_PerformanceIndex >= group->Count())
        return nullptr;
    return group->Performance(m_PerformanceIndex);
}

CActor* CSelectedPerformanceInfo::FindPerformer() const
{
    const CPerformance* performance = Performance();
    // The performer is the actor in the selected level that bears the performance's name; renaming
    // either one breaks the link.
    return performance && m_pLevel ? m_pLevel->FindActor(performance->Name()) : nullptr;
}

namespace
{
// Steps through a ring in which "none" sits between last and first. With 3 entries, going up from
// 2 gives -1, and going up again gives 0; going down from -1 gives 2. An empty list always gives
// -1.
int Neighbour(int index, int count, int direction)
{
    if (count <= 0)
        return -1;
    if (index < 0)
        return direction > 0 ? 0 : count - 1;
    const int next = index + direction;
    return next >= 0 && next < count ? next : -1;
}
} // namespace

int CSelectedPerformanceInfo::NextGroup() const
{
    const CPerformanceGroups* groups = Groups();
    return groups ? Neighbour(m_GroupIndex, groups->Count(), +1) : -1;
}

int CSelectedPerformanceInfo::PreviousGroup() const
{
    const CPerformanceGroups* groups = Groups();
    return groups ? Neighbour(m_GroupIndex, groups->Count(), -1) : -1;
}

int CSelectedPerformanceInfo::NextPerformance() const
{
    const CPerformanceGroup* group = Group();
    return group ? Neighbour(m_PerformanceIndex, group->Count(), +1) : -1;
}

int CSelectedPerformanceInfo::PreviousPerformance() const
{
    const CPerformanceGroup* group = Group();
    return group ? Neighbour(m_PerformanceIndex, group->Count(), -1) : -1;
}

// The indexes have no meaning in another level, so both are cleared. The unsaved mark is left
// alone; SelectGroup and ForgetLevel clear it.
void CSelectedPerformanceInfo::SelectLevel(CLevel* level)
{
    m_pLevel           = level;
    m_GroupIndex       = -1;
    m_PerformanceIndex = -1;
}

// Drops the unsaved mark along with the old performance index, so callers must check the mark
// before changing group, as Step and HandleAccept do.
void CSelectedPerformanceInfo::SelectGroup(int index)
{
    m_GroupIndex       = index;
    m_PerformanceIndex = -1;
    m_UnsavedChanges   = 0;
}

void CSelectedPerformanceInfo::SelectPerformance(int index)
{
    const CPerformanceGroup* group = Group();
    // An index out of range, or the lack of a group, ends as -1, so the stored index fits the
    // group at the time of selection.
    m_PerformanceIndex             = group && index >= 0 && index < group->Count() ? index : -1;
}

void CSelectedPerformanceInfo::UnloadGroup()
{
    CSelectedPerformanceInfo& s      = g_SelectedPerformanceInfo;
    CPerformanceGroups*       groups = s.Groups();
    // The unload needs the old index, so it has to come before SelectGroup(-1) wipes it.
    if (groups && s.m_GroupIndex >= 0)
        groups->UnloadGroup(s.m_GroupIndex);
    s.SelectGroup(-1);
}

void CSelectedPerformanceInfo::ForgetLevel(const CLevel* level)
{
    CSelectedPerformanceInfo& s = g_SelectedPerformanceInfo;
    // Compares pointers only. A call for another level, or for null, leaves the selection
    // untouched.
    if (level && s.m_pLevel == level)
    {
        s.SelectLevel(nullptr);
        s.m_UnsavedChanges = 0;
    }
}

// The old group is unloaded whatever happens next, so an index of -1 means "select none", and a
// failed load also ends with no group.
void UseGroup(CLevel* level, int index)
{
    CSelectedPerformanceInfo::UnloadGroup();
    if (index >= 0 && level && level->m_pPerformanceGroups && level->m_pPerformanceGroups->LoadGroup(index))
    {
        // SelectLevel resets the group index to -1, so it must run before SelectGroup.
        g_SelectedPerformanceInfo.SelectLevel(level);
        g_SelectedPerformanceInfo.SelectGroup(index);
    }
}

// On failure the message names the performance, but it stays empty if none was selected. On
// success the group is also told that it is being played.
bool PlayPerformance(x_std::string& message)
{
    message                   = "";
    CPerformance* performance = g_SelectedPerformanceInfo.Performance();
    if (!performance)
        return false;
    CLevel* level = g_SelectedPerformanceInfo.Level();
    if (level && performance->StartPlaying(*level))
    {
        if (CPerformanceGroups* groups = g_SelectedPerformanceInfo.Groups())
            groups->NoteGroupIsBeingPlayed(g_SelectedPerformanceInfo.m_GroupIndex);
        return true;
    }
    char text[160];
    snprintf(text, sizeof(text), "Could not start '%s'", performance->Name());
    message = text;
    return false;
}

// ---- The menu ---------------------------------------------------------------------

CWidget* CPerformanceDebugMenu::Make() { return new (std::nothrow) CPerformanceDebugMenu(CJoystick()); }

CLevel* CPerformanceDebugMenu::GameLevel()
{
    if (!g_Game || g_Game->m_LevelStack.empty())
        return nullptr;
    const std::vector<CLevel*>& stack = g_Game->m_LevelStack;
    // Takes the level just below the top one, where the game runs while the menu occupies the top.
    // With stack [game, menu] that is index 0; a stack of one gives its single level.
    return stack.size() == 1 ? stack[0] : stack[stack.size() - 2];
}

CPerformanceDebugMenu::CPerformanceDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Performances", nullptr));
    AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));

    // A demon of this controller is seeking while it has no host yet.
    CLevel*       game    = GameLevel();
    CDebugDemons* demons  = DemonsOf(game);
    int           seeking = 0, hosting = 0;
    // Fills both numbers for this menu's controller; without a demon list they stay 0, which reads
    // as "no demon yet".
    if (demons)
        demons->CheckDemons(seeking, hosting, joystick);
    if (!seeking && !hosting)
        m_pPossessEntry = Entry(*this, SUB_ENTRY_FLAGS, "", ID_POSSESS);
    // The proxy switch needs a remembered actor name, so it is missing until an ordinary
    // possession has left one.
    if (!hosting && CDebugDemon::m_NameOfLastNonProxyPossessedActor[0])
    {
        char text[240];
        snprintf(text, sizeof(text), "Possess as proxy for '%s'", CDebugDemon::m_NameOfLastNonProxyPossessedActor);
        m_pProxyEntry = AddRow(*this, BooleanWidget(SUB_ENTRY_FLAGS, text, &CDebugDemon::m_PossessAsProxy, 0));
    }
    // Release rows follow one another in the order of the demon list. HandleAccept works out the
    // demon from a row's distance to the first, so no other row may be put between them.
    if (!seeking)
        for (size_t i = 0; demons && i < demons->m_Demons.size(); ++i)
            if (CDebugDemon* demon = DemonAt(game, i))
            {
                char text[160];
                snprintf(text, sizeof(text), "Release '%s'", demon->Host() ? demon->Host()->m_RunTimeName.c_str() : "");
                CWidget* row = Entry(*this, SUB_ENTRY_FLAGS, text, ID_RELEASE);
                if (!m_pFirstReleaseEntry)
                    m_pFirstReleaseEntry = row;
            }

    AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));
    m_pGroupEntry = Entry(*this, SUB_ENTRY_FLAGS, "", ID_GROUP);

    m_pMenuLevel = g_Game ? g_Game->TopmostLevel(1, false, false) : nullptr;
    // A selection kept from an earlier opening may belong to another level, where its group index
    // would name a different group. It is dropped with a warning, and Update then selects this
    // menu's level.
    if (g_SelectedPerformanceInfo.Level() && g_SelectedPerformanceInfo.Level() != m_pMenuLevel)
    {
        if (g_Game)
            g_Game->LogWarning("Level changed during performance group edit");
        g_SelectedPerformanceInfo.SelectLevel(nullptr);
    }

    const bool hasGroups = GroupCount(m_pMenuLevel) > 0;
    // Without groups neither container is built and the row pointers inside stay null, which
    // SetText accepts.
    if (hasGroups)
    {
        m_pGroupContainer =
            AddRow(*this, new (std::nothrow) CWidget(FLAG_UP_DOWN | FLAG_BELOW_PREVIOUS | FLAG_FOCUSABLE, nullptr));
        if (m_pGroupContainer)
        {
            CWidget& to                     = *m_pGroupContainer;
            m_pGroupContainer->m_Identifier = ID_GROUP_CONTAINER;
            m_pRecordEntry                  = LabelValue(to, "Record new performance", ID_RECORD);
            Entry(to, SUB_ENTRY_FLAGS, "Stop recording performance", ID_STOP_RECORDING);
            Entry(to, SUB_ENTRY_FLAGS, "Save all changes", ID_SAVE);
            Entry(to, SUB_ENTRY_FLAGS, "Cancel all unsaved changes", ID_CANCEL_CHANGES);
            m_pPlayGroupEntry = Entry(to, SUB_ENTRY_FLAGS, "", ID_PLAY_GROUP);
            // Bound to a member of the menu and not to the group, since the selected group can
            // change while the menu is open. Update carries the value to and fro.
            AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Playback rate (never saved)", &m_GroupPlaybackRate, "x%6.2f",
                                   0.01f, 0.01f, 10000.0f));
            AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Sample time (never saved)", &m_SampleTime, "%5.3fs", 0.001f,
                                   0.001f, 100.0f));
            AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Sync. period (never saved)", &m_SynchronizationPeriod, "%4.2fs",
                                   0.01f, 0.01f, 100.0f));
        }
    }
    else
        AddRow(*this, TextWidget(ENTRY_FLAGS, "  No performance groups", nullptr));

    AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));
    m_pPerformanceEntry = Entry(*this, SUB_ENTRY_FLAGS, "", ID_PERFORMANCE);
    if (hasGroups)
    {
        m_pPerformanceContainer =
            AddRow(*this, new (std::nothrow) CWidget(FLAG_UP_DOWN | FLAG_BELOW_PREVIOUS | FLAG_FOCUSABLE, nullptr));
        if (m_pPerformanceContainer)
        {
            CWidget& to                           = *m_pPerformanceContainer;
            m_pPerformanceContainer->m_Identifier = ID_PERFORMANCE_GROUP;
            m_pPlayEntry                          = Entry(to, SUB_ENTRY_FLAGS, "", ID_PLAY);
            m_pCropEntry                          = Entry(to, SUB_ENTRY_FLAGS, "", ID_CROP);
            m_pBeginWithEntry                     = LabelValue(to, "Begin with", ID_BEGIN_WITH);
            m_pEndWithEntry                       = LabelValue(to, "End with", ID_END_WITH);
            m_pAbortWithEntry                     = LabelValue(to, "Abort with", ID_ABORT_WITH);
            // These three values are also menu members, copied from and to the selected
            // performance in Update.
            AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Start time", &m_StartTime, "%6.2fs", 0.01f, 0.0f, 10000.0f));
            AddRow(to,
                   FloatWidget(SUB_ENTRY_FLAGS, "Playback rate", &m_PlaybackRate, "x%6.2f", 0.01f, 0.01f, 10000.0f));
            AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Max. fall-behind time before abort", &m_MaxFallBehindTime,
                                   "%6.2fs", 0.1f, 0.1f, 10000.0f));
            Entry(to, SUB_ENTRY_FLAGS, "Delete", ID_DELETE);
        }
    }
    else
        AddRow(*this, TextWidget(ENTRY_FLAGS, "  No performances", nullptr));

    AddRow(*this, TextWidget(ENTRY_FLAGS, " ", nullptr));
    AddRow(*this,
           BooleanWidget2(ENTRY_FLAGS, "Display progress", &DebugSettings::Miscellaneous.m_DisplayProgress, false));
    FocusFirstAndRepeat();
}

CPerformanceDebugMenu::~CPerformanceDebugMenu() {}

void CPerformanceDebugMenu::SetMessage(const char* format, ...)
{
    char    text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A new message replaces the one on show and starts its three seconds afresh.
    m_Message     = text;
    m_MessageTime = 3.0f;
}

void CPerformanceDebugMenu::Update(float dt)
{
    CSelectedPerformanceInfo& s = g_SelectedPerformanceInfo;
    if (!s.Level())
        s.SelectLevel(m_pMenuLevel);
    // The group chooser leaves a list index here. Using it up and resetting it to -1 keeps the
    // group from being loaded again every frame.
    if (m_PendingGroup >= 0)
    {
        UseGroup(m_pMenuLevel, m_PendingGroup);
        m_PendingGroup = -1;
    }
    // A performance index needs a selected level and group to be checked against, so it is handled
    // after the group.
    if (s.Level() && m_PendingPerformance >= 0)
    {
        s.SelectPerformance(m_PendingPerformance);
        m_PendingPerformance = -1;
    }

    CPerformanceGroup* group = s.Group();
    if (group)
        SetText(m_pGroupEntry, "< Group: %s [%i bytes] >", group->Name(), group->ByteSize());
    else
        SetText(m_pGroupEntry, "< Group: none >");
    // Without a selected group its commands are hidden, so they cannot take effect on nothing.
    if (m_pGroupContainer)
        m_pGroupContainer->SetActive(group != nullptr);
    if (group)
    {
        SetText(m_pPlayGroupEntry, "%s",
                group->m_Recording ? "(recording)"
                : group->m_Playing ? "Stop group"
                                   : "Play group");
        SetText(m_pRecordEntry, "%s",
                m_StartRecordingKind == START_IMMEDIATELY          ? "Immediately"
                : m_StartRecordingKind == START_AFTER_BUTTON_PRESS ? "After button press"
                                                                   : "?");
        // Read from the group before the widgets run and written back after them, so the row shows
        // the rate of whichever group is now selected.
        m_GroupPlaybackRate = group->m_Rate;
    }

    CPerformance* performance = s.Performance();
    if (performance)
        SetText(m_pPerformanceEntry, "< Performance: %s [%i bytes %4.1fs] >", performance->Name(), performance->Size(),
                performance->m_Length);
    else
        SetText(m_pPerformanceEntry, "< Performance: none >");
    if (m_pPerformanceContainer)
        m_pPerformanceContainer->SetActive(performance != nullptr);
    if (performance)
    {
        // Playing is tested before recording here, while the group row above tests recording
        // first.
        SetText(m_pPlayEntry, "%s",
                performance->m_Playing     ? "Stop playing"
                : performance->m_Recording ? "(recording)"
                                           : "Play");
        SetText(m_pCropEntry, "%s",
                m_EditPerformanceKind == 0   ? "< Crop beginning >"
                : m_EditPerformanceKind == 1 ? "< Crop end >"
                                             : "< ? >");
        // The numbers are the kinds StepKind goes through. Kind 2 alone uses the stored mode name,
        // so a new kind needs both a text here and a wider range in Step.
        switch (performance->m_BeginWith)
        {
        case 0:
            SetText(m_pBeginWithEntry, "Warping to start");
            break;
        case 1:
            SetText(m_pBeginWithEntry, "Moving to start");
            break;
        case 2:
            SetText(m_pBeginWithEntry, "Moving in mode: %s", performance->m_BeginMode.c_str());
            break;
        default:
            SetText(m_pBeginWithEntry, "?");
            break;
        }
        switch (performance->m_EndWith)
        {
        case 0:
            SetText(m_pEndWithEntry, "Continue in last mode");
            break;
        case 1:
            SetText(m_pEndWithEntry, "Repeat");
            break;
        case 2:
            SetText(m_pEndWithEntry, "Drop to mode: %s", performance->m_EndMode.c_str());
            break;
        case 3:
            SetText(m_pEndWithEntry, "Remove");
            break;
        default:
            SetText(m_pEndWithEntry, "?");
            break;
        }
        // Here the kind with a mode name is 3, not 2 as for beginning and ending; Step passes the
        // same number to StepKind.
        switch (performance->m_AbortWith)
        {
        case 0:
            SetText(m_pAbortWithEntry, "keep trying (never abort)");
            break;
        case 1:
            SetText(m_pAbortWithEntry, "Warp (never abort)");
            break;
        case 2:
            SetText(m_pAbortWithEntry, "Restart");
            break;
        case 3:
            SetText(m_pAbortWithEntry, "Drop to mode: %s", performance->m_AbortMode.c_str());
            break;
        case 4:
            SetText(m_pAbortWithEntry, "Remove");
            break;
        default:
            SetText(m_pAbortWithEntry, "?");
            break;
        }
        m_StartTime         = performance->m_Start;
        m_PlaybackRate      = performance->m_Rate;
        m_MaxFallBehindTime = performance->m_Fall;
    }

    if (m_MessageTime > 0.0f)
        m_MessageTime -= dt;
    SetText(m_pPossessEntry, "Possess with controller #%i", m_HostJoystick + 1);
    // The widgets change their bound members in this call. The copies in come before it and the
    // copies out after it; swapping them would lose the edit.
    CStandardDebugMenu::Update(dt);
    if (performance)
    {
        performance->m_Start = m_StartTime;
        performance->m_Rate  = m_PlaybackRate;
        performance->m_Fall  = m_MaxFallBehindTime;
    }
    if (group)
        group->m_Rate = m_GroupPlaybackRate;
}

void CPerformanceDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_Message, m_MessageTime);
}

void CPerformanceDebugMenu::StepKind(int& kind, x_std::string& modeName, int modeKind, int first, int last,
                                     int direction)
{
    // The mode names come from the type of the performer. If that actor is not in the level, the
    // mode kind is stepped over like the others and its stored name is kept.
    const CActor*         performer = g_SelectedPerformanceInfo.FindPerformer();
    const CActorTypeInfo* type      = performer ? performer->ActorTypeInfo() : nullptr;
    // On the mode kind, a step first moves through the type's mode names, and the kind changes
    // only when they run out. For "End with", Right from 1 goes to 2 with a first mode name, then
    // through the following names, then to 3, and from there round to 0.
    if (kind == modeKind && type)
    {
        const char* name =
            direction > 0 ? type->NextModeName(modeName.c_str()) : type->PreviousModeName(modeName.c_str());
        if (name)
        {
            modeName = name;
            return;
        }
    }
    kind += direction;
    if (kind > last)
        kind = first;
    else if (kind < first)
        kind = last;
    if (kind == modeKind && type)
    {
        // Entering the mode kind asks for the neighbour of null, which gives a name to start from
        // for the direction of travel.
        const char* name = direction > 0 ? type->NextModeName(nullptr) : type->PreviousModeName(nullptr);
        modeName         = name ? name : "";
    }
}

int CPerformanceDebugMenu::Step(int direction)
{
    CSelectedPerformanceInfo& s     = g_SelectedPerformanceInfo;
    const CWidget*            focus = FinalFocus();
    // Without a focus the identifier is 0, and the key goes to the standard menu like that of a
    // row with no case here.
    const u32                 id    = focus ? focus->m_Identifier : 0;
    CPerformance*             p     = s.Performance();
    switch (id)
    {
    case ID_POSSESS:
        m_HostJoystick += direction;
        // The number stops at both ends: Right on 7, shown as #8, stays there.
        m_HostJoystick = m_HostJoystick < 0 ? 0 : m_HostJoystick > 7 ? 7 : m_HostJoystick;
        return 1;
    case ID_GROUP:
        // Changing group unloads the current one, so unsaved changes block the step until they are
        // saved or cancelled.
        if (s.m_UnsavedChanges)
            SetMessage("%s", kUnsaved);
        else
            UseGroup(m_pMenuLevel, direction > 0 ? s.NextGroup() : s.PreviousGroup());
        return 1;
    case ID_PERFORMANCE:
        // Past the last or first entry the neighbour is -1, so one step in the ring selects no
        // performance.
        s.SelectPerformance(direction > 0 ? s.NextPerformance() : s.PreviousPerformance());
        return 1;
    case ID_RECORD:
        m_StartRecordingKind = m_StartRecordingKind == START_IMMEDIATELY ? START_AFTER_BUTTON_PRESS : START_IMMEDIATELY;
        return 1;
    case ID_CROP:
        m_EditPerformanceKind = m_EditPerformanceKind == 0 ? 1 : 0;
        return 1;
    case ID_BEGIN_WITH:
        if (p)
        {
            // 0 ("Warping to start") is where a performance starts; stepping
            // goes round 1 and 2 only.
            int kind = p->m_BeginWith;
            // Starts just outside the range so that the step lands on its edge: from 0, Right
            // gives 0 + 1 = 1 and Left gives 3 - 1 = 2, for which StepKind also fetches a mode
            // name.
            if (kind < 1 || kind > 2)
                kind = direction > 0 ? 0 : 3;
            StepKind(kind, p->m_BeginMode, 2, 1, 2, direction);
            p->m_BeginWith = kind;
        }
        return 1;
    case ID_END_WITH:
        if (p)
        {
            int kind = p->m_EndWith;
            StepKind(kind, p->m_EndMode, 2, 0, 3, direction);
            p->m_EndWith = kind;
        }
        return 1;
    case ID_ABORT_WITH:
        if (p)
        {
            int kind = p->m_AbortWith;
            StepKind(kind, p->m_AbortMode, 3, 0, 4, direction);
            p->m_AbortWith = kind;
        }
        return 1;
    default:
        return direction > 0 ? CStandardDebugMenu::HandleRight() : CStandardDebugMenu::HandleLeft();
    }
}

// The chooser runs in a level of its own and reports through OUTPUT, a pending member of this
// menu. The menu therefore has to live at least as long as the chooser.
void CPerformanceDebugMenu::OpenChooser(const char* title, int* output, bool groups)
{
    if (!g_Game)
        return;
    CWidget* chooser = new (std::nothrow) CWidget(FLAG_QUIT_AFTER_CANCEL | FLAG_END_ON_QUIT, nullptr);
    if (!chooser)
        return;
    chooser->m_FontId = m_FontId;
    AddRow(*chooser, TextWidget(ENTRY_FLAGS, title, nullptr));
    *output = -1;
    CDebugTextListWidget* list =
        new (std::nothrow) CDebugTextListWidget(FLAG_QUIT_AFTER_ACCEPT | FLAG_BELOW_PREVIOUS, 20, nullptr, output);
    if (list)
    {
        char                      line[160];
        CSelectedPerformanceInfo& s = g_SelectedPerformanceInfo;
        if (groups)
        {
            CPerformanceGroups* all = m_pMenuLevel ? m_pMenuLevel->m_pPerformanceGroups : nullptr;
            for (int i = 0; all && i < all->Count(); ++i)
            {
                // Taken from the list of names and not from loaded groups, so groups that are not
                // loaded can be chosen as well.
                snprintf(line, sizeof(line), "%s", all->m_Names[i].c_str());
                list->Add(line);
            }
        }
        else if (const CPerformanceGroup* group = s.Group())
            for (int i = 0; i < group->Count(); ++i)
            {
                // Rows are added in index order without gaps, because the chosen row number is
                // later used directly as the performance index.
                const CPerformance* p = group->Performance(i);
                snprintf(line, sizeof(line), "%s [%iB %4.1fs]", p->Name(), p->Size(), p->m_Length);
                list->Add(line);
            }
        chooser->AddChild(list);
        chooser->ChangeFocus(list);
    }
    CActorJoystick::SetJoystick(*chooser, m_Joystick);
    chooser->AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
    CLevel* level = g_Game->PushLevel((CLevel*)nullptr, false, false);
    if (!level)
    {
        // No level has taken the chooser over, so it is freed here.
        delete chooser;
        return;
    }
    level->m_Properties.m_FirstName = "Debug";
    level->SpawnActor(chooser, nullptr);
}

void CPerformanceDebugMenu::AcceptRecord()
{
    CSelectedPerformanceInfo& s     = g_SelectedPerformanceInfo;
    // Recording needs a demon that is already in its actor and has no performance running. It is
    // found by the host controller chosen in the "Possess" row.
    CDebugDemon*              demon = DemonOfHostJoystick(GameLevel(), m_HostJoystick);
    if (!demon || !demon->Host())
    {
        SetMessage("No actor yet possessed with controller #%i", m_HostJoystick + 1);
        return;
    }
    if (demon->m_Performance)
    {
        SetMessage("Performance already in progress for that controller");
        return;
    }
    x_std::string message;
    // The unsaved mark is set only when recording was accepted. Otherwise the text the call left
    // in the message is shown and the group counts as unchanged.
    if (demon->RecordNewPerformance(s.Group(), s.m_GroupIndex, s.Groups(), m_StartRecordingKind, m_SampleTime,
                                    m_SynchronizationPeriod, message))
    {
        s.m_UnsavedChanges = 1;
        SetMessage("%s", m_StartRecordingKind == START_IMMEDIATELY
                             ? "Recording begins when you leave this menu."
                             : "Recording begins after you leave this menu and press Dpad-left");
    }
    else
        SetMessage("%s", message.c_str());
}

int CPerformanceDebugMenu::HandleAccept()
{
    CSelectedPerformanceInfo& s     = g_SelectedPerformanceInfo;
    CWidget*                  focus = FinalFocus();
    const u32                 id    = focus ? focus->m_Identifier : 0;
    CPerformanceGroup*        group = s.Group();
    CPerformance*             p     = s.Performance();
    CLevel*                   game  = GameLevel();
    switch (id)
    {
    case ID_POSSESS:
    {
        if (!game)
            return 1;
        CDebugDemon::CConfiguration configuration;
        configuration.m_Flags = 0x2F;
        // The first controller is the one that opened this menu and steers the demon; the second
        // is the one chosen in the row, for the possessed actor.
        CDebugDemon* demon    = new (std::nothrow)
            CDebugDemon(m_Joystick, CJoystick((CPlatformJoystick::Number)m_HostJoystick), configuration);
        if (!demon)
            return 1;
        // A level gets its demon list when its first demon is made, so code that reads the list
        // has to expect null.
        if (!game->m_pDebugDemons)
            game->m_pDebugDemons = new (std::nothrow) CDebugDemons;
        if (game->m_pDebugDemons)
            game->m_pDebugDemons->AddDemon(demon);
        game->SpawnActor(demon, nullptr);
        if (g_Game)
            g_Game->DisplayNW("You are a demon", 5.0f, this);
        Exit();
        return 1;
    }
    case ID_RELEASE:
    {
        int index = 0, first = 0, i = 0;
        // Counts the children to find both positions. If the first release row is child 3 and the
        // focus is child 5, the demon is number 5 - 3 = 2, the third in the list.
        for (const CWidget* c = FirstChild(); c; c = NextSibling(c), ++i)
        {
            if (c == focus)
                index = i;
            if (c == m_pFirstReleaseEntry)
                first = i;
        }
        if (CDebugDemon* demon = DemonAt(game, (size_t)(index - first)))
            demon->End();
        Exit();
        return 1;
    }
    case ID_GROUP:
        if (s.m_UnsavedChanges)
            SetMessage("%s", kUnsaved);
        else if (GroupCount(m_pMenuLevel) == 0)
            SetMessage("There are no performance groups in this level");
        else
            OpenChooser("Select a performance group", &m_PendingGroup, true);
        return 1;
    case ID_RECORD:
        AcceptRecord();
        return 1;
    case ID_STOP_RECORDING:
    {
        CDebugDemon* demon = DemonOfHostJoystick(game, m_HostJoystick);
        if (demon && demon->m_Performance)
        {
            // Kept before the performance ends, so its size and length can still be reported
            // whether or not the demon lets go of its pointer.
            CPerformance* recorded = demon->m_Performance;
            demon->EndPerformance();
            SetMessage("Performance ended: %i bytes %4.1f seconds", recorded->Size(), recorded->m_Length);
        }
        else
            SetMessage("No performance being recorded");
        return 1;
    }
    case ID_SAVE:
        if (s.Groups() && s.m_GroupIndex >= 0)
        {
            // A failed save leaves the unsaved mark set, so the group still cannot be switched
            // away from and the save can be tried again.
            if (s.Groups()->SaveGroup(s.m_GroupIndex))
            {
                SetMessage("-- Saved -- (Remember to recompile before next run)");
                s.m_UnsavedChanges = 0;
            }
            else
                SetMessage("***** Failed ***** (make sure it is checked out)");
        }
        return 1;
    case ID_CANCEL_CHANGES:
        // Only the message depends on the mark. The group is unloaded either way, which leaves
        // none selected; choosing it again loads it anew.
        if (!s.m_UnsavedChanges)
            SetMessage("There were no changes");
        CSelectedPerformanceInfo::UnloadGroup();
        return 1;
    case ID_PLAY_GROUP:
    {
        CDebugDemon* demon = DemonOfHostJoystick(game, m_HostJoystick);
        if (!group)
            return 1;
        // Recording is refused first, whether it is the group's own or that of the demon on the
        // chosen controller. After that the same row stops a playing group or starts an idle one.
        if (group->m_Recording || (demon && demon->m_Performance))
            SetMessage("Not while recording");
        else if (group->m_Playing)
            s.Groups()->StopGroup(s.m_GroupIndex);
        else if (game)
            s.Groups()->PlayGroup(s.m_GroupIndex, *game);
        return 1;
    }
    case ID_PERFORMANCE:
        // The chooser opens only when it has something to list; the other two cases explain
        // themselves in a message.
        if (!group)
            SetMessage("No performance group selected");
        else if (group->Count() == 0)
            SetMessage("No performances");
        else
            OpenChooser("Select a performance", &m_PendingPerformance, false);
        return 1;
    case ID_DELETE:
        if (!p)
            return 1;
        // A performance in use by a recording or a playback must not be deleted under it.
        if (p->m_Recording || p->m_Playing)
        {
            SetMessage("Not while recording or playing");
            return 1;
        }
        if (g_Game)
        {
            // The menu is passed along as the widget that the static callback gets back, so the
            // menu has to stay alive until the question is answered.
            CCompactTwoChoiceWidget* question = new (std::nothrow) CCompactTwoChoiceWidget(
                "  *** Delete? ", this, 0, HandleConfirmedDeleteCallback, nullptr, nullptr, nullptr, nullptr);
            if (!question)
                return 1;
            question->m_FontId = m_FontId;
            float width = 0.0f, height = 0.0f;
            ScreenPixels(width, height);
            // The question is placed beside the focused row, in fractions of the screen: rectangle
            // values of 100 and 60 on a width of 640 give 160 / 640 = 0.25. With no screen size
            // the division is skipped and the default place is kept.
            if (width > 0.0f && height > 0.0f)
            {
                question->m_WidgetFlags |= FLAG_SCREEN_X | FLAG_SCREEN_Y;
                question->m_PositionX[0] = (focus->m_FinalRect[0] + focus->m_FinalRect[2]) / width;
                question->m_PositionY[0] = focus->m_FinalRect[1] / height;
            }
            CActorJoystick::SetJoystick(*question, m_Joystick);
            CLevel* level = g_Game->PushLevel((CLevel*)nullptr, true, false);
            if (!level)
            {
                delete question;
                return 1;
            }
            level->m_Properties.m_FirstName = "Debug";
            level->SpawnActor(question, nullptr);
        }
        return 1;
    case ID_PLAY:
        // A performance still being recorded can be neither played nor stopped from this row.
        if (!p || p->m_Recording)
            return 1;
        if (p->m_Playing)
            p->StopPlaying();
        else
        {
            x_std::string message;
            if (PlayPerformance(message))
                SetMessage("Playing");
            else
                SetMessage("%s", message.c_str());
        }
        return 1;
    case ID_CROP:
        // Cropping needs a running playback; Left and Right on the row choose which end is cut, 0
        // being the beginning.
        if (p && p->m_Playing && !p->m_Recording)
        {
            if (m_EditPerformanceKind == 0)
                p->CropBeginning();
            else
                p->CropEnding();
        }
        else
            SetMessage("Can only crop while playing back performance");
        return 1;
    default:
        return CStandardDebugMenu::HandleAccept();
    }
}

void CPerformanceDebugMenu::HandleConfirmedDelete()
{
    CSelectedPerformanceInfo& s     = g_SelectedPerformanceInfo;
    CPerformanceGroup*        group = s.Group();
    // Checked again because the answer comes later than the question, and the selection may have
    // changed meanwhile.
    if (!group || !s.Performance())
        return;
    group->Delete(s.m_PerformanceIndex);
    // The old index would now mean the following performance, or none at all, so it is cleared.
    // This does not touch the unsaved mark, which the next line sets.
    s.SelectPerformance(-1);
    s.m_UnsavedChanges = 1;
    SetMessage("Deleted");
    // With nothing selected the next Update hides the container that holds "Delete", so the focus
    // moves to a row outside it.
    ChangeFocus(m_pPerformanceEntry);
}

void CPerformanceDebugMenu::HandleConfirmedDeleteCallback(CWidget& widget)
{
    // The callback receives a plain widget; if it is not this kind of menu, the answer is ignored.
    if (CPerformanceDebugMenu* menu = dynamic_cast<CPerformanceDebugMenu*>(&widget))
        menu->HandleConfirmedDelete();
}
