/*
 * Runs an on-screen debug menu for editing the actors of a running level: the user aims a debug
 * demon at an actor, then copies, moves, deletes or, for lights, recolours it. Menu choices arrive
 * through HandleAccept, whose handlers change the brush, the light being edited or the list of
 * modification records; UpdateMenuChoices then shows the rows that fit the new state. The demon,
 * brush, records and quit flag are static, so they outlive a single menu and the starter menu can
 * reach them. Saving writes the records to a text file, while Update drives messages, live light
 * edits and closing.
 */
#include "devtools/InstancePopulationTool.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "base/x_stdio.h"
#include "data/TextFile.h"
#include "devtools/DebugDemon.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "world/Light.h"

#include <new>

namespace
{
// 180 divided by pi. A yaw of 1.5708 radians is written to the file as about 90.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kShortMessage     = 5.0f;
constexpr float kLongMessage      = 10.0f;
// Bit that must be set in an actor's m_TypeFlags before HandleModifyActor accepts it.
constexpr u32   kLightType        = 0x2000;
constexpr u32   kTextFlags        = 9;
constexpr u32   kValueFlags       = 8;
constexpr u32   kGroupFlags       = 4105;
// Any bit of this mask counts as a left press in HandleButtonsJustPressed, and any bit of the next
// one as a right press.
constexpr u32   kLeftButtons      = 0x110038;
constexpr u32   kRightButtons     = 0x2200C2;

// Adds a row to a menu or group; gives the row back.
CWidget* AddMenuItem(CWidget& parent, CWidget* item)
{
    if (item)
        parent.AddChild(item);
    return item;
}

// Menu slots, in the order the items are made.
enum
{
    // UpdateMenuChoices dereferences each slot below MENU_ITEMS without a null check, so a slot
    // added here must also be filled in CreateMenuOptions and counted in MENU_ITEMS.
    SLOT_COPY,
    SLOT_MOVE,
    SLOT_MODIFY,
    SLOT_DONE_MODIFYING,
    SLOT_DELETE,
    SLOT_PLACE_COPY,
    SLOT_DROP_ACTOR,
    // UpdateMenuChoices shows the light rows as one range, from this slot through SLOT_INTENSITY.
    // A slot put between them would appear only while a light is being edited.
    SLOT_COLOR,
    SLOT_COLOR_GROUP,
    // Red, green and blue must stay consecutive in both groups: CreateMenuOptions fills them as
    // first + i, so SLOT_RED + 2 has to be SLOT_BLUE.
    SLOT_RED,
    SLOT_GREEN,
    SLOT_BLUE,
    SLOT_SPECULAR,
    SLOT_SPECULAR_GROUP,
    SLOT_SPECULAR_RED,
    SLOT_SPECULAR_GREEN,
    SLOT_SPECULAR_BLUE,
    SLOT_INTENSITY,
    SLOT_SAVE,
    SLOT_QUIT,
};

// HandleSaveModifications picks one of these with x_rand() % 11, so that number has to follow the
// count of entries.
const char* const s_SuccessMessages[] = {
    "Your changes have been made, master",
    "Your wish is my command",
    "Yes, my master...",
    "Thy word is law",
    "Changes saved.",
    "Easier done than said.",
    "Is that it? C'mon, give me a challenge...",
    "I'll do it, but I won't like it.",
    "If you say so.",
    "If you think this looks good, then fine!",
    "I guess I can do that.",
};

const CDebugDemon::CConfiguration s_DemonConfiguration = {2, 0, 0, nullptr, 0x400, 0, 0x2000, 0x800, 13, 0};

// Checked downcast through the engine's own type information; gives null for a null actor or one
// that is not a CLight.
CLight* AsLight(CActor* actor)
{
    return actor && CActor::dynamic_cast_type_is_in_hierarchy(&CLight::m_dynamic_cast_info, actor->dynamic_cast_info())
               ? static_cast<CLight*>(actor)
               : nullptr;
}

void WriteVector(CTextFile& file, const char* name, float x, float y, float z)
{
    // The 3 announces how many values follow and has to match the number of Put calls.
    file.BeginToken(name, 3);
    file.Put(x);
    file.Put(y);
    file.Put(z);
    file.EndToken();
}

void WriteVector(CTextFile& file, const char* name, const vector3& v) { WriteVector(file, name, v.x, v.y, v.z); }

// Rotations are written in degrees.
void WriteDegrees(CTextFile& file, const char* name, const radian3& r)
{
    WriteVector(file, name, r.pitch * kDegreesPerRadian, r.yaw * kDegreesPerRadian, r.roll * kDegreesPerRadian);
}

void Rotation(const CActor& actor, radian3& out) { actor.GetRotations(&out); }

} // namespace

