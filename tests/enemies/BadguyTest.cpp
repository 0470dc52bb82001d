// The common enemy: its tables and how a variant's chain in front of them,
// its keys, its life cycle and per-frame update, its end-of-animation chains,
// the hostage and target hooks, and the victim's side of the counters.
#include "enemies/common/Badguy.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIBoneOverride.h"
#include "ai/AIWeapon.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneGame.h"
#include "base/x_math.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "game/Histories.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryHistories.h"
#include "player/Player.h"
#include "player/PlayerModeFlags.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneStats.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Drives enemies through their tables, keys, animation ends, targets and counters, and reads the
// results from their public members. Tests that need a running level build a BadguyWorld, which
// installs this game as the global one, registers a pistol script and makes a healthy player; its
// Add then takes an enemy through key parsing, health, Setup and Begin, in that order. From there
// a test sets a mode or state, calls one handler or a single Update, and compares mode, health,
// clip, position or statistics with values taken beforehand. CTestVariant puts its own mode table
// in front of the common one for the lookup test.
class BadguyGame : public CCorvaneGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// The script is registered under the same name that Add passes in RNm1, so the two must stay
// alike.
const char* const BadguyPistol = R"(*Actor = "$/pistol.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 *MnFi = 3 *MxFi = 3 *UAmm = 1 }
}
)";

// A level with a player and the game's statistics and inventory histories.
struct BadguyWorld
{
    // The histories are built from game, which the declaration order below has already constructed
    // by then.
    BadguyWorld() : histories(game)
    {
        game.m_FrameTime = dt;
        files.Add(GameServices::DataFileName("$/pistol.atr"), std::string(BadguyPistol));
        // The last argument is one past the current list size: with two histories already listed,
        // this one gets 3. Nothing here assigns m_pHistory, although Stat reads through it, so
        // keep the insertion ahead of the construction of CCorvaneStats.
        auto* stats = new CHistory(19, CCorvaneStats::kHistory, short(game.m_pHistories->m_List.size() + 1));
        game.m_pHistories->Insert(stats);
        game.m_pStats = new CCorvaneStats;
        player        = new CPlayer;
        level.AddActor(player, nullptr);
        player->SetPosition(vector3(0.0f, 0.0f, 0.0f));
        player->m_TypeFlags |= CBadguy::TYPE_FLAG_PLAYER; // as the player's instance gives it
        player->m_Inventory.Initialize();
        player->m_Inventory.SetPlayer(player);
        Healthy(*player);
    }
    // The statistics are allocated by the constructor and freed here. The pointer is cleared at
    // once because game and the other members are destroyed after this body and must not meet a
    // dangling one.
    ~BadguyWorld()
    {
        delete game.m_pStats;
        game.m_pStats = nullptr;
    }
    // The maximum goes in before the current value, and both get the same number, so the actor
    // starts at full health.
    static void Healthy(CActor& a, float health = 100.0f)
    {
        CActorHealth* h = CActorHealth::AddHealthInfo(a);
        h->SetMaxHealth(health);
        h->SetHealth(health, 0, 0);
    }
    // True if the text yields an entry and the actor consumes it. The line must bring its own
    // leading asterisk; Add puts one before each of its keys.
    static bool Read(CActor& a, const std::string& line)
    {
        CPlainTextFileParser parser;
        parser.Load(line.data(), int(line.size()));
        return parser.GetNext() && a.ParseProperty(parser);
    }
    // A bad guy with a pistol, set up and begun at p.
    CBadguy* Add(const vector3& p = vector3(0.0f, 0.0f, -4.0f), const std::vector<std::string>& keys = {})
    {
        auto* b = new CBadguy;
        level.AddActor(b, nullptr);
        b->SetPosition(p);
        EXPECT_TRUE(Read(*b, "*RNm1 = \"$/pistol.atr\""));
        // Keys have to be in place before Setup, which takes the armour from them: "Armr = 50" is
        // read as "*Armr = 50", and m_Armor is 50 once Setup has run.
        for (const std::string& k : keys)
            EXPECT_TRUE(Read(*b, "*" + k)) << k;
        Healthy(*b);
        b->Setup();
        b->Begin();
        return b;
    }
    int Stat(int item) const { return game.m_pStats->m_pHistory->Item(item).m_Value; }

    // Gives 0 for an actor that has no mode component, so a comparison fails by value and not on a
    // null pointer.
    static int             Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }
    static constexpr float dt = 1.0f / 60.0f;

    // The order of these members is part of the set-up: game comes before the two globals that
    // point to it and before the histories built from it. Destruction runs backwards, so the level
    // goes while the game is still installed.
    MemoryFiles                 files;
    BadguyGame                  game;
    ScopedGame                  installed{game};
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &game};
    InventoryHistories          histories;
    CCorvaneLevel               level;
    CPlayer*                    player = nullptr;
};

