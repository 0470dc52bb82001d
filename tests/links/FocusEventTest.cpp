/*
 * Applies focus events to three widgets and a plain actor, and checks who holds the focus, which
 * joystick bindings change hands and which focus causes are raised. The level keeps a main focus
 * at index 0 and one entry for each of the controllers 1 to 8. Each case is written as short
 * texts: Bind and the loop turn them into state, and Focus and Bindings turn the state back into
 * text to compare. The widgets live through all the cases, so the loop must clear focus, bindings
 * and recorded causes before each event.
 */
#include "links/events/FocusEvent.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "JoystickTestSupport.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/Widget.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "support/ScopedGlobals.h"

#include <sstream>

namespace
{
// Points to the running test's list. It is null outside SetUp and TearDown, so widgets destroyed
// after the list do not write to it.
std::vector<std::string>* s_Causes = nullptr;

// Records the focus causes it gets: "A+" gained, "A-" lost.
class FocusWidget : public CWidget
{
public:
    explicit FocusWidget(const char* name) : CWidget(FLAG_FOCUSABLE, name) {}
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data of cause 24 points to an int: nonzero when the focus is gained, zero when it is
        // lost.
        if (cause == 24 && s_Causes)
            s_Causes->push_back(m_Text.c_str() + std::string(*static_cast<const int*>(data) ? "+" : "-"));
        CWidget::HandleCause(cause, other, data);
    }
};

class FocusEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear();
        s_Causes = &causes;
        // A at the top left, B to its right, C below it; X is no widget.
        Add("A", 0, 0);
        Add("B", 100, 0);
        Add("C", 0, 50);
        actors["X"] = level.AddActor(new CActor, nullptr);
    }
    void TearDown() override
    {
        s_Causes = nullptr;
        EventTest::TearDown();
    }
    // Widgets are 80 wide and 20 high, so none overlap: A ends at x = 80 with B starting at 100,
    // and A ends at y = 20 with C starting at 50.
    void Add(const char* name, float x, float y)
    {
        CWidget* w        = new FocusWidget(name);
        w->m_FinalRect[0] = x;
        w->m_FinalRect[1] = y;
        w->m_FinalRect[2] = 80.0f;
        w->m_FinalRect[3] = 20.0f;
        w->m_Finalized    = 1; // placed by hand
        actors[name]      = level.AddActor(w, nullptr);
    }
    // An actor that is not in the map also gives "-", just as null does.
    std::string Name(const CActor* a) const
    {
        for (const auto& [name, actor] : actors)
            if (actor == a)
                return name;
        return "-";
    }
    // "main=A 2=B": the main focus, then the controllers' entries that are set.
    std::string Focus() const
    {
        std::string text = "main=" + Name(level.FocusActor(0));
        for (int k = 1; k <= 8; k++)
            if (level.FocusActor(k))
                text += " " + std::to_string(k) + "=" + Name(level.FocusActor(k));
        return text;
    }
    // "A=#2,B=off all": the actors that have a binding.
    std::string Bindings() const
    {
        // The map is sorted by name, so the text has a fixed order whatever the order of binding.
        std::string text;
        for (const auto& [name, actor] : actors)
            if (CActorJoystick::FindJoystick(*actor))
                text += (text.empty() ? "" : ",") + name + "=" + BindingText(*actor);
        return text;
    }
    // Reads the format that Bindings writes: "A=#2" binds actor A from the text "#2". The first
    // character is the name and the second is skipped, so names must be one letter long. An empty
    // text binds nothing.
    void Bind(const std::string& bindings)
    {
        std::stringstream list(bindings);
        std::string       item;
        while (std::getline(list, item, ','))
        {
            BindFromText(*actors[item.substr(0, 1)], item.substr(2));
        }
    }

    CTestGame                      game;
    std::map<std::string, CActor*> actors;
    std::vector<std::string>       causes;
    ScopedGame                     installed{game};
};
} // namespace