// ---- Modifications -------------------------------------------------------------

CInstancePopulationTool::CModification::~CModification()
{
    // A record frees its actor only when the status is deleted. HandleDeleteActor has by then
    // taken that actor out of its level, and the record keeps it so that its type, name and pose
    // can still be saved. Moved and copied actors stay in the level and are left alone.
    CActor* actor = m_Actor;
    if (m_Status == STATUS_DELETED && actor)
    {
        m_Actor = nullptr;
        delete actor;
    }
    Clear();
}

void CInstancePopulationTool::CModification::Clear()
{
    m_Actor  = nullptr;
    m_Status = STATUS_INVALID;
    m_StartPosition.Zero();
    m_StartRotation = radian3(0.0f, 0.0f, 0.0f);
    m_StartScale.Zero();
}

// Binds the record to an actor and sets its status. A null actor is ignored, and so is a different
// actor once one is held, so a record never switches actors before Clear.
void CInstancePopulationTool::CModification::Setup(CActor* actor, int status)
{
    if (!actor || (m_Actor && m_Actor != actor))
        return;
    m_Actor = actor;
    // The start pose is taken only on the first setup. An actor moved from x = 10 to x = 25 and
    // then deleted goes from moved to deleted here and still reports 10 as its original x.
    if (m_Status == STATUS_INVALID)
    {
        m_StartPosition = actor->m_Position;
        Rotation(*actor, m_StartRotation);
        m_StartScale = actor->m_Scale;
    }
    m_Status = status;
}

// A copied record is left as it is, since HandleDeleteActor discards such records instead of
// marking them.
void CInstancePopulationTool::CModification::SetupActorAsDeleted(CActor* actor)
{
    if (m_Status != STATUS_COPIED)
        Setup(actor, STATUS_DELETED);
}

// These strings are also written to the saved file as the Operation value, so changing one changes
// the file's contents and not just a log text.
const char* CInstancePopulationTool::CModification::GetStatusString() const
{
    switch (m_Status)
    {
    case STATUS_INVALID:
        return "Invalid";
    case STATUS_MOVED:
        return "Moved";
    case STATUS_DELETED:
        return "Deleted";
    case STATUS_COPIED:
        return "Copied";
    default:
        return "VeryWrong";
    }
}

// Reads the live pose from the actor, so it follows the actor while it is carried. GetRotation and
// GetScale work the same way, and all three give zeros when no actor is held.
void CInstancePopulationTool::CModification::GetPosition(vector3& out) const
{
    out = m_Actor ? m_Actor->m_Position : vector3(0.0f, 0.0f, 0.0f);
}

void CInstancePopulationTool::CModification::GetRotation(radian3& out) const
{
    out = radian3(0.0f, 0.0f, 0.0f);
    if (m_Actor)
        Rotation(*m_Actor, out);
}

void CInstancePopulationTool::CModification::GetScale(vector3& out) const
{
    out = m_Actor ? m_Actor->m_Scale : vector3(0.0f, 0.0f, 0.0f);
}

// The original getters return the pose stored by Setup, but only while an actor is held; without
// one they give zeros.
void CInstancePopulationTool::CModification::GetOriginalPosition(vector3& out) const
{
    out = m_Actor ? m_StartPosition : vector3(0.0f, 0.0f, 0.0f);
}

void CInstancePopulationTool::CModification::GetOriginalRotation(radian3& out) const
{
    out = m_Actor ? m_StartRotation : radian3(0.0f, 0.0f, 0.0f);
}

