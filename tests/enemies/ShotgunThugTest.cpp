// The shotgun thug: its tables in front of the common enemy's, the blast it
// picks, its cover shots, reloads by posture, taunts, ducking under low
// passages, its attack state's bands and its choice of state.
#include "enemies/factions/ShotgunThug.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "collision/octree/CollisionOctree.h"

namespace
{
// A thug with the shotgun in slot 1, slots 2 and 3 sharing it, melee range
// value 4 (compared with the squared distance) and attack range 10.
const char* const ThugTags = "RNm1 = \"$/shotgun.atr\"\nUPr2 = 1\nUPr3 = 1\nWRg1 = 30\nWRg2 = 30\nWRg3 = 4\n"
                             "ARDi = 10\nCVRR = 10\nAtMd = 0\n";

// Builds a thug from the shared tags followed by the caller's own, read as one property text.
// ThugTags ends in a newline, so the extra tags start on a line of their own; callers end theirs
// the same way.
CShotgunThug* AddThug(FactionRig& w, const std::string& more = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
{
    return w.Add<CShotgunThug>(std::string(ThugTags) + more, p);
}

// Sets the clip to its full size less the given shots. The count is taken from a full clip, not
// from what is left, so a second call replaces the first. Shots must not exceed the clip size,
// because the result is stored as a u16 and would wrap to a large count.
void ThugEmptyClip(CShotgunThug& thug, int shots)
{
    CAIWeapon* weapon = thug.PrimaryWeapon();
    // A failed assertion here returns from this helper alone; the calling test carries on.
    ASSERT_NE(weapon, nullptr);
    weapon->m_ClipCount = u16(weapon->m_ClipSize - shots);
}
} // namespace

// Compares the thug's mode rows one by one by index, so moving a row fails the test as surely as
// changing one. Afterwards it follows the lookups out of the thug's tables into its parent's.
TEST(ShotgunThug, ModeRowsStandInFrontOfTheCommonEnemy)
{
    struct Row
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    };
    // Listed in table order, which is not id order: 135 stands before 122, and the cover reloads
    // 119 to 121 come after the triple shots.
    const Row rows[] = {
        {112, "AttackShotgun", 500, 0x24000000},
        {113, "AttackTriple", 500, 0x24000000},
        {114, "AttackMelee", 500, 0x24000000},
        {115, "Taunt", 600, 0x20000000},
        {116, "CoverLeftTaunt", 600, 0x20400000},
        {117, "CoverRightTaunt", 600, 0x20400000},
        {118, "CoverDuckTaunt", 600, 0x20400000},
        {135, "DuckingTaunt", 600, 0x20000000},
        {122, "CoverLeftTripleShoot", 500, 0x20400000},
        {123, "CoverRightTripleShoot", 500, 0x20400000},
        {124, "CoverDuckTripleShoot", 500, 0x20400000},
        {119, "CoverLeftReload", 700, 0},
        {120, "CoverRightReload", 700, 0},
        {121, "CoverDuckReload", 700, 0},
        {127, "DuckingIdle", 100, 0x10000000},
        {128, "DuckingWalk", 100, 0x50000000},
        {129, "DuckingAttack", 500, 0x14000000},
        {132, "DuckingWeakReaction", 900, 0x10800000},
        {133, "DuckingStrongReaction", 900, 0x10800000},
        {134, "DuckingRecover", 900, 0x10800000},
        {136, "DuckingWeakDeath", 1100, 0x21000000},
        {137, "DuckingStrongDeath", 1100, 0x21000000},
        {138, "ShotgunCounter", 1100, 0x21800000},
        {139, "DoorKick", 600, 0x20000000},
        {140, "WindowJump", 600, 0x20000000},
        {141, "OverturnTable", 600, 0x20000000},
    };
    const CActorModeInfo* table = CShotgunThug::m_ModeTable;
    int                   n     = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[n].m_Id, r.id);
        EXPECT_STREQ(table[n].m_Name, r.name);
        EXPECT_EQ(table[n].m_Priority, r.priority);
        EXPECT_EQ(table[n].m_Flags, r.flags);
        // Each row needs its own setup, advance and exit handlers, while the task list stays null.
        EXPECT_TRUE(table[n].m_Setup && table[n].m_Advance && table[n].m_Exit);
        EXPECT_EQ(table[n].m_Tasks, nullptr);
        ++n;
    }
    // After the 26 rows n points at the closing row, whose id 0 ends the table.
    EXPECT_EQ(table[n].m_Id, 0);
    // The state table starts with its closing row: the thug adds no states, and those it uses come
    // from the parent hierarchy.
    EXPECT_EQ(CShotgunThug::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CShotgunThug::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CShotgunThug::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    // Lookups walk the thug's rows, then the common enemy's and below.
    CShotgunThug thug;
    EXPECT_EQ(thug.ModeHierarchy(), &CShotgunThug::m_ModeHierarchy);
    EXPECT_EQ(thug.StateHierarchy(), &CShotgunThug::m_StateHierarchy);
    // The row is spelled "WindowJump", so finding it in lower case shows that names are matched
    // without regard to case.
    EXPECT_TRUE(thug.SetMode("windowjump"));
    EXPECT_EQ(FactionRig::Mode(thug), 140);
    // None of the thug's rows is called "Reload"; the name is found further up the hierarchy, as
    // mode 81.
    EXPECT_TRUE(thug.SetMode("Reload"));
    EXPECT_EQ(FactionRig::Mode(thug), 81);
    EXPECT_STREQ(thug.StateName(15), "Reload");
    EXPECT_STREQ(thug.StateName(13), "TakeCover");
}

