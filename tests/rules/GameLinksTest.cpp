// The game's link causes and the game's event table, read through the game's
// link services as level files give them.
#include "NamedStatesAI.h"
#include "ai/TargettingEnemyAI.h"
#include "assembly/CorvaneLinkServices.h"
#include "assembly/GameCause.h"
#include "assembly/GameEvent.h"
#include "base/x_strfuncs.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "links/Link.h"
#include "player/Player.h"
#include "rules/RulesFixture.h"

#include <cctype>
#include <memory>
#include <regex>

namespace
{
// Checks that link causes and game events are made from their codes in either letter case, and
// that each cause holds only for fitting actors and details. Cause writes a link block as text,
// parses it through the installed link services and returns the parsed cause, on which the tests
// call ConditionIsTrue directly. Swapped turns the case of a code's letters around for the
// lookups. The parsed links stay in m_Links until the fixture ends, so several causes can be held
// and compared within one test.
std::string Swapped(const char* code)
{
    std::string s = code;
    // "Alrt" becomes "aLRT", while a character such as the colon in "dm:t" stays as it is. The
    // casts to unsigned char are needed because the cctype functions are undefined for negative
    // values.
    for (char& c : s)
        c = std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                           : (char)std::toupper((unsigned char)c);
    return s;
}

// Owns the level, the installed services and the parsed links. Add hands actors to the level, so
// tests must not delete them, and m_Actors holds plain pointers only.
class GameLinksTest : public RulesTest
{
protected:
    // The level deletes the actors; the links go first.
    ~GameLinksTest() override { m_Links.clear(); }
    // The causes of "*Link" blocks, one per block "tag { keys }".
    // KEYS and EVENT as "Key = value ..."; each key gets the property star.
    const CLinkCause& Cause(const std::string& tag, std::string keys = "", std::string event = "")
    {
        // "D = 6 K = 33" becomes "*D = 6 *K = 33". The pattern needs a space before the equals
        // sign and a key of letters and underscores; a key written as "D=6" would get no star.
        keys   = std::regex_replace(keys, std::regex("([A-Za-z_]+) ="), "*$1 =");
        event  = std::regex_replace(event, std::regex("([A-Za-z_]+) ="), "*$1 =");
        // The event is fixed as SCP, so the tests that look at causes can leave it empty. Each
        // call overwrites the text of the one before.
        m_Text = "*Link = \"L\" { *Cause = \"" + tag + "\" { " + keys + " } *Event = \"SCP\" { " + event + " } }";
        CPlainTextFileParser parser;
        parser.Load(m_Text.data(), (int)m_Text.size());
        parser.GetNext();
        // Every call gets its own heap-allocated CLinks, so references returned earlier stay valid
        // when the vector grows.
        m_Links.push_back(std::make_unique<CLinks>());
        EXPECT_TRUE(m_Links.back()->ParseAndAddLinks(parser, CLink::CONTEXT_ACTOR_INSTANCE)) << tag;
        EXPECT_NE(m_Links.back()->m_pHead, nullptr) << tag;
        return *m_Links.back()->m_pHead->m_pCause;
    }
    // The level takes the new actor before the name is set, and an actor without a given name is
    // left as it was made.
    template <class T> T* Add(const char* name = nullptr)
    {
        T* a = new T;
        m_Level.AddActor(a, nullptr);
        if (name)
            a->SetRunTimeName(name);
        m_Actors.push_back(a);
        return a;
    }