void CInstancePopulationTool::CModification::GetOriginalScale(vector3& out) const
{
    out = m_Actor ? m_StartScale : vector3(0.0f, 0.0f, 0.0f);
}

// ---- The tool ----------------------------------------------------------------------

safe_ptr<CActor>                                   CInstancePopulationTool::m_pDemon;
// Null or a pointer into m_modifications, which owns the record. Whoever deletes a record must
// clear this too.
CInstancePopulationTool::CModification*            CInstancePopulationTool::m_pActorBrush = nullptr;
// Owns its records. Moving and deleting look for an existing record first, so an actor is not
// listed twice.
std::list<CInstancePopulationTool::CModification*> CInstancePopulationTool::m_modifications;
bool                                               CInstancePopulationTool::m_bQuit = false;
CJoystick                                          CInstancePopulationTool::m_hostJoystick;
const char                                         CInstancePopulationTool::m_filename[]             = "ActorTool.ati";
const char                                         CInstancePopulationTool::m_defaultStatusMessage[] = "";
const char                                         CInstancePopulationTool::m_findActorMessage[]     = "Find an actor";
const char CInstancePopulationTool::m_placeOrDropActorMessage[] = "Place a copy or drop actor";

CActor* CInstancePopulationTool::Make() { return new (std::nothrow) CInstancePopulationTool(CJoystick()); }

// The cast is unchecked: m_pDemon must hold nothing but a CDebugDemon, which is what the
// constructor stores.
CDebugDemon* CInstancePopulationTool::Demon() { return static_cast<CDebugDemon*>((CActor*)m_pDemon); }

// Drops all shared state. Deleting the records also frees the actors marked as deleted, while
// moved and copied actors remain in the level. The demon is only forgotten here, not ended.
void CInstancePopulationTool::ForgetModifications()
{
    for (CModification* m : m_modifications)
        delete m;
    m_modifications.clear();
    m_pActorBrush = nullptr;
    m_pDemon      = nullptr;
    m_bQuit       = false;
}

CInstancePopulationTool::CInstancePopulationTool(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    // Has to come first: it nulls the menu slots that CreateMenuOptions fills, and
    // UpdateMenuChoices in turn needs every slot filled.
    Initialize();
    m_StatusMessage = m_defaultStatusMessage;
    m_Prompt        = m_pActorBrush ? m_placeOrDropActorMessage : m_findActorMessage;
    // A panel at the right of the screen: size, then X and Y place.
    m_SizeFraction[0] = 0.4f;
    m_SizeFraction[1] = 0.45f;
    m_PositionX[0]    = 0.58f;
    m_PositionX[1]    = 0.0f;
    m_PositionY[0]    = 0.2f;
    m_PositionY[1]    = 0.0f;
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
    CreateMenuOptions();
    UpdateMenuChoices();
    // A demon that is already running is reused. If there is no game or level to spawn one in, the
    // menu still opens, but Target then reports that no actor was selected.
    if (!Demon())
    {
        CLevel* level = g_Game ? g_Game->TopmostLevel(1, false, false) : nullptr;
        if (level)
        {
            CDebugDemon* demon = new CDebugDemon(m_Joystick, m_hostJoystick, s_DemonConfiguration);
            if (!level->m_pDebugDemons)
                level->m_pDebugDemons = new CDebugDemons;
            level->m_pDebugDemons->AddDemon(demon);
            level->SpawnActor(demon, nullptr);
            m_pDemon = demon;
        }
    }
    // Clears a quit request left from before; otherwise the first Update would close the new menu
    // at once.
    m_bQuit = false;
}

CInstancePopulationTool::~CInstancePopulationTool() {}

void CInstancePopulationTool::Initialize()
{
    m_StatusMessage.clear();
    m_StatusTime = 0.0f;
    m_Prompt.clear();
    for (CWidget*& item : m_Menu)
        item = nullptr;
    m_Intensity      = 0.0f;
    m_pModifiedLight = nullptr;
}

