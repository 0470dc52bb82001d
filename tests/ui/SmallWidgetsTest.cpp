/*
 * Drives the small debug widgets directly through their handlers and checks the resulting
 * selection, text, focus and callback order. The fixture's level receives the widgets, and a case
 * that expects changed text runs Update before reading it. Two pieces of state outlive a single
 * test: controller 0's buttons, which scale the numeric steps and so are reset around each test,
 * and the callback log, which a test clears before using it.
 */
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "ui/CompactTwoChoiceWidget.h"
#include "ui/DebugTextListWidget.h"
#include "ui/FunctionCallbackWidget.h"
#include "ui/NumericVariableWidget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Widgets in a level, with controller 0's held buttons cleared around each
// case.
class SmallWidgets : public ::testing::Test
{
protected:
    void                  SetUp() override { CInputManager::m_joystick[0] = CInputManager::CDeviceState(); }
    void                  TearDown() override { CInputManager::m_joystick[0] = CInputManager::CDeviceState(); }
    template <class W> W* Add(W* w)
    {
        level.AddActor(w, nullptr);
        return w;
    }
    // Sets the held mask only, with no fresh press. That is enough for the numeric editors, whose
    // HandleLeft and HandleRight take no mask and can only get their step factor from the
    // controller state.
    static void Hold(unsigned int buttons) { CInputManager::m_joystick[0].m_buttonsDown = buttons; }
    CLevel      level;
};

std::vector<std::string> Rows(const CDebugTextListWidget& list)
{
    std::vector<std::string> out;
    for (const CWidget* row : list.m_Rows)
        out.push_back(row->m_Text.c_str());
    return out;
}

CDebugTextListWidget* FillList(CDebugTextListWidget* list, int lines)
{
    // Each line's text is its own index, so the text of a visible row tells directly which line
    // the window has put there.
    for (int i = 0; i < lines; ++i)
        list->Add(std::to_string(i).c_str());
    return list;
}

// Entries are kept in call order, so comparing the whole vector checks the sequence and also that
// no extra callback ran.
std::vector<std::string> s_Calls;
void                     Called(CWidget& w) { s_Calls.push_back(std::string("widget ") + w.m_Text.c_str()); }
// The untyped datum is read as a C string, so a test using this callback must supply
// null-terminated text.
void                     CalledOne(const void* a) { s_Calls.push_back(std::string("one ") + (const char*)a); }
void                     CalledTwo(const void* a, const void* b)
{
    s_Calls.push_back(std::string("two ") + (const char*)a + (const char*)b);
}
void Yes(CWidget&) { s_Calls.push_back("yes"); }
void No(CWidget&) { s_Calls.push_back("no"); }
void Cancel(CWidget&) { s_Calls.push_back("cancel"); }
} // namespace

TEST_F(SmallWidgets, TheTextListScrollsItsWindowWithTheSelection)
{
    // No line has index -1, so a later 0 or higher proves that accept wrote the selection here.
    int                   chosen = -1;
    CDebugTextListWidget* list   = Add(FillList(new CDebugTextListWidget(0, 4, nullptr, &chosen), 10));
    EXPECT_EQ(list->m_WidgetFlags & 0x1001u, 0x1001u);
    ASSERT_EQ(list->m_Rows.size(), 4u);
    EXPECT_EQ(list->m_Rows[0]->m_WidgetFlags, 9u);

    list->SetPosition(9);
    list->Update(0.0f);
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"6", "7", "8", "9"}));
    EXPECT_EQ(list->FinalFocus(), list->m_Rows[3]);
    EXPECT_EQ(list->HandleDown(), 1); // no wrap at the end
    EXPECT_EQ(list->m_Position, 9);

    // Going from 9 up to 6 stays inside the window, so only the focus moves, from row 3 to row 0,
    // and the first line shown remains 6.
    for (int i = 0; i < 3; ++i)
        list->HandleUp();
    EXPECT_EQ(list->m_FirstShown, 6);
    EXPECT_EQ(list->FinalFocus(), list->m_Rows[0]);
    list->HandleUp(); // from 6 the window starts at 5
    list->Update(0.0f);
    EXPECT_EQ(list->m_Position, 5);
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"5", "6", "7", "8"}));

    list->HandleAccept();
    EXPECT_EQ(chosen, 5);
    list->SetPosition(-3);
    EXPECT_EQ(list->m_Position, 0);
    EXPECT_EQ(list->HandleUp(), 1);
    EXPECT_EQ(list->m_Position, 0);
}

