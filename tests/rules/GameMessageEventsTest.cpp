// Message and HUD events read from link blocks and applied.
#include "EffectEventFixture.h"
#include "actors/engine/HUD.h"
#include "actors/engine/TextMessage.h"
#include "actors/engine/Widget.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/MessageEvents.h"
#include "data/text/TextGroups.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "rules/DialogMessageManager.h"
#include "support/PlacedParticle.h"

#include <string>

namespace
{
// Drives message and HUD events end to end: a test builds an event from its type name and a
// property string, checks the parsed fields, applies it, then looks for the result in the level's
// actors, a player's message buffer or HUD, the dialog manager or the game object. Warnings are
// compared as whole lists, so leftovers from one step would fail a later check. Events built in a
// test act on the fixture's shared level, and actors added there outlive the test body.
class MessageEventsTest : public EffectEventTest
{
protected:
    CPlayer* AddPlayer()
    {
        auto* p        = new CPlayer;
        // Set before the spawn, so the level already sees a player when it takes the actor in.
        p->m_TypeFlags = CPlayer::TYPE_PLAYER;
        m_Level.SpawnActor(p, nullptr);
        // Without the inventory histories the player's set-up warns once.
        Warnings();
        return p;
    }
};

std::vector<std::string> Texts(const CTimedMessageBuffer& b)
{
    std::vector<std::string> t;
    // Copies the texts in queue order, so the result stays valid after messages leave the buffer.
    for (const auto* m : b.m_Queue)
        t.push_back(m->m_Text.c_str());
    return t;
}
} // namespace

TEST_F(MessageEventsTest, TimedMessagePropertiesAndDefaults)
{
    for (auto& e : Both<CLinkEventFinalDisplayMessage>("DM:T", ""))
    {
        auto& m = static_cast<CLinkEventFinalDisplayMessage&>(*e);
        EXPECT_FLOAT_EQ(m.m_Time, 5.0f);
        EXPECT_FLOAT_EQ(m.m_Scale, 1.0f);
        EXPECT_EQ(m.m_Font, 0);
        EXPECT_EQ(m.m_TextId.m_Id, 0u);
    }
    // The type name is in lower case here and in upper case above, so the lookup has to ignore
    // case. Of the shared keys, w_tn sets only the number inside the text id and e_d sets the
    // event's delay.
    for (auto& e : Both<CLinkEventFinalDisplayMessage>(
             "dm:t", "*Time = 2 *Scal = 0.5 *ScrX = 10 *ScrY = 20 *Horz = 1 *Vert = 2 *SB = 4 *w_tn = 9 *e_d = 1"))
    {
        auto& m = static_cast<CLinkEventFinalDisplayMessage&>(*e);
        EXPECT_FLOAT_EQ(m.m_Time, 2.0f);
        EXPECT_FLOAT_EQ(m.m_Scale, 0.5f);
        EXPECT_FLOAT_EQ(m.m_X, 10.0f);
        EXPECT_FLOAT_EQ(m.m_Y, 20.0f);
        EXPECT_EQ(m.m_Horizontal, 1);
        EXPECT_EQ(m.m_Vertical, 2);
        EXPECT_EQ(m.m_SB, 4);
        EXPECT_EQ(m.m_TextId.m_Number, 9);
        EXPECT_FLOAT_EQ(m.m_Delay, 1.0f);
    }
    // Parsing alone raises the warning; the event is dropped without being applied.
    Make("DM:T", "*w_tf = \"Missing\"");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Widget property - text message file not found: Missing"});
}