void CInstancePopulationTool::CreateMenuOptions()
{
    struct
    {
        int         slot;
        const char* label;
        int         choice;
    } const texts[] = {
        {SLOT_COPY, "Copy", CHOICE_COPY},
        {SLOT_MOVE, "Move", CHOICE_MOVE},
        {SLOT_MODIFY, "Modify", CHOICE_MODIFY},
        {SLOT_DONE_MODIFYING, "Done Modifying", CHOICE_DONE_MODIFYING},
        {SLOT_DELETE, "Delete", CHOICE_DELETE},
        {SLOT_PLACE_COPY, "Place copy", CHOICE_PLACE_COPY},
        {SLOT_DROP_ACTOR, "Drop actor", CHOICE_DROP_ACTOR},
    };
    for (const auto& t : texts)
    {
        m_Menu[t.slot]               = AddMenuItem(*this, TextWidget(kTextFlags, t.label, nullptr));
        m_Menu[t.slot]->m_Identifier = t.choice;
    }
    // Builds a heading plus a hidden group with three rows from 0 to 255. The rows are given the
    // addresses of values, so they are tied to m_Color or m_Specular, which Update sends on to the
    // light.
    auto group = [this](int title, const char* label, int slot, int first, s32* values)
    {
        m_Menu[title] = AddMenuItem(*this, TextWidget(kTextFlags, label, nullptr));
        m_Menu[slot]  = AddMenuItem(*this, new CWidget(kGroupFlags, nullptr));
        m_Menu[slot]->SetActive(0);
        const char* const names[3] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i)
            m_Menu[first + i] =
                AddMenuItem(*m_Menu[slot], IntegerWidget(kValueFlags, names[i], &values[i], "%i", 0, 255));
    };
    group(SLOT_COLOR, "Color...", SLOT_COLOR_GROUP, SLOT_RED, m_Color);
    group(SLOT_SPECULAR, "Specular color...", SLOT_SPECULAR_GROUP, SLOT_SPECULAR_RED, m_Specular);
    m_Menu[SLOT_INTENSITY] =
        AddMenuItem(*this, FloatWidget(kValueFlags, "Intensity", &m_Intensity, "%.2f", 0.01f, -2.0f, 5.0f));
    m_Menu[SLOT_SAVE]               = AddMenuItem(*this, TextWidget(kTextFlags, "Save changes", nullptr));
    m_Menu[SLOT_SAVE]->m_Identifier = CHOICE_SAVE;
    m_Menu[SLOT_QUIT]               = AddMenuItem(*this, TextWidget(kTextFlags, "Quit", nullptr));
    m_Menu[SLOT_QUIT]->m_Identifier = CHOICE_QUIT;
}

// Finds a row by its choice number; null if no row carries it.
CWidget* CInstancePopulationTool::Item(int choice) const
{
    for (CWidget* item : m_Menu)
        if (item && item->m_Identifier == (u32)choice)
            return item;
    return nullptr;
}

// Shows the rows for one of three states, checked in this order: a light being edited, an actor on
// the brush, or neither. Everything directly under the menu is hidden first, then the fitting rows
// are turned on. Save appears only when there are records, and Quit is shown in each state.
void CInstancePopulationTool::UpdateMenuChoices()
{
    // The groups' rows stay shown: a hidden group hides them.
    for (int slot = 0; slot < MENU_ITEMS; ++slot)
        if (m_Menu[slot]->Parent() == this)
            m_Menu[slot]->SetActive(0);
    auto show = [this](int slot) { m_Menu[slot]->SetActive(1); };
    if (m_pModifiedLight)
    {
        for (int slot = SLOT_COLOR; slot <= SLOT_INTENSITY; ++slot)
            show(slot);
        show(SLOT_DONE_MODIFYING);
    }
    else if (m_pActorBrush)
    {
        show(SLOT_PLACE_COPY);
        show(SLOT_DROP_ACTOR);
        m_Prompt = m_placeOrDropActorMessage;
    }
    else
    {
        show(SLOT_COPY);
        show(SLOT_MOVE);
        show(SLOT_MODIFY);
        show(SLOT_DELETE);
        m_Prompt = m_findActorMessage;
    }
    if (!m_modifications.empty())
        show(SLOT_SAVE);
    show(SLOT_QUIT);
    // The focused row may just have been hidden, so the focus is moved on to keep it on a visible
    // row.
    if (!m_pFocus || m_pFocus->IsHidden())
        ChangeFocus(FindFocusAfter(nullptr, 0));
}

