#include "actors/engine/Widget.h"
#include "game/level/Level.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{
// A level of widgets, each named by its text:
//
//   U1 above W; E2 below-right of W in W's band and in group 2 only; E1 far
//   right; L1 far left; L2 below-left, in W's band only with a wider
//   tolerance; H hidden and N not focusable, both just right of W.
class WidgetFocusSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Add("W", 100, 100);
        Add("U1", 100, 40);
        Add("E2", 140, 125)->m_GroupMask = 0x2;
        Add("E1", 260, 100);
        Add("L1", -20, 100);
        Add("L2", 60, 160);
        Add("H", 120, 100)->AddPublicSetting(CActor::PUBLIC_HIDDEN);
        Add("N", 110, 100)->SetFocusable(false);
        level.AddActor(new CActor, nullptr); // not a widget
    }
    CWidget* Add(const char* name, float x, float y)
    {
        CWidget* w        = new CWidget(CWidget::FLAG_FOCUSABLE, name);
        w->m_FinalRect[0] = x;
        w->m_FinalRect[1] = y;
        w->m_FinalRect[2] = 50.0f;
        w->m_FinalRect[3] = 20.0f;
        w->m_Finalized    = 1; // placed by hand
        level.AddActor(w, nullptr);
        widgets[name] = w;
        return w;
    }
    std::map<std::string, CWidget*> widgets;
    CLevel                          level;
};
} // namespace

TEST_F(WidgetFocusSearch, NearestAlongTheDirectionWithinTheBand)
{
    struct Case
    {
        const char* from;
        char        direction; // U, D, L, R
        float       tolerance;
        int         wrap, group;
        const char* found; // "" for none
    };
    const Case cases[] = {
        {"W", 'R', 1, 0, 0, "E2"},
        {"W", 'R', 1, 0, 1, "E1"},
        {"W", 'R', 1, 0, 2, "E2"},
        {"W", 'R', 0, 0, 0, "E1"},
        {"W", 'L', 1, 0, 0, "L1"},
        // A widget level with the searching one counts as ahead of it.
        {"W", 'L', 3, 0, 0, "U1"},
        {"W", 'U', 1, 0, 0, "U1"},
        {"W", 'D', 1, 0, 0, "E2"},
        {"W", 'D', 1, 0, 1, "L2"},
        {"U1", 'U', 1, 0, 0, ""},
        // With wrap, the farthest behind when nothing lies ahead.
        {"E1", 'R', 1, 0, 0, ""},
        {"E1", 'R', 1, 1, 0, "L1"},
        {"L1", 'L', 1, 1, 0, "E1"},
        {"U1", 'U', 1, 1, 0, "L2"},
    };
    for (const Case& c : cases)
    {
        const CWidget* w     = widgets[c.from];
        CWidget*       found = c.direction == 'U'   ? w->FindFocusAbove(c.tolerance, c.wrap, c.group)
                               : c.direction == 'D' ? w->FindFocusBelow(c.tolerance, c.wrap, c.group)
                               : c.direction == 'L' ? w->FindFocusLeft(c.tolerance, c.wrap, c.group)
                                                    : w->FindFocusRight(c.tolerance, c.wrap, c.group);
        EXPECT_STREQ(found ? found->m_Text.c_str() : "", c.found)
            << c.from << " " << c.direction << " tolerance " << c.tolerance << " wrap " << c.wrap << " group "
            << c.group;
    }
}

TEST_F(WidgetFocusSearch, FocusableFlagIsBitOneOfTheFlagWord)
{
    CWidget& n = *widgets["N"];
    EXPECT_FALSE(n.Focusable());
    n.SetFocusable(true);
    EXPECT_EQ(n.m_WidgetFlags, 1u);
    EXPECT_STREQ(widgets["W"]->FindFocusRight(1, 0, 0)->m_Text.c_str(), "N");
    CWidget loose(CWidget::FLAG_FOCUSABLE | 0x8, "loose");
    loose.SetFocusable(false);
    EXPECT_EQ(loose.m_WidgetFlags, 0x8u);
    EXPECT_EQ(loose.FindFocusRight(1, 1, 0), nullptr); // in no level
}

TEST_F(WidgetFocusSearch, EqualKeysKeepTheFirstVisitedAndUnplacedWidgetsAreLaidOutFirst)
{
    Add("T1", 300, 100);
    Add("T2", 300, 100);
    EXPECT_STREQ(widgets["E1"]->FindFocusRight(1, 0, 0)->m_Text.c_str(), "T1");
    EXPECT_STREQ(widgets["L1"]->FindFocusLeft(1, 1, 0)->m_Text.c_str(), "T1"); // wrapping: the same tie

    // A widget not laid out yet gets its rectangle before it is weighed:
    // placed at screen pixel (400, 100) it lies right of E1.
    CWidget* fresh = new CWidget(CWidget::FLAG_FOCUSABLE, "F");
    fresh->PlaceAtScreen(400.0f, 100.0f);
    level.AddActor(fresh, nullptr);
    widgets["T1"]->SetActive(0);
    widgets["T2"]->SetActive(0);
    EXPECT_EQ(widgets["E1"]->FindFocusRight(1, 0, 0), fresh);
    EXPECT_EQ(fresh->m_Finalized, 1);
    EXPECT_FLOAT_EQ(fresh->m_FinalRect[0], 400.0f);
}
