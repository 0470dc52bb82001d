/*
 * Checks the events that rewrite a widget's text, colours, sprite and texture coordinates, and
 * those that manage its text substitutions. For the field tests a widget is filled with known
 * values, one event is applied, and the whole widget is turned into a line of text, so an unwanted
 * change to any listed field fails as plainly as a missing one. Other tests follow the text id
 * through a history value, the refusal of actors that are not widgets, and the order of clearing
 * and adding substitutions. A game object is installed for the length of each test.
 */
#include "links/events/WidgetEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "actors/engine/Widget.h"
#include "data/text/TextGroups.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Histories.h"
#include "render/ScreenSprite.h"
#include "support/ScopedGlobals.h"

#include <cstdio>

namespace
{
std::string Bytes(color c)
{
    // Sixteen characters hold the longest text for four byte values, 255,255,255,255, with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d", c.r, c.g, c.b, c.a);
    return text;
}
std::string WidgetNum(float f)
{
    char text[32];
    // %g drops trailing zeros, so 2.0 reads "2" and 0.375 stays "0.375", as the expected strings
    // are written.
    std::snprintf(text, sizeof(text), "%g", double(f));
    return text;
}

class WidgetEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear();
    }
    // What the widget event may write, as text.
    static std::string Fields(const CWidget& w)
    {
        vector2 a, b;
        w.GetSpriteUVs(a, b);
        return "text '" + std::string(w.m_Text.c_str()) + "' id " + std::to_string(w.m_TextId.m_Id) + " size " +
               WidgetNum(w.m_FontScale[0]) + "x" + WidgetNum(w.m_FontScale[1]) + " font " + std::to_string(w.m_FontId) +
               " fill " + Bytes(w.m_TextColor) + " line " + Bytes(w.m_ExtraColor) + " back " +
               Bytes(w.m_BackgroundColor) + " sprite '" + std::string(w.m_SpriteName.c_str()) + "' anim " +
               (w.m_pSprite ? WidgetNum(w.m_pSprite->m_Time) : std::string("none")) + " uv " + WidgetNum(a.x) + "," +
               WidgetNum(a.y) + "," + WidgetNum(b.x) + "," + WidgetNum(b.y);
    }
    // A widget with something in every field the event writes.
    static void Dress(CWidget& w)
    {
        w.m_Text         = "old";
        w.m_FontScale[0] = w.m_FontScale[1] = 2.0f;
        w.m_FontId                          = 3;
        w.m_TextColor = w.m_ExtraColor = w.m_BackgroundColor = color(10, 11, 12, 13);
        w.SetSprite("box");
        w.SetSpriteAnimTime(0.5f);
        w.SetSpriteUVs(vector2(0.25f, 0.5f), vector2(0.75f, 1.0f));
    }

    CTestGame  game;
    // Declared after game, which it refers to, and so destroyed before it.
    ScopedGame installed{game};
};

// What Fields gives for a widget straight after Dress; a case expects it when its keys should
// change nothing.
const std::string kDressed = "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
                             "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1";
} // namespace

TEST_F(WidgetEventTest, KeysWriteTheWidgetsFields)
{
    struct Case
    {
        const char* keys;
        std::string fields;
    };
    // Background alpha is a fraction scaled by 255 and cut to a whole number: 0.5 gives 127, and 7
    // is held at 255. Fill and line colours come out with alpha 255 whatever the key says, while
    // the background keeps its 13. For texture coordinates, action 0 sets, 1 adds and 2
    // multiplies, touching just the corners given: 0.25 + 0.5 = 0.75 for U1, 0.5 - 0.25 = 0.25 for
    // V1, and 0.75 * 0.5 = 0.375 for U2. Action 3 leaves them alone. A scale or animation time of
    // 0 counts as given and is written.
    const Case cases[] = {
        {"", kDressed},
        {"*w_t = \"Start\\nGame\"",
         "text 'Start\nGame' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
         "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1"},
        {"*w_sx = 0 *w_sy = 4.5",
         "text 'old' id 0 size 0x4.5 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
         "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1"},
        {"*w_ba = 0.5", "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,127 "
                        "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1"},
        {"*w_ba = 7", "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,255 "
                      "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1"},
        // 0x44332211: red 0x11, green 0x22, blue 0x33, alpha 0x44.
        {"*w_fc = 1144201745 *w_lc = 1144201745 *w_bc = 1144201745",
         "text 'old' id 0 size 2x2 font 3 fill 17,34,51,255 line 17,34,51,255 back 17,34,51,13 "
         "sprite 'box' anim 0.5 uv 0.25,0.5,0.75,1"},
        // Red, green and blue 0: not set, whatever the alpha.
        {"*w_fc = -16777216 *w_bc = -16777216", kDressed},
        // Without a sprite there is no animation time to show.
        {"*w_bm = \"none\"", "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
                             "sprite '' anim none uv 0.25,0.5,0.75,1"},
        {"*w_bm = \"ring\" *w_at = 0",
         "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
         "sprite 'ring' anim 0 uv 0.25,0.5,0.75,1"},
        {"*w_U1 = 0 *w_V2 = 0.5", "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
                                  "sprite 'box' anim 0.5 uv 0,0.5,0.75,0.5"},
        {"*A = 1 *w_U1 = 0.5 *w_V1 = -0.25",
         "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
         "sprite 'box' anim 0.5 uv 0.75,0.25,0.75,1"},
        {"*A = 2 *w_U2 = 0.5", "text 'old' id 0 size 2x2 font 3 fill 10,11,12,13 line 10,11,12,13 back 10,11,12,13 "
                               "sprite 'box' anim 0.5 uv 0.25,0.5,0.375,1"},
        {"*A = 3 *w_U2 = 0.5", kDressed},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            CWidget w(0, nullptr);
            Dress(w);
            Make("_wid", k.keys, compiled)->Apply(nullptr, &w, &w);
            EXPECT_EQ(Fields(w), k.fields) << k.keys;
            std::vector<std::string> said = Narrations();
            // Stops the test here, since indexing an empty vector below would be undefined.
            ASSERT_FALSE(said.empty());
            // A case that sets a sprite adds a second narration, so the first alone is compared.
            EXPECT_EQ(said[0], "Widget");
        }
}

