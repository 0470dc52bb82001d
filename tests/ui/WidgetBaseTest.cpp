// The widget tree: focus moves, the handlers and the button dispatch, input
// from the bound controllers with auto-repeat, and the "w_" properties.
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/Widget.h"
#include "data/PlainTextFileParser.h"
#include "data/text/TextGroups.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_WidgetBaseLog;

// A widget that notes its handler calls and can be told what to answer.
class NotingWidget : public CWidget
{
public:
    NotingWidget(unsigned int flags, const char* name) : CWidget(flags, name) {}
    int Note(const char* what, int result)
    {
        s_WidgetBaseLog.push_back(std::string(m_Text.c_str()) + "." + what);
        return result;
    }
    int HandleUp() override { return m_Answer ? Note("up", m_Answer) : Note("up", CWidget::HandleUp()); }
    int HandleDown() override { return Note("down", CWidget::HandleDown()); }
    int HandleLeft() override { return Note("left", CWidget::HandleLeft()); }
    int HandleRight() override { return Note("right", CWidget::HandleRight()); }
    int HandleAccept() override { return Note("accept", CWidget::HandleAccept()); }
    int HandleSelect() override { return Note("select", CWidget::HandleSelect()); }
    int HandleStart() override { return Note("start", CWidget::HandleStart()); }
    int HandleCancel() override { return Note("cancel", CWidget::HandleCancel()); }
    int HandleQuit() override { return Note("quit", CWidget::HandleQuit()); }
    int HandleGotFocus() override { return Note("got", CWidget::HandleGotFocus()); }
    int HandleLosingFocus() override { return Note("losing", CWidget::HandleLosingFocus()); }

    int m_Answer = 0;
};

NotingWidget* Child(CWidget& parent, unsigned int flags, const char* name)
{
    NotingWidget* w = new NotingWidget(flags, name);
    parent.AddChild(w);
    return w;
}

std::string WidgetBaseLog()
{
    std::string s;
    for (const std::string& e : s_WidgetBaseLog)
        s += (s.empty() ? "" : " ") + e;
    s_WidgetBaseLog.clear();
    return s;
}

const char* NameOf(const CWidget* w) { return w ? w->m_Text.c_str() : "-"; }

// Offers every property of the text to the widget; gives the refused keys.
std::string WidgetBaseRead(CWidget& w, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::string refused;
    while (parser.GetNext())
        if (!w.ParseProperty(parser))
            refused += parser.Name() + std::string(" ");
    return refused;
}

// root: A, B (hidden), C (not focusable), D with D1 and D2, E.
class WidgetTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_WidgetBaseLog.clear();
        a = Child(root, 1, "A");
        b = Child(root, 1, "B");
        b->SetActive(0);
        c  = Child(root, 0, "C");
        d  = Child(root, 1, "D");
        d1 = Child(*d, 1, "D1");
        d2 = Child(*d, 1, "D2");
        e  = Child(root, 1, "E");
        WidgetBaseLog();
    }
    NotingWidget  root{0x1, "root"};
    NotingWidget *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *d1 = nullptr, *d2 = nullptr, *e = nullptr;
};
} // namespace

TEST_F(WidgetTree, ChangeFocusTellsTheLosingChildFirstAndWalksDown)
{
    root.ChangeFocus(a);
    EXPECT_EQ(WidgetBaseLog(), "A.got");
    EXPECT_EQ(root.FinalFocus(), a);

    // A deeper target: the direct child gets the focus (and focuses its
    // first row), then the focus moves on below it.
    root.ChangeFocus(d2);
    EXPECT_EQ(WidgetBaseLog(), "A.losing D1.got D.got D1.losing D2.got");
    EXPECT_EQ(root.m_pFocus, d);
    EXPECT_EQ(root.FinalFocus(), d2);

    // The same direct child again is told it got the focus again.
    root.ChangeFocus(d1);
    EXPECT_EQ(WidgetBaseLog(), "D2.losing D1.got D.got");
    EXPECT_EQ(root.FinalFocus(), d1);

    // The same target: nothing at all.
    d->ChangeFocus(d1);
    EXPECT_EQ(WidgetBaseLog(), "");

    // A widget outside the tree, or the root itself, changes nothing.
    NotingWidget stranger(1, "X");
    root.ChangeFocus(&stranger);
    root.ChangeFocus(&root);
    d->ChangeFocus(e);
    EXPECT_EQ(WidgetBaseLog(), "");
    EXPECT_EQ(root.FinalFocus(), d1);

    root.ChangeFocus(nullptr);
    EXPECT_EQ(WidgetBaseLog(), "D.losing");
    EXPECT_EQ(root.m_pFocus, nullptr);
    EXPECT_EQ(root.FinalFocus(), nullptr);
    EXPECT_EQ(d->m_pFocus, d1); // below, the path stays

    // Ending a focused child clears its parent's focus.
    root.ChangeFocus(e);
    e->End();
    EXPECT_EQ(root.m_pFocus, nullptr);
}