void CInstancePopulationTool::StatusMessage(const char* text, float seconds)
{
    m_StatusMessage = text ? text : "";
    m_StatusTime    = seconds;
}

// Gives the actor the demon is aimed at, or null after posting a message. A non-null result
// guarantees that Demon() is non-null and that the actor has a level, and the handlers use both
// without checking again.
CActor* CInstancePopulationTool::Target()
{
    CDebugDemon* demon  = Demon();
    CActor*      target = demon ? demon->PossessionTarget() : nullptr;
    if (!target || !target->m_pLevel)
    {
        StatusMessage("No actor was selected - find an actor", kShortMessage);
        return nullptr;
    }
    return target;
}

// Makes a new actor from the type name and spawns it in the source's level. Only debug name,
// position, rotation and scale are carried over; other changes to the source, such as an edited
// light colour, are not copied here. Gives null if the source lacks a level or type information,
// or if creation fails.
CActor* CInstancePopulationTool::CreateActorUsingAtrFile(const CActor* actor) const
{
    if (!actor || !actor->m_pLevel || !actor->ActorTypeInfo())
        return nullptr;
    CLevel* level = actor->m_pLevel;
    CActor* copy  = level->CreateActor(actor->ActorTypeInfo()->Name());
    if (!copy)
        return nullptr;
    copy->SetDebugName(actor->m_DebugName.c_str());
    copy->SetPosition(actor->m_Position);
    radian3 rotation;
    actor->GetRotations(&rotation);
    copy->SetRotations(rotation);
    copy->SetScale(actor->m_Scale);
    return level->SpawnActor(copy, nullptr);
}

CInstancePopulationTool::CModification* CInstancePopulationTool::FindSelectedActor(const CActor* actor) const
{
    // The null test on actor keeps a null argument from matching a record that holds no actor.
    for (CModification* m : m_modifications)
        if (actor && m->GetActor() == actor)
            return m;
    return nullptr;
}

void CInstancePopulationTool::HandleCopyActor()
{
    CActor* target = Target();
    if (!target)
        return;
    if (CActor* copy = CopyIntoBrush(target, nullptr, nullptr))
        Demon()->Possess(copy, nullptr);
}

// Copies the source, records the copy and makes that record the brush. A null rotation or scale
// keeps the source's own value. On failure it posts a message and leaves the old brush in place.
CActor* CInstancePopulationTool::CopyIntoBrush(const CActor* source, const radian3* rotation, const vector3* scale)
{
    CActor* copy = CreateActorUsingAtrFile(source);
    if (!copy)
    {
        // The 64 extra bytes hold the fixed text, 37 characters, and the terminator.
        char text[CActor::ID_TEXT_SIZE + 64];
        SummaryAppend(text, text + sizeof(text), "Error: Actor '%s'\ncould not be created.", source->IdText());
        StatusMessage(text, kShortMessage);
        return nullptr;
    }
    if (rotation)
        copy->SetRotations(*rotation);
    if (scale)
        copy->SetScale(*scale);
    // Recorded after the overrides above, so the start pose in the record already includes the
    // requested rotation and scale.
    m_pActorBrush = new CModification;
    m_pActorBrush->SetupActorAsCopied(copy);
    m_modifications.push_back(m_pActorBrush);
    return copy;
}

// Picks up the actor under the demon. An existing record is reused with its status, so a copy that
// is moved again stays a copy and a moved actor keeps its first start pose. A new record is made
// before the demon takes the actor, so it holds the pose from before the move.
void CInstancePopulationTool::HandleMoveActor()
{
    CActor* target = Target();
    if (!target)
        return;
    m_pActorBrush = FindSelectedActor(target);
    if (!m_pActorBrush)
    {
        m_pActorBrush = new CModification;
        m_pActorBrush->SetupActorAsMoved(target);
        m_modifications.push_back(m_pActorBrush);
    }
    Demon()->PossessTarget();
}

