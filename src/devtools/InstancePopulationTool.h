// The in-game instance population tool: with the debug demon the developer
// picks an actor of the running level and copies, moves, deletes or places
// copies of it, or edits a light's colours and intensity. Every change is
// kept as a modification, and "Save changes" writes them all to the
// instance file "ActorTool.ati" in the output folder.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

#include <list>

class CActor;
class CDebugDemon;

class CInstancePopulationTool : public CStandardDebugMenu
{
public:
    // One change made to one actor.
    class CModification
    {
    public:
        enum StatusType
        {
            STATUS_INVALID = 0,
            STATUS_MOVED   = 1,
            STATUS_DELETED = 2,
            STATUS_COPIED  = 3,
        };

        CModification() { Clear(); }
        // A deleted actor is in no level any more and goes with its record.
        ~CModification();
        CModification(const CModification&)            = delete;
        CModification& operator=(const CModification&) = delete;

        void SetupActorAsMoved(CActor* actor) { Setup(actor, STATUS_MOVED); }
        void SetupActorAsDeleted(CActor* actor);
        void SetupActorAsCopied(CActor* actor) { Setup(actor, STATUS_COPIED); }

        CActor*     GetActor() const { return m_Actor; }
        int         GetStatus() const { return m_Status; }
        const char* GetStatusString() const;
        void        GetPosition(vector3& out) const;
        void        GetRotation(radian3& out) const;
        void        GetScale(vector3& out) const;
        void        GetOriginalPosition(vector3& out) const;
        void        GetOriginalRotation(radian3& out) const;
        void        GetOriginalScale(vector3& out) const;

    private:
        void Setup(CActor* actor, int status);
        void Clear();

        // Read null once the actor is gone, so a record never points at a
        // destroyed actor.
        safe_ptr<CActor> m_Actor;
        s32              m_Status;
        vector3          m_StartPosition;
        radian3          m_StartRotation;
        vector3          m_StartScale;
    };

    enum ChoiceType
    {
        CHOICE_COPY           = 1,
        CHOICE_MOVE           = 2,
        CHOICE_MODIFY         = 3,
        CHOICE_DONE_MODIFYING = 4,
        CHOICE_DELETE         = 5,
        CHOICE_PLACE_COPY     = 6,
        CHOICE_DROP_ACTOR     = 7,
        CHOICE_SAVE           = 8,
        CHOICE_QUIT           = 9,
    };
    enum
    {
        MENU_ITEMS = 20,
    };

    static CActor* Make();
    explicit CInstancePopulationTool(CJoystick joystick);
    ~CInstancePopulationTool() override;

    void Update(float dt) override;
    int  HandleAccept() override;
    int  HandleCancel() override;
    int  HandleButtonsJustPressed(unsigned int justPressed, unsigned int held) override;

    void        StatusMessage(const char* text, float seconds);
    const char* SaveFilename() const { return m_filename; }
    CActor*     CreateActorUsingAtrFile(const CActor* actor) const;
    // The modification of that actor, or null.
    CModification* FindSelectedActor(const CActor* actor) const;

    void HandleCopyActor();
    void HandleMoveActor();
    void HandleModifyActor();
    void HandleDoneModifyingActor();
    void HandleDeleteActor();
    void HandlePlaceActor();
    void HandleDropActor();
    void HandleSaveModifications();
    void HandleQuitTool() { HandleCancel(); }
    void Exit() { End(); }
    void UpdateMenuChoices();

    // The menu item of a choice number, or null.
    CWidget*             Item(int choice) const;
    const x_std::string& Status() const { return m_StatusMessage; }
    const x_std::string& Prompt() const { return m_Prompt; }
    static CDebugDemon*  Demon();
    // Forgets every modification and the demon (a new session of tests).
    static void ForgetModifications();

    // Shared by every tool: the demon it drives, the modification in hand,
    // every modification in the order made, and the starter menu's quit
    // request.
    static safe_ptr<CActor>          m_pDemon;
    static CModification*            m_pActorBrush;
    static std::list<CModification*> m_modifications;
    static bool                      m_bQuit;
    static CJoystick                 m_hostJoystick;
    static const char                m_filename[];
    static const char                m_defaultStatusMessage[];
    static const char                m_findActorMessage[];
    static const char                m_placeOrDropActorMessage[];

private:
    void Initialize();
    void CreateMenuOptions();
    // The demon's target when it is in a level, else says so and gives null.
    CActor* Target();
    // A copy of source (turned and scaled when asked) made the brush, a new
    // copied modification; null, saying so, when it cannot be made.
    CActor* CopyIntoBrush(const CActor* source, const radian3* rotation, const vector3* scale);

    x_std::string m_StatusMessage;
    float         m_StatusTime = 0.0f;
    x_std::string m_Prompt;
    CWidget*      m_Menu[MENU_ITEMS];
    s32           m_Color[3]       = {0, 0, 0};
    s32           m_Specular[3]    = {0, 0, 0};
    float         m_Intensity      = 0.0f;
    CActor*       m_pModifiedLight = nullptr;
};

// The debug menu that starts the tool, or stops the one running.
class CInstanceToolStarterDebugMenu : public CStandardDebugMenu
{
public:
    static CActor* Make();
    explicit CInstanceToolStarterDebugMenu(CJoystick joystick);
    int HandleAccept() override;
    int HandleCancel() override
    {
        End();
        return 1;
    }
};