// Checks the two properties the thug adds, their values when no tag sets them, and the mode each
// attack slot plays.
TEST(ShotgunThug, PropertiesAndDefaults)
{
    const CProperty* rows = CShotgunThug::MemberProperties;
    EXPECT_STREQ(rows[0].tag, "TrAt");
    EXPECT_EQ(rows[0].type, CProperty::TYPE_INT);
    EXPECT_STREQ(rows[1].tag, "CTrt");
    EXPECT_EQ(rows[1].type, CProperty::TYPE_INT);
    // A null tag closes the property rows, so TrAt and CTrt are the thug's whole addition.
    EXPECT_EQ(rows[2].tag, nullptr);

    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    // The shared tags name neither chance, so 20 and 60 are the values the thug starts with.
    EXPECT_EQ(thug->m_TripleAttackChance, 20);
    EXPECT_EQ(thug->m_CoverTripleChance, 60);
    // RDTh is not among the two rows above, so reading it here shows that inherited properties
    // still work beside the thug's own.
    FactionRig::Read(*thug, "TrAt = 35\nCTrt = 5\nRDTh = 12\n");
    EXPECT_EQ(thug->m_TripleAttackChance, 35);
    EXPECT_EQ(thug->m_CoverTripleChance, 5);
    EXPECT_EQ(thug->m_StrongReactionThreshold, 12.0f);
    // SelectWeapon chooses a slot, and the slot names the mode: 1 is the single blast, 2 the
    // triple and 3 the melee blow.
    EXPECT_EQ(thug->m_Attacks[1].m_Mode, 112);
    EXPECT_EQ(thug->m_Attacks[2].m_Mode, 113);
    EXPECT_EQ(thug->m_Attacks[3].m_Mode, 114);
}