    CCorvaneLinkServices                 m_Services;
    // Declared after m_Services so that it is destroyed before the services it refers to.
    ScopedLinkServices                   m_Installed{&m_Services};
    CLevel                               m_Level;
    std::vector<CActor*>                 m_Actors;
    std::vector<std::unique_ptr<CLinks>> m_Links;
    std::string                          m_Text;
};

TEST_F(GameLinksTest, EveryCodeMakesItsClassAndType)
{
    // Codes and types are matched by position: "AtDh" at index 9 goes with type 55.
    const char* codes[] = {"Alrt", "Ariv", "Alrm", "StCh", "TAcq", "DTAc", "DTDc",
                           "PAct", "GnAK", "AtDh", "PFir", "PDam", "ESpD", "ENoT"};
    const int   types[] = {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
    for (int i = 0; i < 14; ++i)
        for (const std::string& code : {std::string(codes[i]), Swapped(codes[i])})
        {
            // CreateCause returns a raw pointer that the caller must free, hence the unique_ptr.
            std::unique_ptr<CLinkCause> c(CGameCause::CreateCause(code.c_str()));
            ASSERT_NE(c, nullptr) << code;
            EXPECT_EQ(c->m_CauseType, types[i]) << code;
        }
    // The temporary unique_ptr lives until the comparison is done and then frees the cause.
    EXPECT_NE(dynamic_cast<CAttackDamageCause*>(std::unique_ptr<CLinkCause>(CGameCause::CreateCause("atdh")).get()),
              nullptr);
    // One letter wrong, one too few, none, and one too many: a code must match in full, not just
    // by its start.
    for (const char* unknown : {"Alrx", "Alr", "", "Alrtt"})
        EXPECT_EQ(CGameCause::CreateCause(unknown), nullptr) << unknown;
    EXPECT_EQ(CGameCause::CreateCause(nullptr), nullptr);
    // The engine's own codes are still the engine's.
    std::unique_ptr<CLinkCause> engine(m_Services.CreateLinkCause("c_c"));
    EXPECT_NE(engine, nullptr);
    EXPECT_EQ(dynamic_cast<CGameCause*>(engine.get()), nullptr);
}

TEST_F(GameLinksTest, AlertChangeComparesBothLevelsWithFourAsAny)
{
    auto* enemy                 = Add<CBaseEnemyAI>();
    auto* plain                 = Add<CBaseAI>();
    enemy->m_PreviousAlertLevel = 1;
    enemy->m_AlertLevel         = 2;
    // The enemy went from level 1 to 2. "OldA = 4 NewA = 3" fails on the new level, as 2 is not 3;
    // "NewA = 2" fails on the old one, because the missing OldA is 0 and not 4.
    const struct
    {
        const char* keys;
        bool        holds;
    } cases[] = {
        {"OldA = 1 NewA = 2", true},  {"OldA = 4 NewA = 4", true}, {"OldA = 4 NewA = 3", false},
        {"OldA = 2 NewA = 4", false}, {"NewA = 2", false}, // OldA left out starts at 0
    };
    for (const auto& c : cases)
    {
        const CLinkCause& cause = Cause("Alrt", c.keys);
        EXPECT_EQ(cause.ConditionIsTrue(enemy, enemy, nullptr), c.holds) << c.keys;
        // A CBaseAI that is no CBaseEnemyAI fails every row, even the one with 4 for both levels.
        EXPECT_FALSE(cause.ConditionIsTrue(plain, plain, nullptr)) << c.keys;
    }
    EXPECT_FALSE(Cause("Alrm", "ABSt = 0").ConditionIsTrue(enemy, enemy, nullptr));
}

TEST_F(GameLinksTest, StateChangeMatchesTheStateLeftAndEntered)
{
    auto* ai = Add<CNamedStatesAI<CBaseAI>>();
    // The state entered is read from the AI itself; the state left is the name passed as the third
    // argument of ConditionIsTrue.
    ai->SetState("Patrol");
    const CLinkCause& any     = Cause("StCh");
    const CLinkCause& exact   = Cause("StCh", "Old = \"idle\" New = \"PATROL\"");
    const CLinkCause& entered = Cause("StCh", "New = \"Attack\"");
    EXPECT_TRUE(any.ConditionIsTrue(ai, ai, "Idle"));
    // Without properties not even the name of the state left is needed.
    EXPECT_TRUE(any.ConditionIsTrue(ai, ai, nullptr));
    // Holds although the letter case differs on both sides: "idle" against "Idle" and "PATROL"
    // against "Patrol".
    EXPECT_TRUE(exact.ConditionIsTrue(ai, ai, "Idle"));
    EXPECT_FALSE(exact.ConditionIsTrue(ai, ai, "Attack"));
    EXPECT_FALSE(entered.ConditionIsTrue(ai, ai, "Idle"));
    // An actor without AI states fails even the cause that has no conditions.
    EXPECT_FALSE(any.ConditionIsTrue(nullptr, Add<CActor>(), "Idle"));
    // Looking up a state by name ignores case too, and an unknown name gives a null info.
    EXPECT_EQ(ai->State("attack"), 7);
    EXPECT_EQ(ai->StateInfo("nothing"), nullptr);
}

TEST_F(GameLinksTest, ArrivalHoldsOncePerArrivalOnThePlayer)
{
    auto* post          = Add<CActor>("Post");
    auto* player        = Add<CPlayer>();
    player->m_TypeFlags = 8;
    player->StateHandler().SetGotoTarget(post);
    // Two equal causes show that the arrival is used up on the player and not in the cause: once
    // the first has held, the second fails.
    const CLinkCause& first  = Cause("Ariv", "ONam = \"Post\"");
    const CLinkCause& second = Cause("Ariv", "ONam = \"Post\"");
    EXPECT_TRUE(first.ConditionIsTrue(player, player, nullptr));
    EXPECT_FALSE(second.ConditionIsTrue(player, player, nullptr));
    // The next arrival clears the flag.
    player->StateHandler().SetArrivalDistance(100.0f);
    player->SetState((int)CPlayer::STATE_GOTO);
    player->UpdateState(1.0f / 60.0f);
    EXPECT_EQ(player->StateId(), CPlayer::STATE_NORMAL);
    // The same cause that failed above now holds, since the new arrival has not been used yet.
    EXPECT_TRUE(second.ConditionIsTrue(player, player, nullptr));

    auto* enemy = Add<CBaseEnemyAI>();
    EXPECT_FALSE(first.ConditionIsTrue(enemy, enemy, nullptr));
    enemy->SetGotoTarget(post);
    // For an enemy, having the named actor as goto target is enough here; no update is run in
    // between.
    EXPECT_TRUE(first.ConditionIsTrue(enemy, enemy, nullptr));
    EXPECT_FALSE(Cause("Ariv", "ONam = \"Gone\"").ConditionIsTrue(enemy, enemy, nullptr));
}

TEST_F(GameLinksTest, TargetAcquiredComparesTypeNameAndFlags)
{
    auto* enemy         = Add<CTargettingEnemyAI>();
    auto* target        = Add<CActor>("Hero");
    // 0x28 is 8 plus 32, so Type = 8 finds a common bit below and Type = 4 finds none.
    target->m_TypeFlags = 0x28;
    EXPECT_FALSE(Cause("TAcq").ConditionIsTrue(enemy, enemy, nullptr)) << "no target";
    enemy->m_CurrentTarget = target;
    EXPECT_TRUE(Cause("TAcq").ConditionIsTrue(enemy, enemy, nullptr));
    // Type and name must both fit, and "hero" matches the run-time name "Hero" regardless of case.
    EXPECT_TRUE(Cause("TAcq", "Type = 8 N = \"hero\"").ConditionIsTrue(enemy, enemy, nullptr));
    EXPECT_FALSE(Cause("TAcq", "Type = 4").ConditionIsTrue(enemy, enemy, nullptr));
    EXPECT_FALSE(Cause("TAcq", "N = \"Villain\"").ConditionIsTrue(enemy, enemy, nullptr));
    // A type file names the target's type, which it has none of here.
    const auto& typed = static_cast<const CTargetAcquiredCause&>(Cause("TAcq", "S = \"Types\\Hero.atr\""));
    // Shows that the property was read, so the failure on the next line comes from the comparison
    // and not from a missing file name.
    EXPECT_FALSE(typed.m_TypeFile.empty());
    EXPECT_FALSE(typed.ConditionIsTrue(enemy, enemy, nullptr));
    // A plain actor has no current target to compare, so even the cause without properties fails.
    EXPECT_FALSE(Cause("TAcq").ConditionIsTrue(target, target, nullptr));
}

TEST_F(GameLinksTest, AttackDamageTestsMaskAndRequiredFlags)
{
    auto* player        = Add<CActor>();
    auto* thug          = Add<CActor>();
    auto* crate         = Add<CActor>();
    player->m_TypeFlags = 8 | 32;
    thug->m_TypeFlags   = 32;
    // Bit 1 stands for a counted hit and bit 2 for one that is not. The remaining bits come from
    // the type flags of attacker and victim; a crate without flags or a null actor adds none.
    const struct
    {
        const CActor* attacker;
        const CActor* victim;
        bool          counted;
        int           flags;
    } details[] = {
        {player, thug, true, 1 | 32 | 4},
        {thug, player, false, 2 | 8 | 16},
        {crate, nullptr, true, 1},
        {nullptr, crate, false, 2},
    };
    for (const auto& d : details)
        EXPECT_EQ(CAttackDamageCause::CDetails(4, d.attacker, d.victim, d.counted).m_Flags, d.flags);

    // The damage mask is 4 and the flags are 1 + 4 + 32 = 37. D needs one common bit: 6 contains
    // 4, but 2 does not. K needs all its bits: 33 is 32 + 1 and passes, while 3 fails because bit
    // 2 is missing.
    const CAttackDamageCause::CDetails hit(1 << 2, player, thug, true);
    EXPECT_TRUE(Cause("AtDh").ConditionIsTrue(thug, player, &hit));
    EXPECT_TRUE(Cause("AtDh", "D = 6 K = 33").ConditionIsTrue(thug, player, &hit));
    EXPECT_FALSE(Cause("AtDh", "D = 2").ConditionIsTrue(thug, player, &hit));
    EXPECT_FALSE(Cause("AtDh", "K = 3").ConditionIsTrue(thug, player, &hit));
    EXPECT_FALSE(Cause("AtDh", "K = 2").ConditionIsTrue(thug, player, &hit));

    // The details argument has a different type for each cause: a CDetails for AtDh, a state name
    // for StCh, and an s32 here. The caller must pass the one that the cause expects.
    const s32 kind = 3;
    EXPECT_TRUE(Cause("PDam", "PDaT = 3").ConditionIsTrue(nullptr, thug, &kind));
    EXPECT_FALSE(Cause("PDam", "PDaT = 2").ConditionIsTrue(nullptr, thug, &kind));
}

TEST_F(GameLinksTest, AlwaysCausesAndTheQuickDrawIgnoringItsProperties)
{
    auto* enemy  = Add<CNamedStatesAI<CBaseEnemyAI>>();
    auto* player = Add<CActor>();
    // These hold with no source, no properties and no details.
    for (const char* code : {"DTDc", "PAct", "GnAK", "ESpD", "ENoT"})
        EXPECT_TRUE(Cause(code).ConditionIsTrue(nullptr, enemy, nullptr)) << code;
    // DTAc drops the common cause properties, so both values stay 0 although the block sets them.
    const CLinkCause& draw = Cause("DTAc", "c_r = 5 c_p = 3");
    EXPECT_EQ(draw.m_RechargeTime, 0.0f);
    EXPECT_EQ(draw.m_HostMask, 0);
    // The counterpart: the same c_r = 5 does reach a cause of another kind.
    EXPECT_NE(Cause("PAct", "c_r = 5").m_RechargeTime, 0.0f);

    // Testing this condition has a side effect: the enemy notes the shooter, passed as first
    // argument, in m_ShotAtBy. One test must leave exactly one entry.
    EXPECT_TRUE(Cause("PFir").ConditionIsTrue(player, enemy, nullptr));
    EXPECT_EQ(enemy->m_ShotAtBy, std::vector<const CActor*>{player});
}

TEST_F(GameLinksTest, AIStateChangesRaiseTheCauseWithTheStateLeft)
{
    // A local AI that is never added to the level; its recorded changes are all that is checked.
    CNamedStatesAI<CBaseAI> ai;
    ai.SetState("Idle");
    ai.SetState("Run");
    ai.SetState(CNamedStatesAI<CBaseAI>::STATE_RUN); // the same state again
    ai.SetState(70);                                 // no such state
    ai.SetState("Nothing");
    ai.SetState(0);
    // Each entry reads "left>entered". Six calls give four entries: setting the same state again
    // is recorded, while number 70 and "Nothing" leave no trace. State 0 is accepted and has an
    // empty name, as has the state before the first call.
    EXPECT_EQ(ai.m_Changes, (std::vector<std::string>{">Idle", "Idle>Run", "Run>Run", "Run>"}));
}

TEST_F(GameLinksTest, EventTableIsSortedAndEveryRowMakesItsType)
{
    // Fatal on failure, because the loops and the row numbers in these tests rely on the count.
    ASSERT_EQ(CGameEvent::CorvaneEventCount, 71);
    for (int i = 0; i < CGameEvent::CorvaneEventCount; ++i)
    {
        const CGameEvent::CRow& row = CGameEvent::CorvaneEvents[i];
        if (i > 0)
        {
            // Sorted without regard to case. Being strictly less also rules out two codes that
            // differ only in case.
            EXPECT_LT(x_stricmp(CGameEvent::CorvaneEvents[i - 1].code, row.code), 0) << row.code;
        }
        for (const std::string& tag : {std::string(row.code), Swapped(row.code)})
        {
            std::unique_ptr<CLinkEvent> e(CGameEvent::CreateLinkEvent(tag.c_str()));
            ASSERT_NE(e, nullptr) << tag;
            EXPECT_EQ(e->m_EventType, row.type) << tag;
            EXPECT_NE(dynamic_cast<CGameEvent*>(e.get()), nullptr) << tag;
        }
    }
    // Types 105 to 175 once each.
    std::vector<int> seen(176, 0);
    // The vector has 176 slots so that type 175 is still a valid index.
    for (int i = 0; i < CGameEvent::CorvaneEventCount; ++i)
        ++seen[CGameEvent::CorvaneEvents[i].type];
    // 105 to 175 are 71 values, as many as there are rows, so finding each once leaves no room for
    // a type outside the range.
    for (int t = 105; t <= 175; ++t)
        EXPECT_EQ(seen[t], 1) << t;
    // "ARun" and "Lesh" make one class.
    std::unique_ptr<CLinkEvent> run(CGameEvent::CreateLinkEvent("ARUN")), lesh(CGameEvent::CreateLinkEvent("lesh"));
    // The type comes from the table row and not from the class, which is how one class can serve
    // both 109 and 123.
    EXPECT_EQ(run->m_EventType, 109);
    EXPECT_EQ(lesh->m_EventType, 123);
    std::unique_ptr<CLinkEvent> walk(CGameEvent::CreateLinkEvent("AWlk"));
    const CLinkEvent &          r = *run, &l = *lesh, &w = *walk;
    // Applied to references of the polymorphic base, typeid gives the class that was really made.
    EXPECT_EQ(typeid(r), typeid(l));
    EXPECT_NE(typeid(r), typeid(w));
}

TEST_F(GameLinksTest, EventLookupsAtTheEdgesAndTheEnginesTurn)
{
    // The first row, the last, the middle one, and two neighbours that differ at the third
    // character, where the colon sorts before the letter S.
    const struct
    {
        const char* tag;
        int         row;
    } found[] = {{"AIMk", 0}, {"XPAS", 70}, {"LScr", 35}, {"dm:t", 15}, {"DMSG", 16}};
    for (const auto& f : found)
        EXPECT_EQ(CGameEvent::FindRow(f.tag), &CGameEvent::CorvaneEvents[f.row]) << f.tag;
    // One tag before the first row, one after the last, an empty one, and "SC", which is only the
    // start of the code SCP.
    for (const char* tag : {"AAAA", "ZZZZ", "", "SC"})
        EXPECT_EQ(CGameEvent::CreateLinkEvent(tag), nullptr) << tag;

    // This long tag goes through the services and yields type 28, which lies outside the game
    // table's 105 to 175. Its letter case does not matter either.
    for (const char* tag : {"Display message", "DISPLAY MESSAGE", "display Message"})
    {
        std::unique_ptr<CLinkEvent> e(m_Services.CreateLinkEvent(tag));
        ASSERT_NE(dynamic_cast<CBromLinkEventToDisplayMessage*>(e.get()), nullptr) << tag;
        EXPECT_EQ(e->m_EventType, 28);
    }
    // A tag the game does not know goes to the engine's table.
    const CLinkEvent::CRow&     engineRow = CLinkEvent::PredefinedEvents[0];
    std::unique_ptr<CLinkEvent> engine(m_Services.CreateLinkEvent(engineRow.tag));
    // The engine's turn can only be tested if the game has no row for this tag.
    if (!CGameEvent::FindRow(engineRow.tag))
    {
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->m_EventType, (u8)engineRow.type);
    }
    // Base properties are parsed by every game event.
    Cause("PAct", "", "e_d = 2.5");
    // The delay was written into the block's event braces, so it is found on the first event of
    // the link parsed last.
    const CLinkEvent* scp = m_Links.back()->m_pHead->m_Events.m_pHead;
    ASSERT_NE(scp, nullptr);
    EXPECT_EQ(scp->m_EventType, 148);
    EXPECT_FLOAT_EQ(scp->m_Delay, 2.5f);
}
} // namespace