// A variant as the faction enemies build theirs: its own table in front of
// the common enemy's, replacing one inherited row and adding its own.
class CTestVariant : public CBadguy
{
public:
    static const CActorModeInfo      m_VariantModes[];
    static const CActorModeHierarchy m_VariantHierarchy;
    // This table and the one named in the hierarchy below must be the same, or the two overrides
    // would describe different variants.
    const CActorModeInfo*            ModeTable() const override { return m_VariantModes; }
    const CActorModeHierarchy*       ModeHierarchy() const override { return &m_VariantHierarchy; }
};
// Row 81 repeats an inherited id with priority 650 where the common enemy has 700, so the priority
// tells which table a lookup stopped at. The row with id 0 ends the table.
const CActorModeInfo CTestVariant::m_VariantModes[] = {
    {112, "VariantShot", nullptr, nullptr, nullptr, 500, 0x04000000, nullptr},
    {81, "Reload", nullptr, nullptr, nullptr, 650, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// The parent link is what lets a lookup go on to the common enemy's rows once the variant's own
// are exhausted.
const CActorModeHierarchy CTestVariant::m_VariantHierarchy{m_VariantModes, &CBadguy::m_ModeHierarchy};
} // namespace

// ---- Tables ----------------------------------------------------------------------------------

TEST(Badguy, ModeAndStateTablesRowByRow)
{
    // Sorts the rows by the set of handlers they share; the switch further down checks each kind
    // in its own way.
    enum Fn
    {
        NONE,
        MOVE,
        IDLE,
        REACTION_IDLE, // reaction set-up and exit around the idle advance
        REACTION,
        STUN,
        DEATH,
        STRONG_DEATH,
        RELOAD,
        COUNTER,
    };
    struct Row
    {
        int         id;
        std::string name;
        Fn          fn;
        int         priority;
        u32         flags;
    };
    // The rows stand in table order, not in id order, because they are compared index by index.
    // Indices 0, 5 and 12 (BackPedal, ReactionRecover and ProneDeath) also serve below as the
    // samples for their kinds, so moving a row means changing those numbers too.
    std::vector<Row> rows = {
        {70, "BackPedal", MOVE, 100, 0x42080000},
        {68, "StrafeLeft", MOVE, 100, 0x42080000},
        {69, "StrafeRight", MOVE, 100, 0x42080000},
        {71, "ReactionWeak", REACTION_IDLE, 900, 0x00800000},
        {72, "ReactionStrong", REACTION, 900, 0x00800000},
        {73, "ReactionRecover", IDLE, 900, 0x00800000},
        {74, "StunEntry", IDLE, 900, 0x00800000},
        {75, "Stunned", STUN, 900, 0x00800000},
        {76, "StunRecovery", IDLE, 900, 0x00800000},
        {77, "StrongDeath", STRONG_DEATH, 1100, 0x01000000},
        {78, "Prone", IDLE, 900, 0x00800000},
        {79, "ReactionProne", IDLE, 900, 0x00800000},
        {80, "ProneDeath", DEATH, 1100, 0x01000000},
        {81, "Reload", RELOAD, 700, 0},
        {82, "MarrickCounter", COUNTER, 1100, 0x01800000},
        {83, "TarrowCounter", COUNTER, 1100, 0x01800000},
    };
    // Five kinds with five voices and one with three make 28 rows, with ids 84 to 111. Together
    // with the 16 rows above that gives the 44 asserted below, and it leaves 112 as the first id
    // free for a variant.
    const char* voices[] = {"Alert", "Death", "Grabbed", "Pain", "Taunt", "Melee"};
    int         id       = 84;
    for (const char* kind : voices)
        for (int n = 1; n <= (std::string(kind) == "Melee" ? 3 : 5); ++n)
            rows.push_back({id++, "Voice" + std::string(kind) + std::to_string(n), NONE, 0, 0});
    ASSERT_EQ(rows.size(), 44u);

    CBadguy               b;
    const CActorModeInfo* t = b.ModeTable();
    ASSERT_EQ(t, CBadguy::m_ModeTable);
    const CActorModeInfo* idle = b.CCoverUsingEnemyAI::ModeInfo(CBaseEnemyAI::MODE_IDLE);
    const CActorModeInfo* walk = b.CCoverUsingEnemyAI::ModeInfo(CBaseEnemyAI::MODE_WALK);
    const CActorModeInfo* dead = b.CCoverUsingEnemyAI::ModeInfo(CBaseEnemyAI::MODE_DEATH);
    ASSERT_TRUE(idle && walk && dead);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row&            r   = rows[i];
        const CActorModeInfo& row = t[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(row.m_Id, r.id);
        EXPECT_STREQ(row.m_Name, r.name.c_str());
        EXPECT_EQ(row.m_Priority, r.priority);
        EXPECT_EQ(row.m_Flags, r.flags);
        EXPECT_EQ(row.m_Tasks, nullptr);
        // The idle, movement and death rows use the base enemy's behaviour
        // through its virtuals: here, thunks that reach the same virtuals.
        switch (r.fn)
        {
        case NONE:
            EXPECT_TRUE(!row.m_Setup && !row.m_Advance && !row.m_Exit);
            break;
        case REACTION_IDLE:
            EXPECT_EQ(row.m_Setup, &CBadguy::ReactionSetup);
            EXPECT_EQ(row.m_Exit, &CBadguy::ReactionExit);
            // The set-up and exit are the reaction's own, but the advance must be a different
            // function from ReactionAdvance, which is what sets ReactionWeak apart from
            // ReactionStrong.
            EXPECT_TRUE(row.m_Advance && row.m_Advance != &CBadguy::ReactionAdvance);
            break;
        case REACTION:
            EXPECT_EQ(row.m_Setup, &CBadguy::ReactionSetup);
            EXPECT_EQ(row.m_Advance, &CBadguy::ReactionAdvance);
            EXPECT_EQ(row.m_Exit, &CBadguy::ReactionExit);
            break;
        case STUN:
            EXPECT_EQ(row.m_Setup, &CBadguy::StunSetup);
            EXPECT_EQ(row.m_Advance, &CBadguy::StunAdvance);
            EXPECT_EQ(row.m_Exit, &CBadguy::StunExit);
            break;
        case RELOAD:
            EXPECT_EQ(row.m_Setup, &CBadguy::ReloadSetup);
            EXPECT_EQ(row.m_Advance, &CBadguy::ReloadAdvance);
            EXPECT_EQ(row.m_Exit, &CBadguy::ReloadExit);
            break;
        case COUNTER:
            EXPECT_EQ(row.m_Setup, &CBadguy::CounterSetup);
            EXPECT_EQ(row.m_Advance, &CBadguy::CounterAdvance);
            EXPECT_EQ(row.m_Exit, &CBadguy::CounterExit);
            break;
        case STRONG_DEATH:
            EXPECT_EQ(row.m_Advance, &CBadguy::StrongDeathAdvance);
            EXPECT_TRUE(row.m_Setup && row.m_Exit);
            EXPECT_EQ(row.m_Setup, t[12].m_Setup) << "the death set-up of ProneDeath";
            break;
        case MOVE:
        case IDLE:
        case DEATH:
            EXPECT_TRUE(row.m_Setup && row.m_Advance && row.m_Exit);
            // These handlers have no name to compare with here, so each row is held against the
            // sample of its kind: StrafeLeft against index 0, Prone against index 5. For the
            // sample row itself the comparison is with itself, and the line above does the
            // checking.
            EXPECT_EQ(row.m_Setup, t[r.fn == MOVE ? 0 : r.fn == IDLE ? 5 : 12].m_Setup);
            break;
        }
    }
    // The rows fill indices 0 to 43, so the terminating id 0 must be at 44.
    EXPECT_EQ(t[44].m_Id, 0) << "the end row";

    const CActorModeInfo* s = b.StateTable();
    EXPECT_EQ(s[0].m_Id, 15);
    EXPECT_STREQ(s[0].m_Name, "Reload");
    EXPECT_EQ(s[0].m_Setup, &CBadguy::ReloadStateSetup);
    EXPECT_EQ(s[0].m_Advance, &CBadguy::ReloadStateAdvance);
    EXPECT_EQ(s[0].m_Exit, &CBadguy::ReloadStateExit);
    EXPECT_EQ(s[0].m_Priority, 0);
    EXPECT_EQ(s[0].m_Flags, 0u);
    EXPECT_EQ(s[1].m_Id, 0);
    // The state table adds a single row of its own, so the other states, such as 13 for TakeCover,
    // have to come through this parent link.
    EXPECT_EQ(b.ModeHierarchy()->m_pParent, &CCoverUsingEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(b.StateHierarchy()->m_pParent, &CCoverUsingEnemyAI::m_StateHierarchy);
    EXPECT_EQ(b.StateCount(), 15);
}

// By id and by name the variant's rows come first, then the common enemy's,
// then the cover AI's and on down.
TEST(Badguy, LookupsWalkTheVariantsTableFirst)
{
    // No level or game is needed, since the lookups use nothing but the tables.
    CTestVariant v;
    struct
    {
        int         id;
        const char* name;
        int         priority;
    } cases[] = {
        {112, "VariantShot", 500},  // the variant's own
        {81, "Reload", 650},        // the variant's row for an inherited id
        {75, "Stunned", 900},       // the common enemy's
        {52, "CoverDuckIdle", 100}, // the cover AI's
        {1, "Idle", -1},            // the base enemy's
    };
    for (const auto& c : cases)
    {
        const CActorModeInfo* byId   = v.ModeInfo(c.id);
        const CActorModeInfo* byName = v.ModeInfo(c.name);
        ASSERT_TRUE(byId && byName) << c.name;
        // The same row is required, not just an equal name. For 81 and "Reload" both searches must
        // stop at the variant's row; one that passed it by would return the common enemy's row
        // with priority 700.
        EXPECT_EQ(byId, byName) << c.name;
        EXPECT_STREQ(byId->m_Name, c.name);
        // Idle carries -1, which leaves its priority unchecked.
        if (c.priority >= 0)
        {
            EXPECT_EQ(byId->m_Priority, c.priority) << c.name;
        }
    }
    // 113 is in no table of the chain, so the search has to end in null. For the plain enemy 112
    // is just as unknown, because the links run from variant to parent and never back.
    EXPECT_EQ(v.ModeInfo(113), nullptr);
    CBadguy plain;
    EXPECT_EQ(plain.ModeInfo(112), nullptr);
    EXPECT_EQ(plain.ModeInfo(81)->m_Priority, 700);
    EXPECT_EQ(plain.StateInfo(15), plain.StateInfo("Reload"));
    EXPECT_STREQ(plain.StateInfo(13)->m_Name, "TakeCover");
}

// A voice row changes the mode and raises its cause; anything replaces it.
TEST(Badguy, VoiceRowsOnlyChangeTheMode)
{
    BadguyWorld w;
    CBadguy*    b = w.Add();
    b->SetMode(CBaseEnemyAI::MODE_IDLE);
    const float health = CActorHealth::Health(*b);
    EXPECT_TRUE(b->SetMode("VoiceTaunt3"));
    // Voice ids count up from 84 in blocks of five: Alert 84, Death 89, Grabbed 94, Pain 99, Taunt
    // 104. The third taunt is therefore 106.
    EXPECT_EQ(w.Mode(*b), 106);
    EXPECT_EQ(CActorHealth::Health(*b), health);
    EXPECT_TRUE(b->AIStateSetMode(CBaseEnemyAI::MODE_WALK)) << "priority 0 gives way";
    EXPECT_EQ(w.Mode(*b), CBaseEnemyAI::MODE_WALK);
}

// ---- Keys -------------------------------------------------------------------------------------

TEST(Badguy, InitGivesTheDefaultsAndEveryKeyReadsItsMember)
{
    BadguyWorld w;
    // This enemy is never added to the level, set up or begun, so its members show what
    // construction gives and, further down, what the keys change.
    CBadguy     b;
    EXPECT_EQ(b.m_StrongReactionThreshold, 40.0f);
    EXPECT_EQ(b.m_WeakpointMultiplier, 1.0f);
    EXPECT_EQ(b.m_StunThreshold, 20.0f);
    EXPECT_EQ(b.m_StunDuration, 2.0f);
    EXPECT_EQ(b.m_InitialArmor, 0.0f);
    EXPECT_EQ(b.m_EvadeInterval, 0.5f);
    EXPECT_EQ(b.m_MeleeDamageMultiplier, 1.0f);
    EXPECT_EQ(b.m_ArmorDamageMultiplier, 0.25f);
    EXPECT_EQ(b.m_EvadeDirections, 0);
    // Fixes the total of the four amounts, not how the 16 is divided among them.
    EXPECT_EQ(b.m_PowerForKill + b.m_PowerForCounterKill + b.m_PowerForMeleeKill + b.m_PowerForSpecialKill, 16);
    EXPECT_EQ(b.m_WeakReactionChance, 100);
    EXPECT_EQ(b.m_ReloadFullClip, 1);
    EXPECT_EQ(b.m_HeadTracking + b.m_AimAtDestructibleHead + b.m_HostageCounted + b.m_CounterOpportunity, 0);
    EXPECT_EQ(b.m_CounterOffset, vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(CBadguy::m_MarrickCounterOffset, vector3(0.0f, 0.0f, -1.25f));
    EXPECT_EQ(CBadguy::m_TarrowCounterOffset, vector3(0.0f, 0.0f, -1.25f));
    // The stun timer, then the evade timer, after the layers' own.
    ASSERT_GE(b.m_AITimers.size(), 2u);
    // Counted from the end of the list, because the number of timers the layers below put in first
    // is not fixed here.
    EXPECT_EQ(b.m_AITimers[b.m_AITimers.size() - 2], &b.m_StunTimer);
    EXPECT_EQ(b.m_AITimers.back(), &b.m_EvadeTimer);

    // The numbers in these lines all differ from one another, so a key that landed in another
    // key's member would show in the checks below. The -3 for SpMe shows that a power amount may
    // be negative.
    for (const char* line :
         {"*Weak = 2.5", "*RDTh = 30", "*SDTh = 12", "*StDr = 1.5", "*Armr = 50", "*Clip = \"false\"", "*Evad = 15",
          "*EMTm = 1.25", "*MDMu = 3", "*ArMu = 0.5", "*WRCh = 40", "*SpMe = -3", "*SMCt = 7", "*SMMe = 9",
          "*SMEn = 11", "*BMTx = \"bar.tga\"", "*BMRT = \"red.tga\""})
        EXPECT_TRUE(BadguyWorld::Read(b, line)) << line;
    EXPECT_EQ(b.m_WeakpointMultiplier, 2.5f);
    EXPECT_EQ(b.m_StrongReactionThreshold, 30.0f);
    EXPECT_EQ(b.m_StunThreshold, 12.0f);
    EXPECT_EQ(b.m_StunDuration, 1.5f);
    EXPECT_EQ(b.m_InitialArmor, 50.0f);
    EXPECT_EQ(b.m_ReloadFullClip, 0);
    EXPECT_EQ(b.m_EvadeDirections, 15);
    EXPECT_EQ(b.m_EvadeInterval, 1.25f);
    EXPECT_EQ(b.m_MeleeDamageMultiplier, 3.0f);
    EXPECT_EQ(b.m_ArmorDamageMultiplier, 0.5f);
    EXPECT_EQ(b.m_WeakReactionChance, 40);
    EXPECT_EQ(b.m_PowerForKill, -3);
    EXPECT_EQ(b.m_PowerForCounterKill, 7);
    EXPECT_EQ(b.m_PowerForMeleeKill, 9);
    EXPECT_EQ(b.m_PowerForSpecialKill, 11);
    EXPECT_EQ(b.m_BossMeterTexture, "bar.tga");
    EXPECT_EQ(b.m_BossMeterRedTexture, "red.tga");
    // A value of the wrong kind leaves the member as it was.
    for (const char* line : {"*Weak = \"heavy\"", "*Evad = \"all\"", "*SMCt = \"four\""})
        BadguyWorld::Read(b, line);
    // These are still the values read earlier, 2.5, 15 and 7. The results of the three bad reads
    // are dropped, so whether such a line counts as consumed is left open.
    EXPECT_EQ(b.m_WeakpointMultiplier, 2.5f);
    EXPECT_EQ(b.m_EvadeDirections, 15);
    EXPECT_EQ(b.m_PowerForCounterKill, 7);
    // The layers below still read theirs; an unknown key is not consumed.
    EXPECT_TRUE(BadguyWorld::Read(b, "*CVRR = 8"));
    EXPECT_EQ(b.m_CoverSearchRadius, 8.0f);
    EXPECT_FALSE(BadguyWorld::Read(b, "*Zzzz = 1"));
}

// ---- Life cycle --------------------------------------------------------------------------------

TEST(Badguy, SetupAndResetClearTheCounterAndRestoreTheArmour)
{
    BadguyWorld w;
    CBadguy*    b = w.Add(vector3(0.0f, 0.0f, -4.0f), {"Armr = 50"});
    EXPECT_EQ(b->m_Armor, 50.0f);
    // Gives the fields that Setup and Reset must restore values they would not have afterwards. It
    // is called again before Reset because Setup has already put most of them back.
    auto dirty = [&]
    {
        b->HandleCounterOpportunity(1);
        b->m_CounterPartner     = w.player;
        b->m_DestructibleTarget = w.player;
        b->m_Armor              = 3.0f;
        b->m_ReactionDamage     = 25.0f;
    };
    dirty();
    b->Setup();
    EXPECT_EQ(b->m_CounterOpportunity + b->m_CounterEndsOnModeChange, 0);
    EXPECT_EQ(b->m_CounterPartner.get(), nullptr);
    EXPECT_EQ(b->m_DestructibleTarget.get(), nullptr);
    EXPECT_EQ(b->m_Armor, 50.0f);
    EXPECT_EQ(b->m_ReactionDamage, 25.0f) << "Setup leaves the reaction damage";
    dirty();
    b->Reset();
    EXPECT_EQ(b->m_CounterOpportunity + b->m_CounterEndsOnModeChange, 0);
    EXPECT_EQ(b->m_CounterPartner.get(), nullptr);
    EXPECT_EQ(b->m_DestructibleTarget.get(), nullptr);
    EXPECT_EQ(b->m_Armor, 50.0f);
    // This is where the two differ: the 25 that survived Setup is gone after Reset.
    EXPECT_EQ(b->m_ReactionDamage, 0.0f);
}

// Head tracking makes bone override 1 at Begin, in mode 5 and enabled; the
// override's angles follow the target in aiming modes, clamped to 45
// degrees, and are 0 otherwise.
TEST(Badguy, HeadTrackingFollowsTheTargetOnlyWhileAiming)
{
    BadguyWorld w;
    CBadguy*    plain = w.Add();
    EXPECT_EQ(plain->GetBoneOverride(CBadguy::BONE_HEAD), nullptr) << "no head tracking, no override";

    // Made by hand instead of through Add, because Add calls Begin before it returns and head
    // tracking has to be switched on before Begin creates the override.
    auto* b = new CBadguy;
    w.level.AddActor(b, nullptr);
    b->SetPosition(vector3(0.0f, 0.0f, -4.0f));
    BadguyWorld::Healthy(*b);
    b->m_HeadTracking = 1;
    b->Setup();
    b->Begin();
    CAIBoneOverride* head = b->GetBoneOverride(CBadguy::BONE_HEAD);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_Mode, CAIBoneOverride::BO_ADJUST_ANGLES);
    EXPECT_EQ(head->m_Active, 1);

    // The player far to one side: more than 45 degrees either way.
    w.player->SetPosition(vector3(10.0f, 0.0f, -4.0f));
    b->SetSightTarget(w.player);
    b->SetMode(CBadguy::MODE_STRAFE_LEFT); // an aiming mode
    b->Update(w.dt);
    // The player stands level with the enemy, ten units to the side, about 90 degrees off its
    // facing, so the clamp must bring the angle down to the limit. The sign is not checked here;
    // it is kept in first and has to flip once the player stands at -10.
    EXPECT_FLOAT_EQ(std::fabs(head->m_TargetAngles.y), CBadguy::kHeadTrackLimit);
    EXPECT_NEAR(std::fabs(head->m_TargetAngles.x), 0.0f, 1e-5f);
    const float first = head->m_TargetAngles.y;
    w.player->SetPosition(vector3(-10.0f, 0.0f, -4.0f));
    // The mode is set again before each of these updates, so the result does not depend on what
    // the AI did with the mode during the previous one.
    b->SetMode(CBadguy::MODE_STRAFE_LEFT);
    b->Update(w.dt);
    EXPECT_FLOAT_EQ(head->m_TargetAngles.y, -first) << "the other side";
    // Within reach: the exact angle.
    w.player->SetPosition(vector3(1.0f, 0.0f, 0.0f));
    b->SetMode(CBadguy::MODE_STRAFE_LEFT);
    // Seen from z = -4, the player is one unit aside and four ahead, roughly atan(1/4) or 14
    // degrees, well inside the 45-degree limit, so the angle must come through unclamped.
    b->SetRotations(0.0f, X_PI, 0.0f);     // facing the player
    const float yaw = b->YawTo(*w.player); // before the AI's own turn
    b->Update(w.dt);
    EXPECT_NEAR(head->m_TargetAngles.y, yaw, 1e-5f);
    EXPECT_LT(std::fabs(yaw), CBadguy::kHeadTrackLimit);
    b->SetMode(CBaseEnemyAI::MODE_IDLE); // not aiming
    // The 0.3 is planted so that the zeros below can come from nothing but this update.
    head->m_TargetAngles = vector3(0.3f, 0.3f, 0.0f);
    b->Update(w.dt);
    EXPECT_EQ(head->m_TargetAngles.x, 0.0f);
    EXPECT_EQ(head->m_TargetAngles.y, 0.0f);
}

// The decay of 15 per second reaches exactly 0 and never goes below.
TEST(Badguy, ReactionDamageDecaysToExactlyZero)
{
    CBadguy b;
    // The steps meet zero in different ways. At 1/60 s each takes 0.25, so 10 is used up in 40
    // steps; at 0.5 s one step takes 7.5 and the second would pass the 2.5 that is left; at 3 s
    // the first step would already take 45. The remaining calls check that zero holds.
    for (float dt : {1.0f / 60.0f, 0.1f, 0.5f, 3.0f})
    {
        b.m_ReactionDamage = 10.0f;
        for (int i = 0; i < 400; ++i)
            b.UpdateReactionDamage(dt);
        EXPECT_EQ(b.m_ReactionDamage, 0.0f) << dt;
    }
    b.m_ReactionDamage = 30.0f;
    b.UpdateReactionDamage(1.0f);
    EXPECT_EQ(b.m_ReactionDamage, 15.0f);
}

// The level hears that the player is targeted only from a live bad guy that
// does not ignore the player and whose sight target is a player.
TEST(Badguy, UpdateTellsTheLevelWhenThePlayerIsTargeted)
{
    BadguyWorld w;
    CBadguy*    b        = w.Add();
    auto        targeted = [&]
    {
        // Cleared before each update, so a non-zero value afterwards was set by that update and
        // not by an earlier one.
        w.level.m_PlayerTargeted = 0;
        b->Update(w.dt);
        return w.level.m_PlayerTargeted != 0;
    };
    EXPECT_FALSE(targeted()) << "no target";
    b->SetSightTarget(w.player);
    EXPECT_TRUE(targeted());
    b->m_IgnoresPlayer = 1;
    EXPECT_FALSE(targeted());
    b->m_IgnoresPlayer = 0;
    {
        // The switch holds just for this block; the checks after it need the previous value back.
        ScopedGlobal<int> ignore(CBaseEnemyAI::m_GlobalIgnoresPlayer, 1);
        EXPECT_FALSE(targeted());
    }
    CActor other;
    // This target is a local actor outside the level. The sight target goes back to the player
    // while the local one is still alive.
    b->SetSightTarget(&other);
    EXPECT_FALSE(targeted()) << "not a player";
    b->SetSightTarget(w.player);
    // The player is the target again and neither ignore switch is set, so health is what makes the
    // difference to the check that passed above.
    CActorHealth::Find(*b)->SetHealth(0.0f, 0, 0);
    EXPECT_FALSE(targeted()) << "dead";
}

// ---- End of animation ----------------------------------------------------------------------------

TEST(Badguy, EndOfAnimationChains)
{
    BadguyWorld w;
    CBadguy*    b = w.Add();
    struct
    {
        int from, to;
    } chains[] = {
        {CBadguy::MODE_REACTION_WEAK, CBaseEnemyAI::MODE_IDLE},
        {CBadguy::MODE_REACTION_RECOVER, CBaseEnemyAI::MODE_IDLE},
        {CBadguy::MODE_STUN_RECOVERY, CBaseEnemyAI::MODE_IDLE},
        {CBadguy::MODE_REACTION_STRONG, CBadguy::MODE_PRONE},
        {CBadguy::MODE_REACTION_PRONE, CBadguy::MODE_PRONE},
        {CBadguy::MODE_STUN_ENTRY, CBadguy::MODE_STUNNED},
        {CBadguy::MODE_PRONE, CBadguy::MODE_REACTION_RECOVER},
    };
    for (const auto& c : chains)
    {
        b->SetMode(c.from);
        // Makes sure the starting mode was really taken. Several chains end in idle, so a refused
        // change could otherwise leave the enemy where the last check expects it.
        ASSERT_EQ(w.Mode(*b), c.from);
        b->HandleEndOfAnimation();
        EXPECT_EQ(w.Mode(*b), c.to) << c.from;
    }
    // The whole chain of a strong reaction back to idle.
    b->SetMode(CBadguy::MODE_REACTION_STRONG);
    // Three ends of animation: ReactionStrong to Prone, Prone to ReactionRecover, ReactionRecover
    // to Idle.
    for (int i = 0; i < 3; ++i)
        b->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(*b), CBaseEnemyAI::MODE_IDLE);
}

// The reload animation's end refills the clip, whole or by one shot.
TEST(Badguy, ReloadAnimationRefillsWholeClipOrOneShot)
{
    BadguyWorld w;
    for (bool whole : {true, false})
    {
        CBadguy* b = w.Add(vector3(0.0f, 0.0f, -4.0f), {whole ? "Clip = \"true\"" : "Clip = \"false\""});
        b->InitWeapons();
        CAIWeapon* gun = b->PrimaryWeapon();
        ASSERT_NE(gun, nullptr);
        const int full = gun->m_ClipSize;
        // With a clip of one shot, a whole refill and a single shot would both give 1 and the two
        // cases could not be told apart.
        ASSERT_GT(full, 1);
        gun->m_UsesClip  = 1;
        // Starting from empty, the count after the animation equals the amount put in.
        gun->m_ClipCount = 0;
        b->SetMode(CBadguy::MODE_RELOAD);
        b->HandleEndOfAnimation();
        EXPECT_EQ(gun->m_ClipCount, whole ? full : 1);
        EXPECT_EQ(w.Mode(*b), CBaseEnemyAI::MODE_IDLE);
    }
}

// ---- Targets and hostages -------------------------------------------------------------------------

TEST(Badguy, NewTargetsInterruptOnlyInterruptibleStates)
{
    BadguyWorld w;
    CBadguy*    b = w.Add();
    b->SetState(CBadguy::STATE_RELOAD); // flags 0: interruptible
    b->m_SearchAgain = 0;
    b->AcquiredNewTarget();
    EXPECT_EQ(b->StateId(), CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_EQ(b->m_SearchAgain, 0) << "the cover AI's new-target flag is cleared again";
    // The Goto state is uninterruptible unless the break-off switch is set.
    b->SetState(CBaseEnemyAI::STATE_GOTO);
    // The part on Goto runs if that state's row carries the uninterrupted flag; otherwise it is
    // skipped and the test ends here.
    if (b->HasAnyStateFlags(CBaseEnemyAI::STATE_FLAG_UNINTERRUPTED))
    {
        b->AcquiredNewTarget();
        EXPECT_EQ(b->StateId(), CBaseEnemyAI::STATE_GOTO);
        // State and call are the same as just before, so the switch alone accounts for the new
        // target now getting through.
        b->m_BreakOff = 1;
        b->AcquiredNewTarget();
        EXPECT_EQ(b->StateId(), CAttackingEnemyAI::STATE_ATTACK);
    }
}

TEST(Badguy, HostageOnlyFromInFrontAndCountedOnce)
{
    BadguyWorld w;
    CBadguy*    ahead  = w.Add(vector3(0.0f, 0.0f, -1.0f));
    CBadguy*    behind = w.Add(vector3(0.0f, 0.0f, 1.0f));
    // The player faces along -z.
    ASSERT_LT(std::fabs(x_ModAngle2(w.player->YawTo(ahead->m_Position))), 0.1f);
    EXPECT_FALSE(behind->CanBeTakenHostage(*w.player));
    // From in front, the answer has to be that of the hostage layer, whichever it is; facing is a
    // condition added to that layer's own and does not replace them.
    EXPECT_EQ(ahead->CanBeTakenHostage(*w.player), ahead->CHostageAI::CanBeTakenHostage(*w.player));
    const int before = w.Stat(CCorvaneStats::ITEM_HOSTAGES_TAKEN);
    ahead->TakeHostage(w.player);
    ahead->ReleaseHostage();
    // The same enemy is taken a second time. Releasing it does not make it count anew, so the
    // statistic goes up by one for the two takings.
    ahead->TakeHostage(w.player);
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_HOSTAGES_TAKEN), before + 1);
    // Set to 0 first, so the 1 below must come from leaving the hostage state.
    ahead->m_AlwaysDetectPlayer = 0;
    ahead->ExitHostageState();
    EXPECT_EQ(ahead->m_AlwaysDetectPlayer, 1);
}