TEST_F(WidgetTree, ChildOrderSearchesSkipHiddenAndUnfocusableChildren)
{
    struct Case
    {
        bool        after;
        CWidget*    from;
        int         wrap;
        const char* found;
    };
    const Case cases[] = {
        {true, nullptr, 0, "A"}, {true, a, 0, "D"},       {true, d, 0, "E"},        {true, e, 0, "-"},
        {true, e, 1, "A"},       {true, nullptr, 1, "A"}, {false, nullptr, 0, "E"}, {false, e, 0, "D"},
        {false, d, 0, "A"},      {false, a, 0, "-"},      {false, a, 1, "E"},
    };
    for (const Case& k : cases)
        EXPECT_STREQ(NameOf(k.after ? root.FindFocusAfter(k.from, k.wrap) : root.FindFocusBefore(k.from, k.wrap)),
                     k.found)
            << (k.after ? "after " : "before ") << NameOf(k.from) << " wrap " << k.wrap;

    // With wrap the search may come back to the child it started from.
    e->SetActive(0);
    d->SetFocusable(false);
    EXPECT_EQ(root.FindFocusAfter(a, 1), a);
    EXPECT_EQ(root.FindFocusBefore(a, 1), a);
}

TEST_F(WidgetTree, FindChildByIdLooksAtTheDirectChildrenFirst)
{
    d1->m_Identifier = 7;
    e->m_Identifier  = 7;
    d2->m_Identifier = 9;
    EXPECT_EQ(root.FindChildById(7), e);
    EXPECT_EQ(root.FindChildById(9), d2);
    EXPECT_EQ(root.FindChildById(3), nullptr);
    EXPECT_EQ(d->FindChildById(7), d1);
}

TEST_F(WidgetTree, UpAndDownNeedFocusableAndVerticalFlagsLeftAndRightOnlyTheirOwn)
{
    struct Case
    {
        unsigned int flags;
        const char*  press; // U, D, L, R
        const char*  focus; // after the press, starting at D (on D1)
        int          result;
    };
    // The root's finalized flag lets its own focus move; D (flag 1 only)
    // forwards to D1, which has no children and answers 0.
    const Case cases[] = {
        {0x1001, "D", "E", 1}, {0x1001, "U", "A", 1}, {0x1000, "D", "D", 0}, {0x2000, "R", "E", 1},
        {0x2000, "L", "A", 1}, {0x2000, "D", "D", 0}, {0x1001, "R", "D", 0}, {0x0001, "D", "D", 0},
        {0x8000, "R", "E", 1}, {0x4001, "U", "A", 1},
    };
    root.m_Finalized = 1;
    for (const Case& k : cases)
    {
        root.m_WidgetFlags = k.flags;
        root.ChangeFocus(d1);
        const char p = k.press[0];
        const int  r = p == 'U'   ? root.HandleUp()
                       : p == 'D' ? root.HandleDown()
                       : p == 'L' ? root.HandleLeft()
                                  : root.HandleRight();
        EXPECT_EQ(r, k.result) << std::hex << k.flags << " " << p;
        EXPECT_STREQ(NameOf(root.m_pFocus), k.focus) << std::hex << k.flags << " " << p;
    }

    // Wrap only with its flag: down on the last row goes back to the first.
    root.ChangeFocus(e);
    root.m_WidgetFlags = 0x1001;
    EXPECT_EQ(root.HandleDown(), 0);
    EXPECT_EQ(root.m_pFocus, e);
    root.m_WidgetFlags = 0x4001;
    EXPECT_EQ(root.HandleDown(), 1);
    EXPECT_EQ(root.m_pFocus, a);

    // A child that handles the press keeps the focus where it is.
    root.ChangeFocus(a);
    a->m_Answer = 5;
    EXPECT_EQ(root.HandleUp(), 5);
    EXPECT_EQ(root.m_pFocus, a);

    // Not yet laid out: the focus stays.
    root.m_Finalized = 0;
    root.ChangeFocus(d);
    EXPECT_EQ(root.HandleDown(), 0);
    EXPECT_EQ(root.m_pFocus, d);
}