// The blast by squared distance, melee range value, clip and triple chance.
TEST(ShotgunThug, SelectWeaponPicksTheBlast)
{
    struct Case
    {
        const char* name;
        float       distance;
        int         spent; // shots gone from the clip
        int         tripleChance;
        int         slot;
    };
    // Distances are squared before the comparison: 1.9 gives 3.61, within the melee value 4, while
    // 3 gives 9 and is outside. Melee wins over a triple chance of 100 and over an empty clip.
    // Beyond it, the triple needs both the chance and a full clip; one spent shot is enough to
    // fall back to slot 1. Chances of 0 and 100 take the luck out of the draw.
    const Case cases[] = {
        {"melee within the value as a squared distance", 1.9f, 0, 100, 3},
        {"melee whatever the clip", 1.9f, 6, 0, 3},
        {"three units: 9 is beyond the value 4", 3.0f, 0, 0, 1},
        {"triple chance 100, full clip", 8.0f, 0, 100, 2},
        {"triple chance 0, full clip", 8.0f, 0, 0, 1},
        {"triple chance 100, clip not full", 8.0f, 1, 100, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig    w;
        CShotgunThug* thug = AddThug(w, "TrAt = " + std::to_string(c.tripleChance) + "\n");
        thug->SetSightTarget(w.AddTarget(FactionRig::At(c.distance)));
        ASSERT_TRUE(thug->SetState(CAttackingEnemyAI::STATE_ATTACK));
        ThugEmptyClip(*thug, c.spent);
        // Slot 5 is none of the expected answers, so the slot found afterwards must have been
        // written by SelectWeapon.
        thug->SelectCurrentAttack(5);
        thug->SelectWeapon();
        EXPECT_EQ(thug->m_CurrentAttack, c.slot);
    }

    // Outside an attack state nothing is chosen.
    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    thug->SetSightTarget(w.AddTarget(FactionRig::At(1.0f)));
    // At 1 unit an attacking thug would go to melee in slot 3, so keeping slot 2 shows that the
    // choice was skipped.
    thug->SelectCurrentAttack(2);
    thug->SelectWeapon();
    EXPECT_EQ(thug->m_CurrentAttack, 2);
}

// Out of cover: the triple or the single shot, by the cover's side.
TEST(ShotgunThug, CoverIdlesPopOutWithTripleOrSingleShots)
{
    struct Case
    {
        const char* name;
        int         side; // 3: a duck cover
        int         coverChance;
        int         spent;
        int         expected;
    };
    // Sides are 0 left, 1 right, 2 both and 3 duck. As in the open, the triple needs a full clip:
    // at chance 100, two spent shots on the right give the single shot 64, and one spent shot in
    // the duck cover gives 54. The 0 in the last row is replaced below, once the cover has named a
    // side.
    const Case cases[] = {
        {"left, triple", 0, 100, 0, 122},     {"left, single", 0, 0, 0, 59},    {"right, triple", 1, 100, 0, 123},
        {"right, single", 1, 100, 2, 64},     {"duck, triple", 3, 100, 0, 124}, {"duck, clip not full", 3, 100, 1, 54},
        {"both sides, triple", 2, 100, 0, 0}, // by BestLRDirection
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig    w;
        CShotgunThug* thug   = AddThug(w, "CTrt = " + std::to_string(c.coverChance) + "\n");
        CActor*       target = w.AddTarget(FactionRig::At(8.0f, 10.0f));
        CAIMarker*    cover  = w.AddCover(vector3(0.0f, 0.0f, -1.0f), c.side);
        thug->SetSightTarget(target);
        thug->SetCoverObject(cover);
        ThugEmptyClip(*thug, c.spent);
        // The idle depends on the cover, so the cover must be set before this call.
        const int idle = thug->GetCoverIdle();
        ASSERT_TRUE(thug->SetMode(idle));
        // With no wait left and half a second already spent in the mode, the pop-out is due on the
        // first advance.
        thug->m_TimeToPopout        = 0.0f;
        thug->m_pMode->m_TimeInMode = 0.5f;
        // The duck idle has an advance of its own; the left and right idles share the other.
        if (c.side == 3)
            thug->AdvanceCoverDuckIdle(FactionRig::dt);
        else
            thug->AdvanceCoverIdle(FactionRig::dt);
        int expected = c.expected;
        if (c.side == 2)
            expected = cover->BestLRDirection(target) == 1 ? 123 : 122;
        EXPECT_EQ(FactionRig::Mode(*thug), expected);
        // The shot is made while holding an attack token, which the end of the shot gives back.
        EXPECT_TRUE(thug->m_HoldsAttackToken);
    }

    // Before the pop-out time it only watches.
    FactionRig    w;
    CShotgunThug* thug = AddThug(w, "CTrt = 100\n");
    thug->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
    thug->SetCoverObject(w.AddCover(vector3(0.0f, 0.0f, -1.0f), 0));
    ASSERT_TRUE(thug->SetMode(57));
    // Five seconds cannot run out in one frame, so even a sure triple must leave the left idle 57
    // as it is.
    thug->m_TimeToPopout = 5.0f;
    thug->AdvanceCoverIdle(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*thug), 57);
}

// Plays each cover shot to its end. The single and the triple shot of a side share one idle: 52
// for duck, 62 for right and 57 for left. No cover object is set, so the idle follows from the
// mode that ended.
TEST(ShotgunThug, CoverShotsReturnToTheirIdleAndFreeTheToken)
{
    const int pairs[][2] = {{54, 52}, {124, 52}, {64, 62}, {123, 62}, {59, 57}, {122, 57}};
    for (const auto& p : pairs)
    {
        SCOPED_TRACE(p[0]);
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        thug->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
        // The token is taken first; without it the check for its release would prove nothing.
        ASSERT_TRUE(thug->RequestAttackToken(0));
        ASSERT_TRUE(thug->SetMode(p[0]));
        thug->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*thug), p[1]);
        EXPECT_FALSE(thug->m_HoldsAttackToken);
    }
}