TEST_F(MessageEventsTest, TimedMessageGoesToEachUnhiddenPlayerOfTheLevel)
{
    CPlayer* first  = AddPlayer();
    CPlayer* hidden = AddPlayer();
    CPlayer* third  = AddPlayer();
    // The hidden player sits between two visible ones, so skipping it must not end the walk over
    // the players.
    hidden->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    auto* target = Add<CActor>();
    auto  e      = Make("DM:T", "*Time = 2 *ScrX = 10 *Horz = 2");
    e->Apply(nullptr, nullptr, target);
    // One narration for the whole event, not one per player. No text was set, hence the empty
    // quotes.
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Display timed message for  2.00s: ''"});
    for (CPlayer* p : {first, third})
    {
        ASSERT_EQ(p->TimedMessageBuffer().m_Queue.size(), 1u);
        const auto& m = *p->TimedMessageBuffer().m_Queue[0];
        EXPECT_FLOAT_EQ(m.m_DisplayTime, 2.0f);
        EXPECT_EQ(m.m_pLevel, &m_Level);
        EXPECT_FLOAT_EQ(m.m_X, 10.0f);
        EXPECT_EQ(m.m_HorizontalAlignment, 2);
        EXPECT_NE(p->TimedMessageBuffer().ShownWidget(), nullptr);
    }
    EXPECT_TRUE(hidden->TimedMessageBuffer().m_Queue.empty());
    // A second one waits behind the first.
    e->Apply(nullptr, nullptr, target);
    EXPECT_EQ(Texts(first->TimedMessageBuffer()).size(), 2u);

    // The particle overload reaches the players through the particle's level. With the two earlier
    // applies that makes three queued messages.
    PlacedParticle spark(&m_Level);
    e->Apply(&spark);
    EXPECT_EQ(Narrations().back(), "Display particle timed message for  2.00s: ''");
    EXPECT_EQ(third->TimedMessageBuffer().m_Queue.size(), 3u);
    // Without a target or particle there is no level to take players from, so both calls leave the
    // queue at three. The cast picks the particle overload, which a bare nullptr does not name.
    e->Apply(nullptr, nullptr, nullptr);
    e->Apply(static_cast<CParticle*>(nullptr));
    EXPECT_EQ(third->TimedMessageBuffer().m_Queue.size(), 3u);
    // The players' updates run their buffers.
    first->Update(2.5f);
    // 2.5 s outlasts the 2 s of the first message but removes only that one: three become two.
    EXPECT_EQ(first->TimedMessageBuffer().m_Queue.size(), 2u);
}

TEST_F(MessageEventsTest, DebugDisplayMessageIsMarkedOnce)
{
    auto* target = Add<CActor>();
    auto  e      = Make("Display message", "*Text = \"Hello\"");
    // Checked with dynamic_cast because the type name must give this particular class.
    ASSERT_NE(dynamic_cast<CBromLinkEventToDisplayMessage*>(e.get()), nullptr);
    // Applying the same event repeatedly shows whether the debug suffix piles up in its stored
    // text; each message must carry it once.
    for (int i = 0; i < 3; ++i)
        e->Apply(nullptr, nullptr, target);
    PlacedParticle spark(&m_Level);
    e->Apply(&spark);
    std::vector<std::string> shown;
    m_Level.ForEachActor(
        [&](CActor* a)
        {
            if (auto* m = dynamic_cast<CTextMessage*>(a))
                shown.push_back(m->m_Text.c_str());
        });
    // Three applies on the actor and one on the particle give four messages.
    EXPECT_EQ(shown, std::vector<std::string>(4, "Hello\n(debug)"));
}