namespace
{
int  s_WidgetBaseAccepted = 0;
void WidgetBaseAccept(CWidget& w) { s_WidgetBaseAccepted += (int)w.m_Identifier; }
} // namespace

TEST_F(WidgetTree, AcceptCancelAndQuitClimbTheTree)
{
    // Accept: the callback instead of forwarding (result 0), then the quit
    // that the flags ask for, which climbs to the parent first.
    d1->m_pAcceptCallback = WidgetBaseAccept;
    d1->m_Identifier      = 3;
    d->m_WidgetFlags |= CWidget::FLAG_QUIT_AFTER_ACCEPT | CWidget::FLAG_END_ON_QUIT;
    root.ChangeFocus(d1);
    WidgetBaseLog();
    s_WidgetBaseAccepted = 0;
    EXPECT_EQ(root.HandleAccept(), 0);
    EXPECT_EQ(s_WidgetBaseAccepted, 3);
    EXPECT_EQ(WidgetBaseLog(), "D1.accept root.quit D.quit D.accept root.accept");
    EXPECT_TRUE(d->HasEnded());
    EXPECT_FALSE(root.HasEnded());

    // Forwarded: the focused child's result comes back.
    root.ChangeFocus(a);
    a->m_pAcceptCallback = nullptr;
    EXPECT_EQ(a->HandleAccept(), 0);
    WidgetBaseLog();

    // Cancel forwards, then quits with its flag.
    root.m_WidgetFlags |= CWidget::FLAG_QUIT_AFTER_CANCEL | CWidget::FLAG_END_ON_QUIT;
    EXPECT_EQ(root.HandleCancel(), 0);
    EXPECT_EQ(WidgetBaseLog(), "A.cancel root.quit root.cancel");
    EXPECT_TRUE(root.HasEnded());
    EXPECT_EQ(root.Quit(), 1);

    // Select and start only forward.
    EXPECT_EQ(e->HandleSelect(), 0);
    EXPECT_EQ(e->HandleStart(), 0);
}

TEST_F(WidgetTree, ButtonsDispatchInTheirOrderOfPrecedence)
{
    struct Case
    {
        unsigned int pressed;
        const char*  calls;
    };
    const Case cases[] = {
        {0x101F03, "root.select"}, // Select wins over all
        {0x1C00, "root.accept"},   // then Cross
        {0x0600, "root.start"},    // then Start
        {0x0400, "root.cancel"},   // then Triangle
        {0x000003, "root.up root.right"},
        {0x400000, "root.up"},
        {0x040000, "root.up"},
        {0x880004 & 0x800000, "root.down"},
        {0x080000, "root.down"},
        {0x10, "root.left"},
        {0x20, "root.left"},
        {0x100000, "root.left"},
        {0x010000, "root.left"},
        {0x40, "root.right"},
        {0x80, "root.right"},
        {0x200000, "root.right"},
        {0x020000, "root.right"},
        {0x0F, "root.up root.down root.left root.right"},
        {0x800, ""}, // Circle: nothing
    };
    for (const Case& k : cases)
    {
        WidgetBaseLog();
        root.HandleButtonsJustPressed(k.pressed, k.pressed);
        // Keep only the root's own calls.
        std::string calls;
        for (const std::string& s : s_WidgetBaseLog)
            if (s.rfind("root.", 0) == 0)
                calls += (calls.empty() ? "" : " ") + s;
        s_WidgetBaseLog.clear();
        EXPECT_EQ(calls, k.calls) << std::hex << k.pressed;
    }
    EXPECT_EQ(root.HandleButtonsJustReleased(0xFFFFFF, 0), 0);
}