void CInstancePopulationTool::HandleModifyActor()
{
    CActor* target = Target();
    // An actor without the light bit is passed over without a message.
    if (!target || !(target->m_TypeFlags & kLightType))
        return;
    m_pModifiedLight       = target;
    const fcolor3 color    = target->Color();
    // Specular colour is read only from a real CLight; others start from black.
    const fcolor3 specular = AsLight(target) ? AsLight(target)->SpecularColor() : fcolor3(0.0f, 0.0f, 0.0f);
    // Converts to the 0 to 255 scale of the rows and cuts off the fraction: 0.5 becomes 127, which
    // Update writes back as 127 / 255, about 0.498.
    m_Color[0]             = (s32)(color.r * 255.0f);
    m_Color[1]             = (s32)(color.g * 255.0f);
    m_Color[2]             = (s32)(color.b * 255.0f);
    m_Specular[0]          = (s32)(specular.r * 255.0f);
    m_Specular[1]          = (s32)(specular.g * 255.0f);
    m_Specular[2]          = (s32)(specular.b * 255.0f);
    m_Intensity            = target->Strength();
}

void CInstancePopulationTool::HandleDoneModifyingActor()
{
    // Stops Update from writing to the light. Update may have turned the demon's joystick off for
    // a value row, so it is turned on again here.
    m_pModifiedLight = nullptr;
    if (Demon())
        Demon()->UseJoystick(1);
    UpdateMenuChoices();
}

// What happens depends on the actor's record. A moved actor changes to deleted and keeps its
// original pose; one without a record gets a new deleted record; a copy is ended and its record
// dropped. Any other status is only logged.
void CInstancePopulationTool::HandleDeleteActor()
{
    CActor* target = Target();
    if (!target)
        return;
    CModification* m = FindSelectedActor(target);
    if (m && m->GetStatus() == CModification::STATUS_MOVED)
    {
        m->SetupActorAsDeleted(target);
        target->m_pLevel->RemoveActor(target);
    }
    else if (m && m->GetStatus() == CModification::STATUS_COPIED)
    {
        // A deleted copy leaves no trace.
        target->End();
        m_modifications.remove(m);
        delete m;
    }
    else if (m)
    {
        if (g_Game)
            g_Game->LogWarning(
                "CInstancePopulationTool::HandleDeleteActor() tried to delete an invalid actor brush with status: '%s'",
                m->GetStatusString());
    }
    else
    {
        m = new CModification;
        m->SetupActorAsDeleted(target);
        m_modifications.push_back(m);
        target->m_pLevel->RemoveActor(target);
    }
    // The brush may point at the record just deleted, so it is cleared in all cases.
    m_pActorBrush = nullptr;
}

// Leaves the carried actor where it is and continues with a fresh copy on the brush. The copy
// takes the current position but the rotation and scale from the brush's start pose: a brush
// recorded at yaw 0 and turned to 90 degrees leaves the turned actor behind, and the new copy
// starts at yaw 0 again.
void CInstancePopulationTool::HandlePlaceActor()
{
    CActor* brush = m_pActorBrush ? m_pActorBrush->GetActor() : nullptr;
    if (!brush)
    {
        StatusMessage("No actor brush was selected - find an actor", kShortMessage);
        return;
    }
    radian3 rotation;
    vector3 scale;
    m_pActorBrush->GetOriginalRotation(rotation);
    m_pActorBrush->GetOriginalScale(scale);
    CActor* copy = CopyIntoBrush(brush, &rotation, &scale);
    if (!copy)
        return;
    // The demon lets go of the old actor before it takes the new one.
    Demon()->ReleaseHost();
    Demon()->Possess(copy, nullptr);
}

// Lets go of the actor but keeps its record in m_modifications, so the change is still saved.
void CInstancePopulationTool::HandleDropActor()
{
    if (Demon())
        Demon()->ReleaseHost();
    m_pActorBrush = nullptr;
}