TEST_F(SmallWidgets, ShortAndEmptyTextListsShowBlankRows)
{
    CDebugTextListWidget* two = Add(FillList(new CDebugTextListWidget(0, 4, nullptr, nullptr), 2));
    // A position past the end is held to the last line: 5 becomes 1 with two lines. The rows left
    // over show a single space, not an empty string.
    two->SetPosition(5);
    two->Update(0.0f);
    EXPECT_EQ(two->m_Position, 1);
    EXPECT_EQ(Rows(*two), (std::vector<std::string>{"0", "1", " ", " "}));

    // Without lines, or without rows, nothing moves and accept writes 0.
    struct Case
    {
        int rows, lines;
    } const cases[] = {{3, 0}, {0, 3}, {0, 0}};
    for (const Case& c : cases)
    {
        int                   chosen = -1;
        CDebugTextListWidget* list   = Add(FillList(new CDebugTextListWidget(0, c.rows, nullptr, &chosen), c.lines));
        // In the case with three lines and no rows, 2 would be a valid line index, yet the
        // position must still stay 0.
        list->SetPosition(2);
        list->HandleDown();
        list->HandleUp();
        list->Update(0.0f);
        EXPECT_EQ(list->m_Position, 0) << c.rows << " " << c.lines;
        EXPECT_EQ(list->m_FirstShown, 0);
        EXPECT_EQ(Rows(*list), std::vector<std::string>((size_t)c.rows, " "));
        list->HandleAccept();
        EXPECT_EQ(chosen, 0);
    }
}

TEST_F(SmallWidgets, TheQuestionRunsTheChosenCallbackAndEnds)
{
    CWidget* owner = Add(new CWidget(0, "owner"));
    struct Case
    {
        int         choice;
        bool        right; // move once before answering
        bool        cancel;
        // Answers are padded to five characters, and the comparison is exact, so the trailing
        // spaces matter.
        const char* focus;
        const char* call;
    } const cases[] = {
        {0, false, false, "No   ", "no"},    {1, false, false, "Yes  ", "yes"},
        {1, true, false, "No   ", "no"},     {0, true, false, "Yes  ", "yes"}, // wraps from the last answer
        {0, false, true, "No   ", "cancel"},
    };
    for (const Case& c : cases)
    {
        s_Calls.clear();
        auto* q = Add(new CCompactTwoChoiceWidget("Sure?", owner, c.choice, Yes, No, Cancel, nullptr, nullptr));
        // The base widget ignores focus moves until it has been laid out, so a frame runs before
        // Right is pressed.
        q->Update(0.0f);
        if (c.right)
        {
            EXPECT_EQ(q->HandleRight(), 1);
        }
        ASSERT_NE(q->FinalFocus(), nullptr);
        EXPECT_STREQ(q->FinalFocus()->m_Text.c_str(), c.focus) << c.choice;
        if (c.cancel)
            q->HandleCancel();
        else
            q->HandleAccept();
        // Exactly one entry is expected. In the cancel case the focus is on No, so this also shows
        // that cancelling does not run the focused answer's callback.
        EXPECT_EQ(s_Calls, std::vector<std::string>{c.call});
        EXPECT_TRUE(q->HasEnded());
    }
    // Ending five questions in turn must leave the widget they were opened for running.
    EXPECT_FALSE(owner->HasEnded());
}

TEST_F(SmallWidgets, TheCallbackEntryRunsAllItsCallbacks)
{
    s_Calls.clear();
    auto* w                = Add(new CFunctionCallbackWidget(0, "entry"));
    w->m_pWidgetCallback   = Called;
    w->m_pOneDatumCallback = CalledOne;
    w->m_pTwoDatumCallback = CalledTwo;
    w->m_pFirstDatum       = "a";
    w->m_pSecondDatum      = "b";
    EXPECT_EQ(w->HandleAccept(), 1);
    // One accept runs all three callbacks in this fixed order, and the first datum goes to both
    // the one-datum and the two-datum callback.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"widget entry", "one a", "two ab"}));
    EXPECT_FALSE(w->HasEnded());
}