// Maps the current mode to the reload that suits it, then plays cover reloads to their end to
// check the ammunition and the idle that follows.
TEST(ShotgunThug, ReloadModeFollowsThePosture)
{
    // The ducking modes 127 and 128 borrow the duck cover's reload 121. The modes outside cover, 1
    // and 46, use the inherited reload 81.
    const int     cases[][2] = {{52, 121}, {62, 120}, {57, 119}, {127, 121}, {128, 121}, {1, 81}, {46, 81}};
    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(thug->SetMode(c[0])) << c[0];
        EXPECT_EQ(thug->GetReloadMode(), c[1]) << c[0];
    }

    // A cover reload refills and goes back to the cover idle.
    thug->SetCoverObject(w.AddCover(vector3(0.0f, 0.0f, -1.0f), 1));
    // Six shots empty the clip, so a full clip afterwards must come from the reload. The cover is
    // a right-hand one, which is why the reload ends in idle 62.
    ThugEmptyClip(*thug, 6);
    ASSERT_TRUE(thug->SetMode(120));
    thug->HandleEndOfAnimation();
    EXPECT_TRUE(thug->PrimaryWeapon()->IsAmmoFull());
    EXPECT_EQ(FactionRig::Mode(*thug), 62);
    // With Clip false, one shot a reload and idle without cover.
    thug->SetCoverObject(nullptr);
    // From an empty clip a single reload now brings the count from 0 to 1. Mode 119 is a left
    // cover reload, yet it ends in plain idle 1: after a reload the cover object decides the idle,
    // unlike after a cover shot.
    thug->m_ReloadFullClip = 0;
    ThugEmptyClip(*thug, 6);
    ASSERT_TRUE(thug->SetMode(119));
    thug->HandleEndOfAnimation();
    EXPECT_EQ(thug->PrimaryWeapon()->m_ClipCount, 1);
    EXPECT_EQ(FactionRig::Mode(*thug), 1);
}

// A hurt player asks for a taunt; the next infrequent update plays the one
// that fits the mode.
TEST(ShotgunThug, TauntsAfterHurtingThePlayer)
{
    // Each pair is the mode the thug is in and the taunt it should play: 115 standing, 135
    // ducking, and 118, 117 or 116 for duck, right and left cover.
    const int cases[][2] = {{1, 115}, {46, 115}, {127, 135}, {52, 118}, {62, 117}, {57, 116}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        FactionRig    w;
        CShotgunThug* thug   = AddThug(w);
        CPlayer*      player = w.AddPlayer(FactionRig::At(6.0f));
        // The notification just records the wish; no mode changes until the infrequent update.
        thug->HandleNotificationOfDamage(*player, CDamageInfo(5.0f, 1));
        ASSERT_TRUE(thug->m_TauntRequested);
        ASSERT_TRUE(thug->SetMode(c[0]));
        thug->DoInfrequentUpdate(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*thug), c[1]);
        // Playing the taunt uses up the request, so one hurt gives one taunt.
        EXPECT_FALSE(thug->m_TauntRequested);
        thug->HandleEndOfAnimation();
        // What follows depends on the starting mode, so the check is just that the taunt does not
        // go on.
        EXPECT_NE(FactionRig::Mode(*thug), c[1]);
    }

    FactionRig    w;
    CShotgunThug* thug   = AddThug(w);
    CPlayer*      player = w.AddPlayer(FactionRig::At(6.0f));
    auto*         other  = AddThug(w, "", vector3(3.0f, 0.0f, 0.0f));
    // No taunt for harmless hits or for hurting another enemy.
    thug->HandleNotificationOfDamage(*player, CDamageInfo(0.0f, 1));
    thug->HandleNotificationOfDamage(*other, CDamageInfo(5.0f, 1));
    EXPECT_FALSE(thug->m_TauntRequested);
    // In a mode without a taunt the request waits.
    thug->HandleNotificationOfDamage(*player, CDamageInfo(5.0f, 1));
    // Mode 112 is a blast and has no matching taunt. The update must neither break it off nor lose
    // the request, which a later update can still serve.
    ASSERT_TRUE(thug->SetMode(112));
    thug->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*thug), 112);
    EXPECT_TRUE(thug->m_TauntRequested);
    // A reload's start clears it.
    ASSERT_TRUE(thug->SetMode(81));
    EXPECT_FALSE(thug->m_TauntRequested);
    // The request is made again during the reload to show that leaving the reload for idle clears
    // it too.
    thug->m_TauntRequested = 1;
    ASSERT_TRUE(thug->SetMode(1));
    EXPECT_FALSE(thug->m_TauntRequested);
}