namespace
{
// A root in a level whose presses are counted through the dispatch.
class CountingWidget : public CWidget
{
public:
    CountingWidget() : CWidget(0, nullptr) {}
    int HandleButtonsJustPressed(unsigned int pressed, unsigned int held) override
    {
        m_Presses.push_back(pressed);
        m_Held = held;
        return 1;
    }
    std::vector<unsigned int> m_Presses;
    unsigned int              m_Held = 0;
};

void WidgetBasePad(int n, unsigned held, unsigned pressed)
{
    CInputManager::m_joystick[n].m_buttonsDown     = held;
    CInputManager::m_joystick[n].m_buttonsJustDown = pressed;
    CInputManager::m_joystick[n].m_buttonsJustUp   = 0;
}

class WidgetInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int n = 0; n < 8; ++n)
            WidgetBasePad(n, 0, 0);
        level.SpawnActor(root, nullptr);
    }
    void TearDown() override
    {
        for (int n = 0; n < 8; ++n)
            WidgetBasePad(n, 0, 0);
    }

    CTestGame       game;
    ScopedGame      installed{game};
    CLevel          level;
    CountingWidget* root = new CountingWidget;
};
} // namespace

TEST_F(WidgetInput, OnlyARootReadsTheControllersItsBindingChooses)
{
    // No binding: no input.
    WidgetBasePad(0, 0x1000, 0x1000);
    root->Update(0.1f);
    EXPECT_TRUE(root->m_Presses.empty());

    struct Case
    {
        int          usage;
        unsigned int used; // the game's controllers in use
        unsigned int presses;
    };
    // Controllers 1 and 3 press; the binding names controller 3.
    const Case cases[] = {{CActorJoystick::USAGE_ONE, 0, 1},
                          {CActorJoystick::USAGE_ALL, 0, 2},
                          {CActorJoystick::USAGE_IN_USE, 0x8, 1},
                          {CActorJoystick::USAGE_IN_USE, 0x5, 0}};
    for (const Case& k : cases)
    {
        CActorJoystick::SetJoystick(*root, CJoystick(CPlatformJoystick::JOYSTICK_3));
        CActorJoystick::FindJoystick(*root)->SetUsage((CActorJoystick::UsageType)k.usage);
        game.m_pControllers->m_usedMask = k.used;
        WidgetBasePad(0, 0, 0);
        WidgetBasePad(1, 0x2, 0x2);
        WidgetBasePad(3, 0x4, 0x4);
        root->m_Presses.clear();
        root->Update(0.1f);
        EXPECT_EQ(root->m_Presses.size(), k.presses) << k.usage << " " << k.used;
    }

    // A released binding reads nothing.
    CActorJoystick::SetJoystick(*root, CJoystick(CPlatformJoystick::JOYSTICK_3));
    CActorJoystick::ReleaseJoystick(*root);
    root->m_Presses.clear();
    root->Update(0.1f);
    EXPECT_TRUE(root->m_Presses.empty());

    // A child widget with its own binding reads nothing: input enters at
    // the root.
    CountingWidget* child = new CountingWidget;
    root->AddChild(child);
    CActorJoystick::SetJoystick(*child, CJoystick(CPlatformJoystick::JOYSTICK_1));
    root->Update(0.1f);
    EXPECT_TRUE(child->m_Presses.empty());
}