TEST_F(SmallWidgets, IntEditorsRunInARingAndStepByTheShoulderFactors)
{
    // The step is 1, times 10 or 100 for the shoulder buttons on the side being pressed: 0x10 and
    // 0x20 for Left, 0x40 and 0x80 for Right. Both together multiply, so 2000 with 0x30 drops by
    // 1000. The other side's buttons have no effect: 5 with Right and 0x10 gives 6. Overshooting
    // lands on the opposite bound without carrying the excess, so 5 + 10 in 0..10 gives 0, not 4.
    struct Case
    {
        int          minimum, maximum, start;
        char         key; // L or R
        unsigned int held;
        int          result;
    } const cases[] = {
        {0, 10, 10, 'R', 0, 0},
        {0, 10, 0, 'L', 0, 10},
        {0, 10, 5, 'R', 0x40, 0},
        {0, 10, 5, 'R', 0x10, 6},
        {0, 5000, 2000, 'L', 0x30, 1000},
        {0, 5000, 900, 'L', 0x20, 800},
        {0, 5000, 0, 'R', 0xC0, 1000},
        {0, 5000, 0, 'R', 0x80, 100},
        // Reversed bounds: Left below the minimum goes back, Right is free.
        {10, 0, 10, 'L', 0, 10},
        {10, 0, 12, 'L', 0, 11},
        {10, 0, 10, 'R', 0, 11},
        // Equal bounds never hold the value.
        {3, 3, 3, 'L', 0, 2},
        {3, 3, 3, 'R', 0x40, 13},
    };
    for (const Case& c : cases)
    {
        int   v = c.start;
        auto* w = static_cast<CNumericVariableWidget<int>*>(
            Add(CWidget::IntegerWidget(0, "n", &v, nullptr, c.minimum, c.maximum)));
        Hold(c.held);
        EXPECT_EQ(c.key == 'L' ? w->HandleLeft() : w->HandleRight(), 1);
        EXPECT_EQ(v, c.result) << c.minimum << ".." << c.maximum << " from " << c.start << " " << c.key << " "
                               << c.held;
    }
    // L1 and L2 count as Left in the button dispatch, R1 and R2 as Right.
    int   v = 500;
    auto* w = Add(CWidget::IntegerWidget(0, "n", &v, nullptr, 0, 5000));
    // The same button triggers the move and scales it, so it must be both held and passed as
    // pressed: L1 gives 500 - 10 = 490, then R2 gives 490 + 100 = 590.
    Hold(0x10);
    w->HandleButtonsJustPressed(0x10, 0x10);
    EXPECT_EQ(v, 490);
    Hold(0x80);
    w->HandleButtonsJustPressed(0x80, 0x80);
    EXPECT_EQ(v, 590);
}

TEST_F(SmallWidgets, NumericEditorsPrintTheirValueWithTheirFormat)
{
    int   i = 42;
    float f = 1.5f;
    struct Case
    {
        // Without a format, a float's decimals follow its step: 0.1 shows one, 0.01 two, and
        // 0.009, being finer than 0.01, three. A given format replaces this entirely.
        CWidget*    widget;
        const char* shown;
    } const cases[] = {
        {CWidget::IntegerWidget(0, "i", &i, nullptr, 0, 100), "42"},
        {CWidget::IntegerWidget(0, "i", &i, "<%03d>", 0, 100), "<042>"},
        {CWidget::FloatWidget(0, "f", &f, nullptr, 0.01f, 0.0f, 10.0f), "  1.50"},
        {CWidget::FloatWidget(0, "f", &f, nullptr, 0.009f, 0.0f, 10.0f), "  1.500"},
        {CWidget::FloatWidget(0, "f", &f, nullptr, 0.1f, 0.0f, 10.0f), "  1.5"},
        {CWidget::FloatWidget(0, "f", &f, "%.1e", 0.1f, 0.0f, 10.0f), "1.5e+00"},
    };
    for (const Case& c : cases)
    {
        Add(c.widget)->Update(0.0f);
        auto* pair = static_cast<CTextValuePairWidget*>(c.widget);
        EXPECT_EQ(pair->m_WidgetFlags & 1u, 1u);
        EXPECT_STREQ(pair->m_pValue->m_Text.c_str(), c.shown);
        EXPECT_STREQ(pair->m_pLabel->m_Text.c_str(), pair == cases[0].widget || pair == cases[1].widget ? "i" : "f");
    }
    // A float step of 0 moves nothing; a float ring wraps to the far end.
    auto* still =
        static_cast<CNumericVariableWidget<float>*>(Add(CWidget::FloatWidget(0, "f", &f, nullptr, 0.0f, 0.0f, 10.0f)));
    still->HandleRight();
    EXPECT_EQ(f, 1.5f);
    // No shoulder button is held, so the step is 0.1 and 10.05 passes the maximum. The value is
    // then set to the bound itself, which is why exact float comparison works here.
    f          = 9.95f;
    auto* ring = Add(CWidget::FloatWidget(0, "f", &f, nullptr, 0.1f, 0.0f, 10.0f));
    ring->HandleRight();
    EXPECT_EQ(f, 0.0f);
    ring->HandleLeft();
    EXPECT_EQ(f, 10.0f);
}