TEST_F(MessageEventsTest, DialogMessageRecordDefaultsColourAndSourceLayer)
{
    for (auto& e : Both<CDialogMessageEvent>("DMSG", ""))
    {
        const auto& i = static_cast<CDialogMessageEvent&>(*e).m_Information;
        EXPECT_EQ(i.m_Type, 0);
        EXPECT_FLOAT_EQ(i.m_X, 116.0f);
        EXPECT_FLOAT_EQ(i.m_Y, 336.0f);
        EXPECT_FLOAT_EQ(i.m_ScaleX, 1.0f);
        EXPECT_FLOAT_EQ(i.m_Life, 300.0f);
        EXPECT_EQ(i.m_Height, 5);
        EXPECT_EQ(i.m_Font, 1);
        EXPECT_EQ(i.m_FontColor, color(255, 255, 255, 255));
    }
    // Neighbouring fields such as x and y, or the two scales, get different values, so a swapped
    // pair would show.
    const std::string keys = "*dm_t = 2 *dm_x = 1 *dm_y = 2 *w_sx = 3 *w_sy = 4 *dm_l = 5 *dm_h = 6 *dm_n = \"N\" "
                             "*dm_p = \"P\" *dm_b = \"B\" *RO = 7 *w_fc = 1056816 *w_tn = 12 *e_d = 3";
    for (auto& e : Both<CDialogMessageEvent>("dmsg", keys))
    {
        const auto& i = static_cast<CDialogMessageEvent&>(*e).m_Information;
        EXPECT_EQ(i.m_Type, 2);
        EXPECT_FLOAT_EQ(i.m_X, 1.0f);
        EXPECT_FLOAT_EQ(i.m_Y, 2.0f);
        EXPECT_FLOAT_EQ(i.m_ScaleX, 3.0f);
        EXPECT_FLOAT_EQ(i.m_ScaleY, 4.0f);
        EXPECT_FLOAT_EQ(i.m_Life, 5.0f);
        EXPECT_EQ(i.m_Height, 6);
        EXPECT_EQ(i.m_N, x_std::string("N"));
        EXPECT_EQ(i.m_P, x_std::string("P"));
        EXPECT_EQ(i.m_B, x_std::string("B"));
        EXPECT_EQ(i.m_RO, 7);
        // 1056816 is 0x102030, so the lowest byte, 0x30 = 48, becomes the first component. The
        // zero top byte is not taken as alpha, which stays 255.
        EXPECT_EQ(i.m_FontColor, color(48, 32, 16, 255)); // bytes 48, 32, 16, 0 from the lowest
        EXPECT_EQ(i.m_TextId, 12);
        EXPECT_FLOAT_EQ(e->m_Delay, 3.0f);
        // The record points at the event's own sound member, so this pointer is good only while
        // the event lives.
        EXPECT_EQ(i.m_pPlaySound, &static_cast<CDialogMessageEvent&>(*e).m_Sound);
    }
    auto* hud = new CHUD(nullptr);
    m_Level.AddActor(hud, nullptr);
    auto* target = Add<CActor>();
    auto  e      = Make("dmsg", "*dm_t = 1");
    e->Apply(nullptr, hud, target);
    e->Apply(nullptr, target, target);
    // A null target sends nothing, which is why three applies leave two queued messages.
    e->Apply(nullptr, hud, nullptr);
    ASSERT_NE(m_Level.m_pDialogMessageManager, nullptr);
    const auto& sent = m_Level.m_pDialogMessageManager->Queue();
    ASSERT_EQ(sent.size(), 2u);
    // The second argument of Apply is the source: a HUD gives layer 2, a plain actor layer 0.
    EXPECT_EQ(sent[0]->m_Info.m_SourceDisplayLayer, 2);
    EXPECT_EQ(sent[1]->m_Info.m_SourceDisplayLayer, 0);
    EXPECT_EQ(sent[1]->m_Info.m_Type, 1);
}

TEST_F(MessageEventsTest, LoadingScreenTextsPositionsAndTheGroupOrder)
{
    CCorvaneGame                corvane;
    // Apply gets only null arguments below, so the event finds the game through this global; it
    // must be set before the first apply.
    ScopedGlobal<CCorvaneGame*> installed(g_CorvaneGame, &corvane);
    // Mixes long and short key spellings (lscr_txt_1, txt2), which fill the same array: title at
    // 0, then the two lines.
    auto                        both = Both<CLinkEventToSetLoadingScreen>(
        "LScr", "*BFNm = \"back.tga\" *titl = 3 *lscr_txt_1 = 4 *txt2 = 5 *titx = 0.1 *tity = 0.2 *ln1x = 0.3 "
                                       "*ln1y = 0.4 *ln2x = 0.5 *ln2y = 0.6");
    for (auto& e : both)
    {
        auto& l = static_cast<CLinkEventToSetLoadingScreen&>(*e);
        EXPECT_EQ(l.m_Background, x_std::string("back.tga"));
        EXPECT_EQ(l.m_Texts[0].m_Number, 3);
        EXPECT_EQ(l.m_Texts[1].m_Number, 4);
        EXPECT_EQ(l.m_Texts[2].m_Number, 5);
        EXPECT_FLOAT_EQ(l.m_Positions[5], 0.6f);
        e->Apply(nullptr, nullptr, nullptr);
        EXPECT_STREQ(corvane.m_LoadingImages[0], "back.tga");
        EXPECT_STREQ(corvane.m_LoadingTitle, "");
        EXPECT_FLOAT_EQ(corvane.m_LoadingTextPositions[0].x, 0.1f);
        EXPECT_FLOAT_EQ(corvane.m_LoadingTextPositions[2].y, 0.6f);
    }
    // A name too long for its buffer is cut to fit.
    Make("LScr", "*BFNm = \"" + std::string(1500, 'x') + "\"")->Apply(nullptr, nullptr, nullptr);
    // The 1023 characters kept leave room for the terminating zero, up to which this std::string
    // reads.
    EXPECT_EQ(std::string(corvane.m_LoadingImages[0]), std::string(1023, 'x'));
}