// ---- Counters ----------------------------------------------------------------------------------

// Entering the counter saves and zeroes the blend time, takes the yaw from
// the partner and, in a death-flagged counter mode, kills with the counter
// kill's power and statistics.
TEST(BadguyCounter, EnteringTheCommonCounterKills)
{
    BadguyWorld w;
    CBadguy*    b = w.Add(vector3(2.0f, 0.0f, -2.0f), {"SMCt = 7", "DTrB = 0.3"});
    b->SetMode(CBaseEnemyAI::MODE_IDLE);
    // Power and counts are taken before the counter and compared as differences, so the test does
    // not depend on what they start from.
    const int power = w.player->m_Inventory.PowerLevel();
    const int kills = w.Stat(CCorvaneStats::ITEM_KILLS), counters = w.Stat(CCorvaneStats::ITEM_COUNTER_KILLS);
    // The partner must be set before the mode is entered, because the yaw is taken from it on
    // entry.
    b->m_CounterPartner = w.player;
    b->SetIntoCounterMode("MarrickCounter");
    EXPECT_EQ(w.Mode(*b), CBadguy::MODE_MARRICK_COUNTER);
    // The 0.3 read from DTrB moves into the saved member while the default drops to 0, so the
    // original value is kept for later.
    EXPECT_FLOAT_EQ(b->m_SavedBlendTime, 0.3f);
    EXPECT_EQ(b->m_DefaultBlendTime, 0.0f);
    // Measured from the partner to the enemy, not the other way round, and wrapped into the
    // engine's angle range.
    EXPECT_FLOAT_EQ(b->m_CounterYaw, x_ModAngle(w.player->WorldYawTo(*b)));
    EXPECT_EQ(CActorHealth::Health(*b), 0.0f);
    // The 7 is the amount given by SMCt. A counter kill also counts as an ordinary kill, so both
    // statistics below rise by one.
    EXPECT_EQ(w.player->m_Inventory.PowerLevel(), power + 7);
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_KILLS), kills + 1);
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_COUNTER_KILLS), counters + 1);
}