// The special link flag stands for the low passage and is set by hand. While it is on, the idle,
// the walk and the blast are replaced by their ducking forms; once it is off and the mode is
// reset, the usual ones return.
TEST(ShotgunThug, DucksUnderLowPassages)
{
    FactionRig    w;
    CShotgunThug* thug    = AddThug(w);
    thug->m_OnSpecialLink = 1;
    thug->Idle();
    EXPECT_EQ(FactionRig::Mode(*thug), 127);
    EXPECT_TRUE(thug->IsDucking());
    thug->SetIntoMovementMode();
    EXPECT_EQ(FactionRig::Mode(*thug), 128);
    // A blast while ducking is the ducking one.
    thug->SelectCurrentAttack(1);
    // Slot 1 names mode 112, but Shoot plays 129 instead because the thug is ducking.
    thug->Shoot();
    EXPECT_EQ(FactionRig::Mode(*thug), 129);
    thug->m_OnSpecialLink = 0;
    // Clearing the flag does not by itself change the mode, so the thug is put back to standing
    // before it shoots again.
    thug->SetMode(1);
    thug->Shoot();
    EXPECT_EQ(FactionRig::Mode(*thug), 112);
    thug->SetMode(1);
    thug->SetIntoMovementMode();
    // Which upright movement it picks does not matter here, as long as it is not the ducking walk.
    EXPECT_NE(FactionRig::Mode(*thug), 128);
    EXPECT_FALSE(thug->IsDucking());
}

// While ducking the reaction damage splits hits and deaths at 30.
TEST(ShotgunThug, DuckingHitsAndDeathsSplitAtThirty)
{
    struct Case
    {
        float damage;
        int   hit;
        int   death;
    };
    // The limit belongs to the strong side: 30.0 gives 133 and 137, while 29.9 still gives the
    // weak pair 132 and 136.
    const Case cases[] = {{29.9f, 132, 136}, {30.0f, 133, 137}, {0.0f, 132, 136}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        // The ducking reactions are chosen from a ducking mode, so the thug has to be in one
        // before it is hit.
        ASSERT_TRUE(thug->SetMode(128));
        thug->m_ReactionDamage = c.damage;
        thug->m_TauntRequested = 1;
        // The hit itself carries 1 in every case; the strength is judged by m_ReactionDamage, not
        // by this amount.
        CDamageInfo hit(1.0f, 1);
        thug->DoDamageReaction(hit, 0.5f);
        EXPECT_EQ(FactionRig::Mode(*thug), c.hit);
        // Being hit drops a taunt that was still waiting.
        EXPECT_FALSE(thug->m_TauntRequested);
        EXPECT_EQ(thug->m_DamageYaw, 0.5f);
        // A second hit does not restart the reaction.
        thug->m_ReactionDamage = 100.0f - c.damage;
        // 29.9 has become 70.1 and 0 has become 100, both above the limit, so a restarted reaction
        // would show as 133 in place of 132.
        thug->DoDamageReaction(hit, 0.0f);
        EXPECT_EQ(FactionRig::Mode(*thug), c.hit);

        // The thug is put back into a ducking mode, because the ducking deaths are chosen from the
        // posture at the moment of death.
        ASSERT_TRUE(thug->SetMode(127));
        thug->m_ReactionDamage = c.damage;
        thug->SelectDeathMode();
        EXPECT_EQ(FactionRig::Mode(*thug), c.death);
        // Already dying: nothing changes.
        thug->m_ReactionDamage = 100.0f - c.damage;
        // The reaction damage again lies past the limit for the weak cases, so choosing a second
        // time would turn death 136 into 137.
        thug->SelectDeathMode();
        EXPECT_EQ(FactionRig::Mode(*thug), c.death);
    }

    // The strong ducking reaction recovers before going idle.
    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    // The end of 133 leads to the recovery 134, and a second end is needed to reach idle.
    ASSERT_TRUE(thug->SetMode(133));
    thug->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*thug), 134);
    thug->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*thug), 1);
}