TEST_F(FocusEventTest, FocusMovesAndTheControllerIsHandedOver)
{
    struct Case
    {
        const char* keys;
        const char* target;
        const char* focus;    // before: "main" or "main,k" focus actors, "-" for none
        const char* bindings; // before
        const char* focusAfter;
        const char* bindingsAfter;
        const char* causes; // the focus causes raised, in order
        const char* warnings;
    };
    // In the second row A holds the main focus and controller 2; focusing B raises "A-" then "B+",
    // switches A's binding off without removing it, and gives B the same controller. *CN = 4 gives
    // B controller 4 instead, and *F = 1 leaves the binding with A. Actions 2 to 5 move up, down,
    // left and right. Moving left from A finds nothing, but with *F = 2 it goes round to B. With
    // *F = 4 the entry of the controller moves and the main focus stays.
    const Case cases[] = {
        // Focusing the focus changes nothing and hands nothing over.
        {"*A = 0", "A", "A", "A=#2", "main=A", "A=#2", "", ""},
        {"*A = 0", "B", "A", "A=#2", "main=B", "A=off #2,B=#2", "A- B+", ""},
        {"*A = 0", "B", "A", "A=all", "main=B", "A=off all,B=all", "A- B+", ""},
        {"*A = 0", "B", "A", "A=in use", "main=B", "A=off in use,B=in use", "A- B+", ""},
        {"*A = 0 *CN = 4", "B", "A", "A=#2", "main=B", "A=off #2,B=#4", "A- B+", ""},
        {"*A = 0 *F = 1", "B", "A", "A=#2", "main=B", "A=#2", "A- B+", ""},
        {"*A = 0", "X", "-", "", "main=X", "", "", ""},
        {"*A = 1", "B", "A", "A=#2", "main=-", "A=off #2", "A-", ""},
        // Multi-focus: one entry per controller.
        {"*A = 1 *F = 4", "B", "A,2=B", "B=#2", "main=A 2=B", "B=#2", "", ""},
        {"*A = 1 *F = 4 *CN = 2", "C", "A,2=B", "B=#2", "main=A", "B=off #2", "B-", ""},
        {"*A = 0 *F = 4 *CN = 3", "C", "A", "A=#3", "main=A 3=C", "A=off #3,C=#3", "C+", ""},
        // No entry for a set of controllers: the main focus stands for them.
        {"*A = 1 *F = 4 *CN = -1", "C", "A,2=B", "A=all", "main=- 2=B", "A=off all", "A-", ""},
        {"*A = 0 *F = 4", "B", "A", "A=all", "main=B", "A=off all,B=all", "A- B+", ""},
        {"*A = 0 *F = 4 *CN = -2", "B", "A", "", "main=B", "B=in use", "A- B+", ""},
        // Moves search from the target widget.
        {"*A = 5", "A", "A", "A=#1", "main=B", "A=off #1,B=#1", "A- B+", ""},
        {"*A = 3", "A", "A", "", "main=C", "", "A- C+", ""},
        {"*A = 2", "C", "C", "", "main=A", "", "C- A+", ""},
        {"*A = 4", "B", "-", "", "main=A", "", "A+", ""},
        // Nothing found: the main focus stays.
        {"*A = 4", "A", "B", "", "main=B", "", "", ""},
        {"*A = 4 *F = 2", "A", "C", "", "main=B", "", "C- B+", ""},
        {"*A = 5 *F = 4", "A", "C,2=A", "A=#2", "main=C 2=B", "A=off #2,B=#2", "A- B+", ""},
        {"*A = 5 *F = 4", "A", "C", "", "main=B", "", "C- B+",
         "WARNING: Focus event with multifocus tried to move focus from widget without controller\n"},
        {"*A = 5", "X", "A", "A=#1", "main=A", "A=#1", "", "WARNING: Target of event 'Focus' was not a widget.\n"},
        {"*A = 6", "X", "A", "", "main=A", "", "", "WARNING: Target of event 'Focus' was not a widget.\n"},
        {"*A = 8", "B", "A", "", "main=A", "", "", ""},
    };
    for (const Case& c : cases)
    {
        // Clears the main focus and all eight controller entries left by the previous case.
        for (int k = 0; k <= 8; k++)
            level.SetFocus(k, nullptr, 0);
        std::stringstream focus(c.focus);
        std::string       item;
        // The first item is the main focus; later ones such as "2=B" name a controller and its
        // actor.
        for (int first = 1; std::getline(focus, item, ','); first = 0)
            if (first)
                level.SetFocus(item == "-" ? nullptr : actors[item], 0);
            else
                level.SetFocus(std::stoi(item.substr(0, 1)), actors[item.substr(2)], 0);
        for (auto& [name, actor] : actors)
            if (CActorJoystick* b = CActorJoystick::FindJoystick(*actor))
                delete actor->RemoveBehaviour(b);
        Bind(c.bindings);
        // Setting up the focus can raise causes too, so the list is emptied just before the event
        // is applied.
        causes.clear();
        CRunTimeWarningsDebugMenu::Clear();
        PrintCapture printed;
        Make("_foc", c.keys)->Apply(nullptr, actors[c.target], actors[c.target]);
        EXPECT_EQ(Focus(), c.focusAfter) << c.keys << " on " << c.target;
        EXPECT_EQ(Bindings(), c.bindingsAfter) << c.keys << " on " << c.target;
        std::string raised;
        for (const std::string& cause : causes)
            raised += (raised.empty() ? "" : " ") + cause;
        EXPECT_EQ(raised, c.causes) << c.keys << " on " << c.target;
        EXPECT_EQ(printed.Text(), c.warnings) << c.keys << " on " << c.target;
    }
}