TEST_F(WidgetInput, HeldButtonsRepeatEverFasterAndAChangeStartsOver)
{
    // Fixed-step frames of 1/64 s: a repeat falls on the first frame at or
    // past its interval.
    const float dt = 1.0f / 64.0f;
    CActorJoystick::SetJoystick(*root, CJoystick(CPlatformJoystick::JOYSTICK_0));
    auto repeats = [&](unsigned mask, float delay, float factor, float minimum, int frames, unsigned held)
    {
        root->AutoRepeat(mask, delay, factor, minimum);
        root->m_Presses.clear();
        std::vector<int> at;
        WidgetBasePad(0, held, held);
        root->Update(dt); // the press itself
        WidgetBasePad(0, held, 0);
        for (int f = 1; f <= frames; ++f)
        {
            const size_t before = root->m_Presses.size();
            root->Update(dt);
            if (root->m_Presses.size() > before)
                at.push_back(f);
        }
        return at;
    };
    // 0.5 s (32 frames), 0.25 s (16), 0.125 s (8), then 0.1 s (7 frames
    // of 1/64 s reach it).
    EXPECT_EQ(repeats(0xFFFFFF, 0.5f, 0.5f, 0.1f, 77, 0x4), (std::vector<int>{32, 48, 56, 63, 70, 77}));
    // The debug menus' timing: 0.3 s, 0.27 s, 0.243 s.
    EXPECT_EQ(repeats(0xFFFFFF, 0.3f, 0.9f, 0.01f, 54, 0x4), (std::vector<int>{20, 38, 54}));
    // Only the mask's buttons repeat.
    EXPECT_EQ(repeats(0xFFFEFF, 0.3f, 0.9f, 0.01f, 40, 0x100), (std::vector<int>{}));
    EXPECT_EQ(root->m_Presses.size(), 1u);

    // A change in the held set starts the delay over.
    root->AutoRepeat(0xFFFFFF, 0.5f, 0.5f, 0.1f);
    WidgetBasePad(0, 0x4, 0x4);
    root->Update(dt);
    WidgetBasePad(0, 0x4, 0);
    for (int f = 0; f < 31; ++f)
        root->Update(dt);
    WidgetBasePad(0, 0x14, 0x10); // L1 joins
    root->Update(dt);
    WidgetBasePad(0, 0x14, 0);
    root->m_Presses.clear();
    for (int f = 0; f < 31; ++f)
        root->Update(dt);
    EXPECT_TRUE(root->m_Presses.empty());
    root->Update(dt);
    ASSERT_EQ(root->m_Presses.size(), 1u);
    EXPECT_EQ(root->m_Presses[0], 0x14u);
    EXPECT_EQ(root->m_Held, 0x14u);

    // Mask 0 removes the repeat.
    root->AutoRepeat(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(root->m_pAutoRepeat, nullptr);
    root->m_Presses.clear();
    for (int f = 0; f < 100; ++f)
        root->Update(dt);
    EXPECT_TRUE(root->m_Presses.empty());
}

TEST(WidgetProperties, KeysSetTheirMembersAndUnknownKeysAreRefused)
{
    CTestGame  game;
    ScopedGame installed{game};
    CWidget    w(0, nullptr);
    EXPECT_EQ(WidgetBaseRead(w, "*w_t = \"Line\\none\" *w_bm = \"pic.tga\" *w_xl = 3 *w_yl = 1 *w_fx = 2.5 "
                                "*w_fy = 0.5 *w_wc = 6 *w_dx = 1 *w_dy = 2 *w_u1 = 0.1 *w_v1 = 0.2 *w_u2 = 0.3 "
                                "*w_v2 = 0.4 *Pos = { 1.0, 2.0, 3.0 } *w_zz = 1 *w_fc = 1144201745 "
                                "*w_xc = 255 *w_dc = 65280 *w_bc = 16711680"),
              "W_ZZ ");
    EXPECT_STREQ(w.m_Text.c_str(), "Line\none");
    EXPECT_STREQ(w.m_SpriteName.c_str(), "pic.tga");
    EXPECT_EQ(w.m_ContentLayoutX, CWidget::CONTENT_END);
    EXPECT_EQ(w.m_ContentLayoutY, CWidget::CONTENT_CENTRED);
    EXPECT_FLOAT_EQ(w.m_FontScale[0], 2.5f);
    EXPECT_FLOAT_EQ(w.m_FontScale[1], 0.5f);
    EXPECT_EQ(w.m_GroupMask, 6);
    EXPECT_FLOAT_EQ(w.m_DropShadowOffset[1], 2.0f);
    EXPECT_FLOAT_EQ(w.m_SpriteUV[3], 0.4f);
    EXPECT_EQ(w.m_Position, vector3(1.0f, 2.0f, 3.0f)); // the actor's own key
    // Colours: red in the low byte; alpha 255 except the background's.
    EXPECT_EQ(w.m_TextColor, color(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(w.m_ExtraColor, color(255, 0, 0, 255));
    EXPECT_EQ(w.m_DropShadowColor, color(0, 255, 0, 255));
    EXPECT_EQ(w.m_BackgroundColor, color(0, 0, 255, 0));

    // "w_ba" held to 0..1 before the byte: 1.5 must not wrap; a fraction too
    // long for the reader's float comes out NaN and counts as none.
    const std::string tooLong = "0." + std::string(60, '1');
    for (auto [value, alpha] :
         {std::pair{"1.0", 255}, {"0.5", 127}, {"0", 0}, {"1.5", 255}, {"-2", 0}, {tooLong.c_str(), 0}})
    {
        EXPECT_EQ(WidgetBaseRead(w, std::string("*w_ba = ") + value), "");
        EXPECT_EQ(w.m_BackgroundColor.a, alpha) << value;
    }
    EXPECT_EQ(WidgetBaseRead(w, "*w_bc = 255"), "");
    EXPECT_EQ(w.m_BackgroundColor, color(255, 0, 0, 0)); // the alpha stays

    // "w_sp": bit 1 sets or clears focusable, bit 2 the 64 by 48 placement.
    w.m_WidgetFlags = 0x8;
    WidgetBaseRead(w, "*w_sp = 3");
    EXPECT_EQ(w.m_WidgetFlags, 0x400009u);
    WidgetBaseRead(w, "*w_sp = 4");
    EXPECT_EQ(w.m_WidgetFlags, 0x8u);
    EXPECT_EQ(w.m_SpecialBits, 4);

    // "w_fn": the font's id on the game's list, 1 when not listed.
    WidgetBaseRead(w, "*w_fn = \"nofont.fnt\"");
    EXPECT_EQ(w.m_FontId, 1);
}

TEST(WidgetProperties, TextComesFromTheLiteralOrTheIdMovedByAHistoryThenSubstitutions)
{
    CTestGame    game;
    ScopedGame   installed{game};
    CTextGroups& groups = *game.m_pTextGroups;
    CTextGroup*  group  = groups.AddGroup("menu.txm");
    ASSERT_NE(group, nullptr);
    for (const char* m : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
        group->m_Messages.Add(m, 0);
    CHistories histories;
    CHistory*  quest = new CHistory(4, "quest.his", 1);
    histories.Insert(quest);
    quest->Item(2).SetValue(3);
    game.m_pHistories = &histories;

    CWidget w(0, nullptr);
    EXPECT_EQ(w.FinalText(), nullptr);
    EXPECT_EQ(WidgetBaseRead(w, "*w_tf = \"menu.txm\" *w_tn = 5"), "");
    EXPECT_EQ(w.m_TextId.m_Number, 5);
    EXPECT_STREQ(w.FinalText(), "five");

    // The history item's value moves the message number on by 3.
    EXPECT_EQ(WidgetBaseRead(w, "*w_hf = \"quest.his\" *w_hi = 2"), "");
    EXPECT_STREQ(w.FinalText(), "eight");
    EXPECT_EQ(w.m_TextId.m_Number, 5); // the id itself stays

    // A literal text wins; substitutions apply to whichever text is shown:
    // a second "w_sb" starts a second one, other keys go to the last.
    EXPECT_EQ(WidgetBaseRead(w, "*w_t = \"Lives %i of @\" *w_sb = 1 *w_sf = \"quest.his\" *w_si = 2 *w_sm = \"%i\" "
                                "*w_sb = 1 *w_sf = \"quest.his\" *w_si = 2 *w_sm = \"@\""),
              "");
    ASSERT_EQ(w.m_Substitutions.size(), 2u);
    EXPECT_STREQ(w.FinalText(), "Lives 3 of 3");
    // A key of a substitution before any started is taken and dropped.
    CWidget fresh(0, nullptr);
    EXPECT_EQ(WidgetBaseRead(fresh, "*w_sm = \"x\""), "");
    EXPECT_TRUE(fresh.m_Substitutions.empty());
    fresh.AddTextSubstitution(nullptr);
    EXPECT_TRUE(fresh.m_Substitutions.empty());

    game.m_pHistories = nullptr;
    histories.Clear();
}

TEST(WidgetProperties, TheLanguageFolderGoesInFrontOfTheFileName)
{
    CTestGame  game;
    ScopedGame installed{game};
    struct Case
    {
        Languages::LanguageType language;
        const char*             name;
        std::string             converted;
    };
    const std::string french  = Languages::Info(Languages::FRENCH).folder;
    const Case        cases[] = {
               {Languages::FRENCH, "a/b/pic.tga", std::string("a/b\\") + french + "/pic.tga"},
               {Languages::FRENCH, "a\\pic.tga", std::string("a\\") + french + "\\pic.tga"},
               {Languages::FRENCH, "pic.tga", "pic.tga"},
               {Languages::NONE, "a/pic.tga", "a/pic.tga"},
    };
    for (const Case& k : cases)
    {
        game.m_Language    = k.language;
        x_std::string name = k.name;
        ConvertToLanguageSpecificResourceName(name);
        EXPECT_EQ(std::string(name.c_str()), k.converted) << k.name;
    }
    game.m_Language = Languages::NONE;
}
