/*
 * Exercises the debug-menu edit widgets by changing plain variables through them and checking both
 * the stored value and the text shown. The fixture owns a level; a test adds a widget to it, calls
 * HandleLeft or HandleRight directly, then runs one update and reads the value text back. The step
 * factors are checked without a widget, straight from button masks. The aspect ratio test also
 * needs an installed game with a stack of levels, and it edits a global setting that it puts back
 * at the end.
 */
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "devtools/AspectRatioVariableWidget.h"
#include "devtools/BitVariableWidget.h"
#include "devtools/BooleanVariableWidget.h"
#include "devtools/EnumerationVariableWidget.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/VariableEditWidgets.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class EditWidgets : public ::testing::Test
{
protected:
    // Hands back the pointer with its own type, so a test can create, add and keep a widget in one
    // expression. The tests never delete what they add.
    template <class W> W* Add(W* w)
    {
        level.AddActor(w, nullptr);
        return w;
    }
    // The value text after a frame.
    static std::string Shown(CTextValuePairWidget* w)
    {
        // The text is read only after an update, so it reflects the variable as it is now. The
        // zero step lets no time pass.
        w->Update(0.0f);
        return w->m_pValue->m_Text.c_str();
    }
    CLevel level;
};

enum class EditWidgetShade : short
{
    // These values must equal the numbers in kEditWidgetShades, since the widget finds its row by
    // value.
    LIGHT = 2,
    DARK  = 5,
};
const CEnumerationRow kEditWidgetShades[]  = {{"Light", 2}, {"Dark", 5}, {nullptr, 0}};
// The 7 matches the variable in the empty-table test on purpose: the end row must not be taken as
// a match.
const CEnumerationRow kEditWidgetEndOnly[] = {{nullptr, 7}};
} // namespace

TEST(EditWidgetFactors, ShoulderButtonsMultiplyTheStep)
{
    struct Case
    {
        // Bits 0x10 and 0x20 scale the decrement by 10 and 100, bits 0x40 and 0x80 the increment.
        // Held together they multiply, so 0x30 gives 10 * 100 = 1000, and 0x1000 changes neither.
        unsigned int held;
        int          decrement, increment;
    } const cases[] = {
        {0, 1, 1},      {0x10, 10, 1},   {0x20, 100, 1},     {0x30, 1000, 1}, {0x40, 1, 10},
        {0x80, 1, 100}, {0xC0, 1, 1000}, {0xF0, 1000, 1000}, {0x1000, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VariableEditWidgets::DecrementFactor(c.held), c.decrement) << c.held;
        EXPECT_EQ(VariableEditWidgets::IncrementFactor(c.held), c.increment) << c.held;
    }
}

TEST_F(EditWidgets, OnOffEditorsShowYesOrNoAndToggle)
{
    // Any nonzero value reads as on, but -5 is not a normal on value: the first toggle stores 1,
    // and the second stores 0.
    int   v = -5;
    auto* w = static_cast<CBooleanVariableWidget*>(Add(CWidget::BooleanWidget(0, "on", &v, 0)));
    EXPECT_EQ(w->m_WidgetFlags & 1u, 1u);
    EXPECT_EQ(Shown(w), "Yes");
    EXPECT_EQ(w->HandleLeft(), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(w->HandleRight(), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Shown(w), "No");
    // Inverting affects the text: v was left at 0, which showed "No" a moment ago.
    w->m_Inverted = 1;
    EXPECT_EQ(Shown(w), "Yes");

    bool  b  = false;
    auto* w2 = static_cast<CBooleanVariableWidget2*>(Add(CWidget::BooleanWidget2(0, "on", &b, true)));
    EXPECT_EQ(Shown(w2), "Yes"); // inverted
    w2->HandleRight();
    EXPECT_TRUE(b);
    EXPECT_EQ(Shown(w2), "No");
    w2->HandleLeft();
    EXPECT_FALSE(b);
}

TEST_F(EditWidgets, BitEditorsFlipTheirMaskAtTheirSize)
{
    u16   word = 0x00FF;
    auto* w    = Add(new CBitVariableWidget(0, "bit", &word, 2, 0x8000));
    EXPECT_EQ(Shown(w), "No");
    w->HandleLeft();
    EXPECT_EQ(word, 0x80FF);
    EXPECT_EQ(Shown(w), "Yes");
    w->HandleRight();
    EXPECT_EQ(word, 0x00FF);

    u8    byte = 0;
    auto* b    = Add(new CBitVariableWidget(0, "bit", &byte, 1, 0x104)); // bits above the byte fall off
    b->HandleLeft();
    EXPECT_EQ(byte, 0x04);
    u32   dword = 0x80000000u;
    auto* d     = Add(new CBitVariableWidget(0, "bit", &dword, 4, 0x80000001u));
    // One set bit of a two-bit mask is enough for "Yes". The toggle then flips each bit by itself:
    // 0x80000000 ^ 0x80000001 = 1.
    EXPECT_EQ(Shown(d), "Yes");
    d->HandleLeft();
    EXPECT_EQ(dword, 1u);

    // Any other size reads clear and changes nothing.
    u32   odd = 0xFFFFFFFFu;
    auto* o   = Add(new CBitVariableWidget(0, "bit", &odd, 3, 0xFF));
    EXPECT_EQ(Shown(o), "No");
    o->HandleLeft();
    EXPECT_EQ(odd, 0xFFFFFFFFu);
}

TEST_F(EditWidgets, EnumerationEditorsStepThroughTheTableAndWrap)
{
    const CEnumerationRow* rates = DebugSettings::CRenderSettings::DesiredFrameRateEnumerations;
    // 6 belongs to the last row before the end row, so a right step wraps to the first row, value
    // 0, and a left step from there wraps back.
    int                    v     = 6;
    auto*                  w     = Add(new CIntegerEnumerationVariableWidget(9, "rate", rates, &v, 0));
    EXPECT_EQ(Shown(w), "Unlocked, 20 fps Max");
    w->HandleRight();
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Shown(w), "Unlimited");
    w->HandleLeft();
    EXPECT_EQ(v, 6);
    w->HandleLeft();
    EXPECT_EQ(v, 5);

    // A value in no row shows as unknown; a step takes the first row.
    for (bool right : {false, true})
    {
        v = 99;
        EXPECT_EQ(Shown(w), "<unknown>");
        right ? w->HandleRight() : w->HandleLeft();
        EXPECT_EQ(v, 0);
    }
    // The number is appended to the name, and to the unknown text as well, negative values
    // included.
    w->m_ShowValue = 1;
    v              = 2;
    EXPECT_EQ(Shown(w), "30 fps(2)");
    v = -4;
    EXPECT_EQ(Shown(w), "<unknown>(-4)");

    // A table of only its end row has nothing to step to.
    int   e     = 7;
    auto* empty = Add(new CIntegerEnumerationVariableWidget(9, "none", kEditWidgetEndOnly, &e, 0));
    EXPECT_EQ(Shown(empty), "<unknown>");
    EXPECT_EQ(empty->HandleLeft(), 1);
    EXPECT_EQ(empty->HandleRight(), 1);
    EXPECT_EQ(e, 7);
}

