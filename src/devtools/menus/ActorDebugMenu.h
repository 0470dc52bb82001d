// "Actors": steps through the levels of the game's stack, bottom first, and
// through the chosen level's actors in its deep order, showing the chosen
// actor's id text, type, id, position and address.
#pragma once

#include "base/x_string.h"
#include "data/TextFileParser.h"
#include "devtools/StandardDebugMenu.h"

class CLevel;
class CTextValuePairWidget;

class CActorDebugMenu : public CStandardDebugMenu
{
public:
    enum ListKindType
    {
        LIST_BY_ORDER,
        LIST_BY_NAME,
        LIST_BY_TYPE,
    };

    explicit CActorDebugMenu(CJoystick joystick);
    ~CActorDebugMenu() override;
    static CWidget* Make();

    void Update(float dt) override;
    void Refresh();
    void Render() override;

    void SelectNextLevel();
    void SelectPreviousLevel();
    void SelectNextActor();
    void SelectPreviousActor();
    void SelectNextActorByOrder();
    void SelectPreviousActorByOrder();
    // Browsing by name and by type selects nothing.
    void SelectNextActorByName() {}
    void SelectPreviousActorByName() {}
    void SelectNextActorByType() {}
    void SelectPreviousActorByType() {}
    void SelectNextType() {}
    void SelectPreviousType() {}
    void GetActorOrderByName(int& order, int& count, const CActor*) const { order = count = 0; }

    int HandleLeft() override;
    int HandleRight() override;
    int HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }

    int                   m_ListKind    = LIST_BY_ORDER;
    CActor*               m_Actor       = nullptr;
    CLevel*               m_Level       = nullptr;
    CTextValuePairWidget* m_LevelRow    = nullptr;
    CTextValuePairWidget* m_ActorRow    = nullptr;
    CTextValuePairWidget* m_TypeRow     = nullptr;
    CTextValuePairWidget* m_IdRow       = nullptr;
    CTextValuePairWidget* m_PositionRow = nullptr;
    CTextValuePairWidget* m_AddressRow  = nullptr;
    x_std::string         m_Message;
    float                 m_MessageTime = 0.0f;

    static const CProperty::CEnumeration ListKindEnumerations[];

private:
    bool HasActor(const CActor* actor) const;
    void DropGoneLevel();
    void SetValue(CTextValuePairWidget* row, const char* text);
};