// Closing in beyond R² + 8, standing and asking for a token inside R² - 8
// (or inside 0.75 R with keep-distance), holding between.
TEST(ShotgunThug, AttackStateKeepsItsBands)
{
    struct Case
    {
        const char* name;
        float       distance;
        int         keep;
        bool        moves;
        bool        stands;
    };
    // R = 10: R² + 8 = 108, R² - 8 = 92.
    const Case cases[] = {
        {"far", 10.5f, 1, true, false},
        {"just beyond R", 10.3f, 1, false, false},
        {"just inside R", 9.7f, 1, false, false},
        {"inside R² - 8", 9.5f, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig    w;
        CShotgunThug* thug   = AddThug(w, "KADi = " + std::to_string(c.keep) + "\n");
        CActor*       target = w.AddTarget(FactionRig::At(c.distance));
        thug->SetSightTarget(target);
        ASSERT_TRUE(thug->SetState(CAttackingEnemyAI::STATE_ATTACK));
        // AdvanceAttackState is called alone, so what it reads about sight and route is filled in
        // by hand: the target is seen and the path to it is complete.
        thug->m_TargetVisible       = 1;
        thug->m_DestinationPosition = target->m_Position;
        thug->m_PathComplete        = 1;
        // Idle is neither movement nor the attack idle, so a thug that holds its place fails both
        // checks below.
        thug->SetMode(1);
        thug->AdvanceAttackState(FactionRig::dt);
        EXPECT_EQ(thug->IsInMovementMode(), c.moves);
        EXPECT_EQ(FactionRig::Mode(*thug) == CAttackingEnemyAI::MODE_ATTACK_IDLE, c.stands);
        // The token goes with standing; a thug that closes in or holds must not take one.
        EXPECT_EQ(bool(thug->m_HoldsAttackToken), c.stands);
    }

    // No route and as close as it gets, within 5 units: a pause.
    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    thug->SetSightTarget(w.AddTarget(FactionRig::At(20.0f)));
    ASSERT_TRUE(thug->SetState(CAttackingEnemyAI::STATE_ATTACK));
    // At 20 units the thug would normally close in. The destination is marked as out of reach and
    // lies 4.9 units away, just within the 5, so it pauses instead of walking.
    thug->m_DestinationOutsideLeash = 1;
    thug->m_DestinationPosition     = vector3(0.0f, 0.0f, -4.9f);
    thug->AdvanceAttackState(FactionRig::dt);
    EXPECT_EQ(thug->StateId(), CAttackingEnemyAI::STATE_ATTACK_PAUSE);
}

// Runs SelectTask once or twice from a prepared state and checks where it leads. Each block has
// its own rig, so no token, target or cover carries over.
TEST(ShotgunThug, SelectTaskChoosesItsState)
{
    // TakeCover without a target: back to Patrol, the token freed.
    {
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        thug->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        ASSERT_TRUE(thug->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
        ASSERT_TRUE(thug->RequestAttackToken(0));
        // The target is removed after the state and the token are in place, so SelectTask meets a
        // thug that loses its target in mid-attack.
        thug->SetSightTarget(nullptr);
        thug->SelectTask();
        EXPECT_EQ(thug->StateId(), CTargettingEnemyAI::STATE_PATROL);
        EXPECT_FALSE(thug->m_HoldsAttackToken);
        // The mediator keeps its own count, which must drop together with the thug's flag.
        EXPECT_EQ(w.mediator->NumAttackingTarget(nullptr), 0);
    }
    // A new target from Patrol sends it to cover and asks for a search.
    {
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        // Patrol is entered before there is a target, so the target is news to SelectTask.
        ASSERT_TRUE(thug->SetState(CTargettingEnemyAI::STATE_PATROL));
        thug->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        thug->SelectTask();
        EXPECT_EQ(thug->StateId(), CCoverUsingEnemyAI::STATE_TAKE_COVER);
        EXPECT_TRUE(thug->m_SearchAgain);
    }
    // Attacking with an empty clip: a reload that comes back to Attack.
    {
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        thug->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        ASSERT_TRUE(thug->SetState(CAttackingEnemyAI::STATE_ATTACK));
        ThugEmptyClip(*thug, 6);
        thug->SelectTask();
        // State 15 is the inherited Reload. The state it interrupted is kept beside it so that the
        // thug can return to attacking.
        EXPECT_EQ(thug->StateId(), 15);
        EXPECT_EQ(thug->m_StateBeforeReload, CAttackingEnemyAI::STATE_ATTACK);
    }
    // Settled in a cover that no longer protects (a wall edge with the
    // target inside its minimum range): hunt.
    {
        FactionRig    w;
        CShotgunThug* thug   = AddThug(w);
        CActor*       target = w.AddTarget(FactionRig::At(5.0f));
        thug->SetSightTarget(target);
        ASSERT_TRUE(thug->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
        CAIMarker* cover = w.AddCover(vector3(0.0f, 0.0f, 1.0f), 0, CAIMarker::COVER_WALL_EDGE);
        // Makes sure the cover really is useless before the thug is given it; otherwise the hunt
        // below would prove nothing.
        ASSERT_EQ(cover->CoverStatus(target), CAIMarker::COVER_USELESS);
        thug->SetCoverObject(cover);
        thug->SelectTask();
        // On the way to the cover its status does not matter yet; once the thug has reached it,
        // the same call gives it up.
        EXPECT_EQ(thug->StateId(), CCoverUsingEnemyAI::STATE_TAKE_COVER);
        thug->m_ReachedCover = 1;
        thug->SelectTask();
        EXPECT_EQ(thug->StateId(), CAttackingEnemyAI::STATE_HUNT);
    }
    // A goto with break-off is not interrupted by a new target.
    {
        FactionRig    w;
        CShotgunThug* thug = AddThug(w);
        ASSERT_TRUE(thug->SetState(CBaseEnemyAI::STATE_GOTO));
        // From Patrol a new target leads to TakeCover; with break-off set, the goto must survive
        // the same call.
        thug->m_BreakOff = 1;
        thug->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        thug->SelectTask();
        EXPECT_EQ(thug->StateId(), CBaseEnemyAI::STATE_GOTO);
    }
}

// Plays the set pieces and the blasts to their end. Without a target the set pieces end in plain
// idle 1; with one, the blasts end in the attack idle and give back their token.
TEST(ShotgunThug, SetPiecesAndBlastsEndInIdle)
{
    FactionRig    w;
    CShotgunThug* thug = AddThug(w);
    for (const char* name : {"DoorKick", "WindowJump", "OverturnTable"})
    {
        ASSERT_TRUE(thug->SetMode(name)) << name;
        thug->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*thug), 1) << name;
    }
    thug->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
    for (int mode : {112, 113, 114, 129})
    {
        // The token is requested anew for each mode, since the end of the previous blast released
        // it.
        ASSERT_TRUE(thug->RequestAttackToken(0));
        ASSERT_TRUE(thug->SetMode(mode));
        thug->HandleEndOfAnimation();
        EXPECT_FALSE(thug->m_HoldsAttackToken) << mode;
        EXPECT_EQ(FactionRig::Mode(*thug), CAttackingEnemyAI::MODE_ATTACK_IDLE) << mode;
    }
}

// The thug's infrequent update only plays a wanted taunt: far below the
// world it stays where the common enemy would go to Limbo.
TEST(ShotgunThug, InfrequentUpdateSkipsTheFallCheck)
{
    FactionRig       w;
    CCollisionOctree world;
    // The floor of the world is at -10 and both enemies stand at -200, so they are 190 units below
    // it.
    world.m_RootBounds.m_Min        = vector3(-10, -10, -10);
    world.m_RootBounds.m_Max        = vector3(10, 10, 10);
    w.level.m_pWorldCollisionOctree = &world;
    CShotgunThug* thug              = AddThug(w, "", vector3(0.0f, -200.0f, 0.0f));
    // The common enemy is the control: at the same depth and with the same update it goes to
    // Limbo, which proves that the fall is deep enough to count.
    auto*         plain             = w.Add<CBadguy>("", vector3(2.0f, -200.0f, 0.0f));
    ASSERT_TRUE(thug->SetMode(1));
    thug->DoInfrequentUpdate(FactionRig::dt);
    plain->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*plain), CBaseEnemyAI::MODE_LIMBO);
    EXPECT_EQ(FactionRig::Mode(*thug), 1);
    EXPECT_FALSE(thug->IsDead());
    // The octree is a local declared after the rig, so it is destroyed first. The level must let
    // go of it here, or it would hold a dangling pointer while the rig is torn down.
    w.level.m_pWorldCollisionOctree = nullptr;
}