TEST_F(WidgetEventTest, TextIdMovesOnByTheHistoryValue)
{
    CTextGroups groups;
    game.m_pTextGroups = &groups;
    groups.AddGroup("menu.txm");
    CHistories histories;
    CHistory*  quest = new CHistory(4, "quest.his", 1);
    histories.Insert(quest);
    // This value is added to the text number when the event names the history and item: 5 + 3 = 8.
    // Without those keys the number stays 5.
    quest->Item(2).SetValue(3);
    game.m_pHistories = &histories;
    for (const char* history : {"", "*w_hf = \"quest.his\" *w_hi = 2"})
    {
        CWidget w(0, nullptr);
        Make("_wid", std::string("*w_tf = \"menu.txm\" *w_tn = 5 ") + history)->Apply(nullptr, &w, &w);
        EXPECT_EQ(w.m_TextId.m_Number, history[0] ? 8 : 5) << history;
        EXPECT_EQ(w.m_TextId.m_Group, 1);
    }
    // The game outlives these locals, so its pointers are cleared before they go out of scope.
    game.m_pHistories  = nullptr;
    game.m_pTextGroups = nullptr;
    histories.Clear();
}

TEST_F(WidgetEventTest, NarratesTheSpriteAndRefusesOtherActors)
{
    CWidget w(0, nullptr);
    Make("_wid", "*w_bm = \"ring\"")->Apply(nullptr, &w, &w);
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Widget", "Widget: use ring"}));

    RecordingActor actor;
    PrintCapture   printed;
    // Both events give up with a warning before narrating. The narrations of the widget above were
    // already read, so the list must be empty at the end.
    Make("_wid", "*w_t = \"x\"")->Apply(nullptr, &actor, &actor);
    Make("_wit", "*A = 3")->Apply(nullptr, &actor, &actor);
    EXPECT_EQ(printed.Text(), "WARNING: Target of widget event was not a widget\n"
                              "WARNING: Target of widget substitution event was not a widget\n");
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(WidgetEventTest, SubstitutionsAreClearedBeforeACopyIsAdded)
{
    CWidget w(0, nullptr);
    w.AddTextSubstitution(new CTextSubstitution);
    struct Case
    {
        int    action;
        size_t count; // starting from one substitution
    };
    // The action is a pair of bits: 1 adds a copy, 2 clears. Starting from one entry, 1 gives two,
    // 2 gives none, and 0 leaves the one. With 3 the clear comes first and one is left; in the
    // other order the new entry would be wiped too.
    for (const Case& k : {Case{1, 2}, Case{2, 0}, Case{3, 1}, Case{0, 1}})
    {
        w.ClearSubstitutions();
        w.AddTextSubstitution(new CTextSubstitution);
        // Held in a variable so that the event is still alive when its own substitution is
        // compared with the one added.
        std::unique_ptr<CLinkEvent> e = Make("_wit", "*A = " + std::to_string(k.action) + " *w_sm = \"%n\" *w_si = 4");
        e->Apply(nullptr, &w, &w);
        // A wrong count ends the test here, before back() could be called on an empty vector.
        ASSERT_EQ(w.m_Substitutions.size(), k.count) << k.action;
        if (k.action & 1)
        {
            const CTextSubstitution* added = w.m_Substitutions.back();
            // The widget must hold its own object, as the event's substitution dies with the
            // event.
            EXPECT_NE(added, &static_cast<CWidgetSubstitutionLinkEvent&>(*e).m_Substitution);
            EXPECT_STREQ(added->m_Marker.c_str(), "%n");
            EXPECT_EQ(added->m_Item, 4);
        }
        // The narration is made for every action tried, even 0, which changes nothing.
        EXPECT_EQ(Narrations(), std::vector<std::string>{"Widget substitution"});
    }
}