// Writes one Actor block per record that still holds an actor. The list is not emptied, so a later
// save writes these records again along with newer ones.
void CInstancePopulationTool::HandleSaveModifications()
{
    if (m_modifications.empty())
        return;
    // The disc layers serve every name; the file goes to the development
    // host, so the base library's defaults are put in front for the write.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    CTextFile  file;
    const bool created = file.CreateTextFile(m_filename);
    if (created)
    {
        for (const CModification* m : m_modifications)
        {
            const CActor* actor = m->GetActor();
            if (!actor)
                continue;
            file.BeginToken("Actor", actor->ActorTypeInfo() ? actor->ActorTypeInfo()->Name() : "");
            if (!actor->m_DebugName.empty())
                file.Token("Name", actor->m_DebugName.c_str());
            file.Token("Operation", m->GetStatusString());
            vector3 v;
            radian3 r;
            // A copy has no earlier place in the level, so the original pose is written only for
            // moved and deleted actors.
            if (m->GetStatus() == CModification::STATUS_MOVED || m->GetStatus() == CModification::STATUS_DELETED)
            {
                m->GetOriginalPosition(v);
                WriteVector(file, "OriginalPosition", v);
                m->GetOriginalRotation(r);
                WriteDegrees(file, "OriginalRotation", r);
                m->GetOriginalScale(v);
                WriteVector(file, "OriginalScale", v);
            }
            m->GetPosition(v);
            WriteVector(file, "POS", v);
            m->GetRotation(r);
            WriteDegrees(file, "ROT", r);
            m->GetScale(v);
            WriteVector(file, "SCALE", v);
            file.EndToken();
        }
        file.CloseTextFile();
    }
    // Must run whether or not the file was created, so nothing between the two Install calls may
    // return early.
    saved.Install();
    char text[256];
    if (created)
        SummaryAppend(text, text + sizeof(text), "%s '%s'", s_SuccessMessages[x_rand() % 11], m_filename);
    else
        SummaryAppend(text, text + sizeof(text), "Could not save modifications to '%s'", m_filename);
    StatusMessage(text, created ? kShortMessage : kLongMessage);
}

// Runs the choice of the focused row. Rows without a choice, such as the colour headings, end in
// the default case and return 0.
int CInstancePopulationTool::HandleAccept()
{
    CWidget* focus = FinalFocus();
    switch (focus ? (int)focus->m_Identifier : 0)
    {
    case CHOICE_COPY:
        HandleCopyActor();
        break;
    case CHOICE_MOVE:
        HandleMoveActor();
        break;
    case CHOICE_MODIFY:
        HandleModifyActor();
        break;
    case CHOICE_DONE_MODIFYING:
        HandleDoneModifyingActor();
        break;
    case CHOICE_DELETE:
        HandleDeleteActor();
        break;
    case CHOICE_PLACE_COPY:
        HandlePlaceActor();
        break;
    case CHOICE_DROP_ACTOR:
        HandleDropActor();
        break;
    case CHOICE_SAVE:
        HandleSaveModifications();
        break;
    case CHOICE_QUIT:
        HandleQuitTool();
        return 1;
    default:
        return 0;
    }
    // The handlers change the brush, the edited light or the records, and these decide which rows
    // are shown.
    UpdateMenuChoices();
    return 1;
}

// Closes the tool. The actor is released before the demon ends, and m_pDemon is cleared so that
// the next tool spawns a new one. The records stay, so a later menu can still save them.
int CInstancePopulationTool::HandleCancel()
{
    if (CDebugDemon* demon = Demon())
    {
        HandleDropActor();
        demon->End();
        m_pDemon = nullptr;
    }
    m_pModifiedLight = nullptr;
    Exit();
    return 1;
}