// Without a partner the yaw stays and nothing pulls, but the death happens.
TEST(BadguyCounter, APartnerGoneLeavesTheYawAndStillKills)
{
    BadguyWorld w;
    CBadguy*    b = w.Add(vector3(2.0f, 0.0f, -2.0f));
    b->SetMode(CBaseEnemyAI::MODE_IDLE);
    // A recognisable value: if entering the mode without a partner wrote a yaw, the 1 would be
    // gone.
    b->m_CounterYaw = 1.0f;
    b->SetIntoCounterMode("TarrowCounter");
    EXPECT_EQ(w.Mode(*b), CBadguy::MODE_TARROW_COUNTER);
    EXPECT_EQ(b->m_CounterYaw, 1.0f);
    const vector3 p = b->m_Position;
    b->AdvanceCounterMode(w.dt);
    EXPECT_EQ(b->m_Position, p);
    EXPECT_EQ(CActorHealth::Health(*b), 0.0f);
}

// The pull closes a fifth of the remaining gap per frame, whatever the frame
// time, to the offset turned by the counter yaw; it stops once the
// animation has ended. The yaw turns the short way round.
TEST(BadguyCounter, ThePullClosesAFifthOfTheGapPerFrame)
{
    BadguyWorld w;
    // The same positions are expected for a frame of 1/60 s and one of half a second, which shows
    // that the pull goes by calls and not by time.
    for (float dt : {1.0f / 60.0f, 0.5f})
    {
        CBadguy* b = w.Add(vector3(3.0f, 0.0f, 0.0f));
        b->SetMode(CBaseEnemyAI::MODE_IDLE);
        b->SetRotations(0.0f, 0.1f, 0.0f);
        b->m_CounterPartner = w.player;
        b->SetIntoCounterMode("MarrickCounter");
        const float   a = b->m_CounterYaw;
        const vector3 o = CBadguy::m_MarrickCounterOffset;
        // The offset turned by the counter yaw; the partner stands at the origin, so nothing is
        // added for its position. From (3, 0, 0) the yaw points along +x, and the offset of -1.25
        // on z becomes a goal at about (1.25, 0, 0), between the player and the enemy.
        const vector3 goal(std::cos(a) * o.x + std::sin(a) * o.z, o.y, std::cos(a) * o.z - std::sin(a) * o.x);
        const vector3 start    = b->m_Position;
        // The pull works while the animation is still running, so the flag is cleared before the
        // frames are stepped.
        b->m_AnimationFinished = 0;
        for (int n = 1; n <= 5; ++n)
        {
            b->AdvanceCounterMode(dt);
            // A fifth closed per call leaves 0.8 of the gap, so after n calls 1 - 0.8^n is closed.
            // The gap here is 1.75: one call moves the enemy from x = 3 to 2.65, and after five
            // about 67 percent is closed, at x = 1.82.
            const float   closed = 1.0f - std::pow(0.8f, float(n));
            const vector3 want   = start + (goal - start) * closed;
            EXPECT_NEAR(b->m_Position.x, want.x, 1e-4f) << n;
            EXPECT_NEAR(b->m_Position.z, want.z, 1e-4f) << n;
        }
        radian3 r;
        b->GetRotations(&r);
        // The yaw closes its gap by the same fifth. From 0.1 to a yaw equivalent to -90 degrees
        // the short way is about -1.67 and the long way +4.61; five calls along the short one end
        // near -1.02.
        const float expected = 0.1f + (1.0f - std::pow(0.8f, 5.0f)) * x_MinAngleDiff(a, 0.1f);
        // Compared as an angle difference, because the two yaws may lie a full turn apart and
        // still be the same direction.
        EXPECT_NEAR(x_MinAngleDiff(r.yaw, expected), 0.0f, 1e-4f);
        b->m_AnimationFinished = 1;
        const vector3 held     = b->m_Position;
        b->AdvanceCounterMode(dt);
        EXPECT_EQ(b->m_Position, held) << "no pull once the animation has ended";
    }
}