TEST_F(MessageEventsTest, LoadingScreenLinesTakeTheGroupOnlyWhenTheirNumbersFollow)
{
    CTextGroups groups;
    for (const char* name : {"First", "Second"})
    {
        auto* g = new CTextGroup;
        g->SetFileName(name);
        groups.AddGroup(g);
    }
    m_Game.m_pTextGroups = &groups;
    auto  ordered        = Make("LScr", "*txtf = \"First\" *txt1 = 4 *lscr_txt_2 = 5 *lscr_txt_title = 6");
    // Naming a second file after txt1 changes the group stored for that line but not its id, which
    // was worked out when its number was read. The title's id does follow: group 2, number 0.
    auto  late           = Make("LScr", "*txtf = \"First\" *txt1 = 4 *txtf = \"Second\"");
    auto& o              = static_cast<CLinkEventToSetLoadingScreen&>(*ordered);
    auto& l              = static_cast<CLinkEventToSetLoadingScreen&>(*late);
    // An id holds the group in its upper 16 bits and the text number in the lower: 0x10006 is text
    // 6 of group 1, the first one added.
    EXPECT_EQ(o.m_Texts[0].m_Id, 0x10006u);
    EXPECT_EQ(o.m_Texts[1].m_Id, 0x10004u);
    EXPECT_EQ(o.m_Texts[2].m_Id, 0x10005u);
    EXPECT_EQ(l.m_Texts[0].m_Id, 0x20000u);
    EXPECT_EQ(l.m_Texts[1].m_Id, 0x10004u) << "still in the old group";
    EXPECT_EQ(l.m_Texts[1].m_Group, 2);
    // The groups are local to this test, so the game must let go of them before they are
    // destroyed.
    m_Game.m_pTextGroups = nullptr;
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(MessageEventsTest, BossBarAndHUDSwitchOnPlayerZero)
{
    CPlayerHUD hud;
    CPlayer*   player = AddPlayer();
    auto*      boss   = Add<CActor>();
    for (auto& e : Both<CLinkEventToAddBossToHUD>("HABs", ""))
    {
        EXPECT_FLOAT_EQ(static_cast<CLinkEventToAddBossToHUD&>(*e).m_MinScale, 0.0f);
        EXPECT_FLOAT_EQ(static_cast<CLinkEventToAddBossToHUD&>(*e).m_MaxScale, 1.0f);
    }
    auto add = Make("HABs", "*MinS = 0.25 *MaxS = 0.75");
    add->Apply(nullptr, nullptr, boss); // no HUD yet: nothing
    EXPECT_TRUE(hud.m_Bosses.empty());
    player->m_pHUD = &hud;
    add->Apply(nullptr, nullptr, boss);
    ASSERT_EQ(hud.m_Bosses.size(), 1u);
    EXPECT_EQ(hud.m_Bosses[0].get(), boss);
    EXPECT_FLOAT_EQ(hud.m_BossMaxScale, 0.75f);
    EXPECT_FLOAT_EQ(hud.m_BossMinScale, 0.25f);

    for (auto& e : Both<CLinkEventToDisableHUD>("HudD", ""))
    {
        EXPECT_EQ(static_cast<CLinkEventToDisableHUD&>(*e).m_Disable, 1);
        EXPECT_EQ(static_cast<CLinkEventToDisableHUD&>(*e).m_WhichHUD, 0);
    }
    // With no properties the event disables HUD 0, so applying it hides the player's HUD.
    Make("HudD", "")->Apply(nullptr, nullptr, boss);
    EXPECT_TRUE(hud.IsHidden());
    Make("HudD", "*Disa = 0")->Apply(nullptr, nullptr, boss);
    EXPECT_FALSE(hud.IsHidden());
    Make("HudD", "*WhHD = 1")->Apply(nullptr, nullptr, boss); // no boxing opponent
    Make("HudD", "")->Apply(nullptr, nullptr, nullptr);
    // The HUD was visible before the last two applies, so this shows that neither the other HUD
    // number nor the null target touched it.
    EXPECT_FALSE(hud.IsHidden());
    EXPECT_TRUE(Warnings().empty());
    // Numbers 0 and 1 passed without a warning; 2 is the first one refused.
    Make("HudD", "*WhHD = 2")->Apply(nullptr, nullptr, boss);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Invalid HUD specified in Disable HUD event"});
    // The player stays in the level after this local HUD is gone, so the pointer is cleared first.
    player->m_pHUD = nullptr;
}