TEST_F(FocusEventTest, FocusableFlagAndControllerNumbersRead)
{
    CWidget& b = static_cast<CWidget&>(*actors["B"]);
    Make("_foc", "*A = 7")->Apply(nullptr, &b, &b);
    EXPECT_FALSE(b.Focusable());
    // B no longer takes the focus from A.
    level.SetFocus(actors["A"], 0);
    // B is the only widget to the right of A, so with B not focusable the move finds nothing and
    // the focus stays.
    Make("_foc", "*A = 5")->Apply(nullptr, actors["A"], actors["A"]);
    EXPECT_EQ(level.FocusActor(0), actors["A"]);
    // Action 6 makes B focusable again but does not give it the focus.
    Make("_foc", "*A = 6")->Apply(nullptr, &b, &b);
    EXPECT_TRUE(b.Focusable());
    EXPECT_EQ(level.FocusActor(0), actors["A"]);
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Focus", "Focus", "Focus"}));

    // Eight controllers: a higher number is refused when read.
    struct Case
    {
        const char* keys;
        int         controller;
        const char* warning;
    };
    // Only numbers above 8 are refused; -2 is read as it stands. A refused number leaves the
    // earlier value: 0 by default, or the 3 read just before it in the last row.
    const Case cases[] = {
        {"*CN = 8", 8, ""},
        {"*CN = -2", -2, ""},
        {"*CN = 9", 0, "WARNING: Focus event: controller number 9 is above 8, ignored\n"},
        {"*CN = 3 *CN = 2147483647", 3, "WARNING: Focus event: controller number 2147483647 is above 8, ignored\n"},
    };
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            // A warning is printed only once until cleared, so the compiled pass would otherwise
            // miss the one the plain pass printed.
            CRunTimeWarningsDebugMenu::Clear();
            PrintCapture printed;
            auto         e = Make("_foc", c.keys, compiled);
            EXPECT_EQ(static_cast<CFocusLinkEvent&>(*e).m_Controller, c.controller) << c.keys;
            EXPECT_EQ(printed.Text(), c.warning) << c.keys;
        }
}