// The common counters place the enemy by the class offsets; a variant's own
// counter mode by its counter offset.
TEST(BadguyCounter, OtherCounterModesUseTheClassOffset)
{
    BadguyWorld w;
    CBadguy*    b       = w.Add(vector3(0.0f, 0.0f, -3.0f));
    b->m_CounterOffset  = vector3(0.0f, 0.0f, -0.5f);
    b->m_CounterPartner = w.player;
    b->SetMode(CBaseEnemyAI::MODE_IDLE);
    // The counter mode is never entered here, so no yaw is taken from the partner and it is set by
    // hand. At 0 the offset is not turned, and the goal is z = -0.5.
    b->m_CounterYaw = 0.0f;
    // The gap of 2.5 shrinks to 0.8 of itself per call and is below the tolerance of 0.001 after
    // about 36 calls, so 200 leave ample room.
    for (int i = 0; i < 200; ++i)
        b->AdvanceCounterMode(w.dt);
    EXPECT_NEAR(b->m_Position.z, -0.5f, 1e-3f);
}

// A window opened to end on a mode change closes on both sides at the first
// change; one opened without survives any number.
TEST(BadguyCounter, WindowsClosingOnModeChange)
{
    BadguyWorld w;
    CBadguy*    b = w.Add(vector3(0.0f, 0.0f, -2.0f));
    b->SetMode(CBaseEnemyAI::MODE_IDLE);
    w.player->m_StateId = CPlayer::STATE_NORMAL;
    // The window has two sides, the player's record of its opponent and the enemy's own flag. Both
    // are opened here with 0, so neither is to end on a mode change.
    w.player->HandleCounterOpportunity(b, 0.0f, "A", "B", 0);
    b->HandleCounterOpportunity(0);
    for (int m : {CBaseEnemyAI::MODE_WALK, CBaseEnemyAI::MODE_RUN, CBaseEnemyAI::MODE_IDLE})
        b->SetMode(m);
    EXPECT_EQ(b->m_CounterOpportunity, 1);
    EXPECT_EQ(w.player->m_counterInfo.m_opponent.get(), b);
    // The enemy's side alone is opened anew, this time to end on a mode change. The player's
    // record still dates from the first window, yet the enemy's next change must clear that too.
    b->HandleCounterOpportunity(1);
    b->SetMode(CBaseEnemyAI::MODE_WALK);
    EXPECT_EQ(b->m_CounterOpportunity, 0);
    EXPECT_EQ(w.player->m_counterInfo.m_opponent.get(), nullptr);
}

// No bad guy takes a token against a player in a counter mode.
TEST(BadguyCounter, NoTokenAgainstACounteringPlayer)
{
    BadguyWorld w;
    CBadguy*    b = w.Add(vector3(0.0f, 0.0f, -2.0f));
    b->SetSightTarget(w.player);
    w.player->SetMode(CPlayer::MODE_COUNTER_WEAPONLESS);
    ASSERT_TRUE(w.player->m_pMode && w.player->m_pMode->m_pCurrentRow);
    // Confirms that the player's current row really carries the counter flag, so the refusal below
    // is not put down to a mode that was never entered.
    ASSERT_TRUE(w.player->m_pMode->m_pCurrentRow->m_Flags & PMF_COUNTER);
    EXPECT_FALSE(b->RequestAttackToken(0));
    // Enemy, target and request stay the same, so the player's mode is what turns the refusal into
    // a grant.
    w.player->SetMode(CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_TRUE(b->RequestAttackToken(0)) << "granted once the counter is over";
}