TEST_F(EditWidgets, TypedEnumerationEditorsMirrorTheirVariable)
{
    EditWidgetShade shade = EditWidgetShade::LIGHT;
    auto*           w = Add(new CEnumerationVariableWidget<EditWidgetShade>(9, "shade", kEditWidgetShades, &shade, 0));
    EXPECT_EQ(Shown(w), "Light");
    shade = EditWidgetShade::DARK; // changed elsewhere: shows at once
    EXPECT_EQ(Shown(w), "Dark");
    // Dark is the last named row, so right wraps to Light and left wraps back to Dark.
    w->HandleRight();
    EXPECT_EQ(shade, EditWidgetShade::LIGHT);
    w->HandleLeft();
    EXPECT_EQ(shade, EditWidgetShade::DARK);
}

TEST_F(EditWidgets, TheAspectRatioEditorReaimsTheCamerasOfEveryStackedLevel)
{
    CTestGame  game;
    ScopedGame installed(game);
    CLevel     lower, upper;
    CCamera*   cameras[3] = {new CCamera, new CCamera, new CCamera};
    for (int i = 0; i < 3; ++i)
    {
        // The lower level gets one camera and the upper two, so the test fails if only the top
        // level or only the first camera of a level is updated.
        CLevel& l = i == 0 ? lower : upper;
        l.AddActor(cameras[i], nullptr);
        l.AddCamera(cameras[i]);
    }
    game.m_LevelStack = {&lower, &upper};

    // The setting is global and outlives this test, so its value is kept for restoring.
    const s32 saved                        = DebugSettings::Rendering.m_AspectRatio;
    DebugSettings::Rendering.m_AspectRatio = 0;
    auto* w = Add(new CAspectRatioVariableWidget(9, "Aspect", RenderDebugMenuAspectRatioEnumerations,
                                                 &DebugSettings::Rendering.m_AspectRatio, 0));
    EXPECT_EQ(Shown(w), "4:3");
    w->HandleRight();
    EXPECT_EQ(DebugSettings::Rendering.m_AspectRatio, 1);
    for (CCamera* c : cameras)
    {
        EXPECT_FLOAT_EQ(c->m_View.m_AspectWidth, 16.0f);
        EXPECT_FLOAT_EQ(c->m_View.m_AspectHeight, 9.0f);
    }
    w->HandleLeft();
    for (CCamera* c : cameras)
        EXPECT_FLOAT_EQ(c->m_View.m_AspectWidth / c->m_View.m_AspectHeight, 4.0f / 3.0f);
    // The stack points at lower and upper, which are destroyed before installed and game because
    // they were declared later. Clearing it here keeps the game from holding pointers to dead
    // levels.
    game.m_LevelStack.clear();
    DebugSettings::Rendering.m_AspectRatio = saved;
}