// Tests the buttons in a fixed order, and the first match wins: with 0x1000 and 0x400 pressed
// together, accept runs and cancel does not. What remains is reduced to the four directions for
// the base class.
int CInstancePopulationTool::HandleButtonsJustPressed(unsigned int justPressed, unsigned int held)
{
    if (justPressed & 0x100)
        return 0; // select: nothing of its own in this menu
    if (justPressed & 0x1000)
        return HandleAccept();
    if (justPressed & 0x200)
        return 0; // start: nothing of its own in this menu
    if (justPressed & 0x400)
        return HandleCancel();
    unsigned int directions = justPressed & (CPlatformJoystick::BUTTON_UP | CPlatformJoystick::BUTTON_DOWN);
    // Several buttons are folded into one direction, so up together with any bit of kLeftButtons
    // is passed on as up plus left.
    if (justPressed & kLeftButtons)
        directions |= CPlatformJoystick::BUTTON_LEFT;
    if (justPressed & kRightButtons)
        directions |= CPlatformJoystick::BUTTON_RIGHT;
    return directions ? CStandardDebugMenu::HandleButtonsJustPressed(directions, held) : 0;
}

void CInstancePopulationTool::Update(float dt)
{
    CStandardDebugMenu::Update(dt);
    // The base update can end the menu; nothing below may run after that.
    if (HasEnded())
        return;
    // Counts down and stops at zero, where the prompt replaces the message: with 0.01 seconds left
    // and a step of 0.03, the time becomes 0 and the prompt is shown.
    m_StatusTime = m_StatusTime - dt > 0.0f ? m_StatusTime - dt : 0.0f;
    if (g_Game)
        g_Game->DisplayNW(m_StatusTime > 0.0f ? m_StatusMessage.c_str() : m_Prompt.c_str(), 0.0f, this);
    // The edited values are sent to the light on every update, so a change in a row shows at once.
    if (m_pModifiedLight)
    {
        m_pModifiedLight->SetColor(fcolor3(m_Color[0] / 255.0f, m_Color[1] / 255.0f, m_Color[2] / 255.0f));
        if (CLight* light = AsLight(m_pModifiedLight))
            light->SetSpecularColor(fcolor3(m_Specular[0] / 255.0f, m_Specular[1] / 255.0f, m_Specular[2] / 255.0f));
        m_pModifiedLight->SetStrength(m_Intensity);
        // The demon is given the joystick only while one of the two colour headings has the focus.
        // On the other rows it is switched off, leaving the input to the menu.
        if (Demon())
            Demon()->UseJoystick(FinalFocus() == m_Menu[SLOT_COLOR] || FinalFocus() == m_Menu[SLOT_SPECULAR]);
    }
    // Set by the starter menu. It is tested last because HandleCancel ends the demon and closes
    // this menu.
    if (m_bQuit)
        HandleCancel();
}

// ---- The starter menu ----------------------------------------------------------------

CActor* CInstanceToolStarterDebugMenu::Make() { return new (std::nothrow) CInstanceToolStarterDebugMenu(CJoystick()); }

// The label is chosen once, when the menu is built; HandleAccept looks at the demon again when the
// row is accepted.
CInstanceToolStarterDebugMenu::CInstanceToolStarterDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddMenuItem(*this, TextWidget(kTextFlags, "Instance Population Tool", nullptr));
    CWidget* item = AddMenuItem(
        *this, TextWidget(kTextFlags, CInstancePopulationTool::Demon() ? "Stop demon" : "Start demon", nullptr));
    item->m_Identifier = 1;
    ChangeFocus(item);
}

// Starts the tool if no demon is running; otherwise asks the running tool to close, which it does
// in its own Update. This menu ends either way.
int CInstanceToolStarterDebugMenu::HandleAccept()
{
    if (!CInstancePopulationTool::Demon())
    {
        const size_t n = g_Game ? g_Game->m_LevelStack.size() : 0;
        // Spawns the tool in the level just below the top of the stack: with 3 levels that is
        // index 1. The test also keeps the unsigned n - 2 from wrapping when there are fewer than
        // two.
        if (n >= 2)
            g_Game->m_LevelStack[n - 2]->SpawnActor(new CInstancePopulationTool(m_Joystick), nullptr);
    }
    else
        CInstancePopulationTool::m_bQuit = true;
    End();
    return 1;
}
