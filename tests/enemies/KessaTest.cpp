// The Kessa character, assassin, crew and guard: their tables in front of the
// common enemy's, their properties, the assassin's choice between grenade and
// gun, the random head gear, the shared choice of state, the crew's
// unholstering and roll out of cover, and the cover reloads.
#include "enemies/factions/Kessa.h"

#include "FactionRig.h"
#include "enemies/factions/KessaAssassin.h"
#include "enemies/factions/KessaCombat.h"
#include "enemies/factions/KessaCrew.h"
#include "enemies/factions/KessaGuard.h"

#include <set>
#include <string>
#include <vector>

namespace
{
// One expected mode row. The three callbacks have no field here because ExpectRows demands setup,
// advance and exit on every row it is given.
struct KessaRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

// Walks the table in step with the expected rows, so their order is checked as well as their
// contents. CKessa lists five rows, for example, so table[0] to table[4] must match them and
// table[5] must be the end mark.
void ExpectRows(const CActorModeInfo* table, std::initializer_list<KessaRow> rows)
{
    int n = 0;
    for (const KessaRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[n].m_Id, r.id);
        EXPECT_STREQ(table[n].m_Name, r.name);
        EXPECT_EQ(table[n].m_Priority, r.priority);
        EXPECT_EQ(table[n].m_Flags, r.flags);
        EXPECT_TRUE(table[n].m_Setup && table[n].m_Advance && table[n].m_Exit);
        EXPECT_EQ(table[n].m_Tasks, nullptr);
        ++n;
    }
    // A row with id 0 ends a table, so a row added to the class without being listed here fails at
    // this line.
    EXPECT_EQ(table[n].m_Id, 0);
}

// Checks that a class puts its own tables in front of CBadguy's and adds no states: the first row
// of its state table is already the end mark. The two accessors are then asked on an object, to
// show that it hands out its own class's hierarchies and not the parent's.
template <class T> void ExpectChained()
{
    EXPECT_EQ(T::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(T::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);
    EXPECT_EQ(T::m_StateTable[0].m_Id, 0);
    T enemy;
    EXPECT_EQ(enemy.ModeHierarchy(), &T::m_ModeHierarchy);
    EXPECT_EQ(enemy.StateHierarchy(), &T::m_StateHierarchy);
    // Names past the class's rows reach the common enemy's.
    EXPECT_TRUE(enemy.SetMode("Reload"));
    // None of the four classes has a row named Reload, so id 81 can only come from further up the
    // chain. CoverReloads below expects the same 81 for an enemy that is not in a cover idle.
    EXPECT_EQ(FactionRig::Mode(enemy), 81);
}

// Shared start of the property text. Tests append their own properties straight after it, so the
// closing newline has to stay or the first of those would run into the AtMd line.
const char* const KessaTags = "RNm1 = \"$/shotgun.atr\"\nARDi = 10\nCVRR = 10\nAtMd = 0\n";
} // namespace

TEST(Kessa, TablesStandInFrontOfTheCommonEnemy)
{
    // Each class numbers its new modes from 112, so an id means something only together with its
    // class: 112 is AlertedIdle here, ThrowGrenade for the assassin, Unholster for the crew and
    // CoverWallReload for the guard.
    ExpectRows(CKessa::m_ModeTable, {{112, "AlertedIdle", 100, 0},
                                     {113, "CrouchIdle", 100, 0},
                                     {114, "Sitting", 100, 0},
                                     {115, "SittingTalking", 100, 0},
                                     {116, "Talking", 100, 0}});
    ExpectRows(CKessaAssassin::m_ModeTable, {{112, "ThrowGrenade", 500, 0x24000000}});
    // Ids 63 and 58 break the sequence because these two rows take over modes that already exist
    // under those ids, while the other six are new.
    ExpectRows(CKessaCrew::m_ModeTable, {{112, "Unholster", 600, 0},
                                         {113, "Holster", 600, 0},
                                         {114, "EvadeShootRight", 700, 0x00800000},
                                         {115, "EvadeShootLeft", 700, 0x00800000},
                                         {63, "CoverRightOut", 500, 0x20400000},
                                         {58, "CoverLeftOut", 500, 0x20400000},
                                         {116, "CoverWallReload", 700, 0x00400000},
                                         {117, "CoverDuckReload", 700, 0x00400000}});
    ExpectRows(CKessaGuard::m_ModeTable,
               {{112, "CoverWallReload", 700, 0x00400000}, {113, "CoverDuckReload", 700, 0x00400000}});
    ExpectChained<CKessa>();
    ExpectChained<CKessaAssassin>();
    ExpectChained<CKessaCrew>();
    ExpectChained<CKessaGuard>();

    // The crew's cover-out rows replace the cover-using enemy's.
    FactionRig  w;
    // With EOCh at 0 the crew never swaps the step out of cover for its roll, so the mode asked
    // for below is the one that stays current.
    CKessaCrew* crew = w.Add<CKessaCrew>(std::string(KessaTags) + "EOCh = 0\n");
    ASSERT_TRUE(crew->SetMode("CoverRightOut"));
    // Compares the address of the row, since a replaced row would carry the same name and could
    // not be told apart by that. Index 4 is the fifth crew row, so a row inserted before it moves
    // this number.
    EXPECT_EQ(crew->m_pMode->m_pCurrentRow, &CKessaCrew::m_ModeTable[4]);
    // The five poses are reached by name from outside.
    CKessa* kessa = w.Add<CKessa>(KessaTags);
    EXPECT_TRUE(kessa->SetMode("SittingTalking"));
    EXPECT_EQ(FactionRig::Mode(*kessa), 115);
}

TEST(Kessa, PropertiesAndDefaults)
{
    struct Prop
    {
        const CProperty* rows;
        int              index;
        const char*      tag;
        int              type;
    };
    // Each list closes with a null tag at the index after its last property, which pins the number
    // of properties as well as their order.
    const Prop props[] = {
        {CKessaAssassin::MemberProperties, 0, "FGCh", CProperty::TYPE_U8},
        {CKessaAssassin::MemberProperties, 1, "GAFA", CProperty::TYPE_BOOL},
        {CKessaAssassin::MemberProperties, 2, "GNFA", CProperty::TYPE_BOOL},
        {CKessaAssassin::MemberProperties, 3, "NoAc", CProperty::TYPE_BOOL},
        {CKessaAssassin::MemberProperties, 4, nullptr, 0},
        {CKessaCrew::MemberProperties, 0, "EOCh", CProperty::TYPE_U8},
        {CKessaCrew::MemberProperties, 1, "NoAc", CProperty::TYPE_BOOL},
        {CKessaCrew::MemberProperties, 2, "Hols", CProperty::TYPE_BOOL},
        {CKessaCrew::MemberProperties, 3, nullptr, 0},
        {CKessaGuard::MemberProperties, 0, "NoAc", CProperty::TYPE_BOOL},
        {CKessaGuard::MemberProperties, 1, nullptr, 0},
    };
    for (const Prop& p : props)
    {
        if (!p.tag)
        {
            // The end row has no tag to compare as a string and no type worth checking.
            EXPECT_EQ(p.rows[p.index].tag, nullptr);
            continue;
        }
        EXPECT_STREQ(p.rows[p.index].tag, p.tag);
        EXPECT_EQ(p.rows[p.index].type, p.type) << p.tag;
    }

    CKessaAssassin assassin;
    EXPECT_EQ(assassin.m_GrenadeChance, 50);
    // One sum covers four flags: if one of them started at 1, the total would no longer be 0.
    EXPECT_EQ(assassin.m_GrenadeFirst + assassin.m_GunFirst + assassin.m_HasAttacked + assassin.m_NoAccessories, 0);
    EXPECT_EQ(assassin.m_CurrentAttack, 1);
    CKessaCrew crew;
    EXPECT_EQ(crew.m_EvadeOutChance, 50);
    EXPECT_EQ(crew.m_Holstered, 1);
    // Slot 1 is the attack that Shoot works with unless another is selected; for the assassin it
    // is the slot where grenade or gun is chosen.
    EXPECT_EQ(crew.m_CurrentAttack, 1);
    CKessaGuard guard;
    EXPECT_EQ(guard.m_ShowLaser, 1);
    EXPECT_EQ(guard.m_LaserHotPoint, -1);
    EXPECT_EQ(guard.m_LaserGlow, nullptr);

    // RDTh is not among the assassin's own four properties, so its value arriving shows that the
    // text is also read against the tables of the parent classes.
    FactionRig::Read(assassin, "FGCh = 100\nGAFA = \"true\"\nNoAc = \"true\"\nRDTh = 12\n");
    EXPECT_EQ(assassin.m_GrenadeChance, 100);
    EXPECT_EQ(assassin.m_GrenadeFirst, 1);
    EXPECT_EQ(assassin.m_NoAccessories, 1);
    EXPECT_EQ(assassin.m_StrongReactionThreshold, 12.0f);
    FactionRig::Read(crew, "Hols = \"false\"\nEOCh = 100\n");
    EXPECT_EQ(crew.m_Holstered, 0);
    EXPECT_EQ(crew.m_EvadeOutChance, 100);
}

// Each case: the attack slot, the state, whether it has attacked, GAFA,
// GNFA, FGCh and the last attack; the mode it sets and what it remembers.
TEST(KessaAssassin, ShootChoosesGrenadeOrGun)
{
    struct Case
    {
        const char* what;
        int         slot;
        int         state;
        int         attacked, grenadeFirst, gunFirst, chance, lastGrenade;
        int         mode, nowGrenade;
    };
    // Mode 47 is the gun attack, 112 the throw and 49 the mode given to slot 2 below. The chances
    // are 0 or 100, so no row hangs on a random draw. The rows also fix what wins: slot 2 and
    // state 12 both beat a chance of 100, and a grenade thrown last time turns that same chance
    // into a gun attack and clears the memory to 0.
    const Case cases[] = {
        {"slot 2 plays its mode", 2, 9, 1, 0, 0, 100, 0, 49, 0},
        {"shoot-at always shoots", 1, 12, 0, 1, 0, 100, 0, 47, 0},
        {"first attack grenade", 1, 9, 0, 1, 0, 0, 0, 112, 1},
        {"first attack: GAFA wins over GNFA", 1, 9, 0, 1, 1, 0, 0, 112, 1},
        {"first attack gun", 1, 9, 0, 0, 1, 100, 0, 47, 0},
        {"first switches count only before the first attack", 1, 9, 1, 1, 0, 0, 0, 47, 0},
        {"chance 100 throws", 1, 9, 1, 0, 0, 100, 0, 112, 1},
        {"never two grenades in a row", 1, 9, 1, 0, 0, 100, 1, 47, 0},
        {"chance 0 never throws", 1, 9, 1, 0, 0, 0, 0, 47, 0},
        {"no switch before the first attack: the draw", 1, 9, 0, 0, 0, 100, 0, 112, 1},
    };
    FactionRig w;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new assassin for each case, so the memory of an earlier attack cannot leak into the
        // next one.
        CKessaAssassin* a      = w.Add<CKessaAssassin>(std::string(KessaTags) + "UPr2 = 1\nNoAc = \"true\"\n");
        // Differs from both 47 and 112, so a result of 49 can only mean that the slot's own mode
        // was played.
        a->m_Attacks[2].m_Mode = 49;
        a->SelectCurrentAttack(u8(c.slot));
        ASSERT_TRUE(a->SetState(c.state));
        a->SetMode(CBadguy::MODE_IDLE);
        // These fields are written after the state and mode are set, so that nothing done on
        // entering either can change the inputs of the case before Shoot reads them.
        a->m_HasAttacked    = c.attacked;
        a->m_GrenadeFirst   = c.grenadeFirst;
        a->m_GunFirst       = c.gunFirst;
        a->m_GrenadeChance  = u8(c.chance);
        a->m_LastWasGrenade = c.lastGrenade;
        a->Shoot();
        EXPECT_EQ(FactionRig::Mode(*a), c.mode);
        EXPECT_EQ(a->m_LastWasGrenade, c.nowGrenade);
        // Holds for a throw as well as for gunfire: Shoot asks for at least one shot whichever
        // mode it picks.
        EXPECT_GE(a->m_ShotsWanted, 1);
    }
}

TEST(KessaAssassin, AlternatesAtFullChanceAndPausesAfterAThrow)
{
    FactionRig      w;
    CKessaAssassin* a = w.Add<CKessaAssassin>(std::string(KessaTags) + "FGCh = 100\nNoAc = \"true\"\n");
    ASSERT_TRUE(a->SetState(CAttackingEnemyAI::STATE_ATTACK));
    std::vector<int> modes;
    // Only the mode is reset between shots; the memory of the last attack carries over. The first
    // Shoot finds it at 0 and throws, which sets it to 1. The second is then forced to the gun and
    // sets it back to 0, and the pair repeats.
    for (int i = 0; i < 4; ++i)
    {
        a->SetMode(CBadguy::MODE_IDLE);
        a->Shoot();
        modes.push_back(FactionRig::Mode(*a));
    }
    EXPECT_EQ(modes, (std::vector<int>{112, 47, 112, 47}));

    // The end of a throw: counted as attacked, token back, 4 s without shots.
    a->SetMode(CKessaAssassin::MODE_THROW_GRENADE);
    // Called by hand in place of an animation running out; the mode current at that moment decides
    // what the call finishes.
    a->HandleEndOfAnimation();
    EXPECT_EQ(a->m_HasAttacked, 1);
    EXPECT_EQ(FactionRig::Mode(*a), CBadguy::MODE_IDLE);
    EXPECT_EQ(a->m_GrenadePauseTimer.m_State, CAITimer::RUNNING);
    EXPECT_FLOAT_EQ(a->m_GrenadePauseTimer.TimeLeft(), 4.0f);
    EXPECT_FALSE(a->ShouldShoot());
    // The pause must outlast 239 steps and be over once two more steps' worth of time has passed,
    // which places its 4 s at about 240 steps without depending on exact float sums.
    for (int i = 0; i < 239; ++i)
        a->UpdateAITimers(FactionRig::dt);
    EXPECT_EQ(a->m_GrenadePauseTimer.m_State, CAITimer::RUNNING);
    a->UpdateAITimers(2.0f * FactionRig::dt);
    EXPECT_NE(a->m_GrenadePauseTimer.m_State, CAITimer::RUNNING);

    // The end of a gun attack counts as the first attack too.
    CKessaAssassin* b = w.Add<CKessaAssassin>(std::string(KessaTags) + "NoAc = \"true\"\n");
    // The mode is set directly, without Shoot, so the flag checked below can only be raised by the
    // end of the animation.
    b->SetMode(CBadguy::MODE_ATTACK);
    b->HandleEndOfAnimation();
    EXPECT_EQ(b->m_HasAttacked, 1);
}

TEST(KessaAssassin, NoReactionBeyondAFlinch)
{
    FactionRig      w;
    CKessaAssassin* a = w.Add<CKessaAssassin>(std::string(KessaTags) + "NoAc = \"true\"\n");
    a->SetMode(CBadguy::MODE_IDLE);
    // The damage built up is a hundred times the hit itself, yet the assassin must stay in its
    // idle. What the call does leave behind is the yaw of the hit, 1.25.
    a->m_ReactionDamage = 1000.0f;
    CDamageInfo info(10.0f, 0);
    a->DoDamageReaction(info, 1.25f);
    EXPECT_EQ(FactionRig::Mode(*a), CBadguy::MODE_IDLE);
    EXPECT_FLOAT_EQ(a->m_DamageYaw, 1.25f);
}

// Over many draws: a face always first, then perhaps night vision, then
// perhaps a mask, all on the head hot point; never more than three.
TEST(KessaCombat, HeadGearFillsSlotsInOrder)
{
    using namespace KessaCombat;
    const std::set<std::string> faces{UncoveredFace, CoveredFace};
    const std::set<std::string> visors{NightVisionUp, NightVision};
    std::set<std::string>       seen;
    std::set<int>               counts;
    // A fixed seed makes the 200 draws the same on each run, so the check that every piece turned
    // up cannot fail by chance.
    x_srand(7);
    for (int i = 0; i < 200; ++i)
    {
        CKessaAssassin a;
        // Marks slots 1 and 2, so that a slot DressHead leaves alone can be told from one it
        // fills. Slot 0 needs no mark because a face always goes there.
        a.m_Accessories[1].m_TypeName = "kept";
        a.m_Accessories[2].m_TypeName = "kept";
        DressHead(a, 0);
        ASSERT_TRUE(faces.count(a.m_Accessories[0].m_TypeName.c_str()));
        EXPECT_STREQ(a.m_Accessories[0].m_HotPointName.c_str(), HeadHotPoint);
        // Counts the filled slots and is also the index of the next one. A mask therefore sits in
        // slot 1 when there is no night vision and in slot 2 when there is, and n is at most 2
        // when it is used as an index below.
        int n = 1;
        if (visors.count(a.m_Accessories[1].m_TypeName.c_str()))
            ++n;
        if (std::string(a.m_Accessories[n].m_TypeName.c_str()) == FaceMask)
            ++n;
        for (int s = 0; s < n; ++s)
        {
            seen.insert(a.m_Accessories[s].m_TypeName.c_str());
            EXPECT_STREQ(a.m_Accessories[s].m_HotPointName.c_str(), HeadHotPoint);
        }
        for (int s = n; s < 3; ++s)
            EXPECT_STREQ(a.m_Accessories[s].m_TypeName.c_str(), "kept");
        counts.insert(n);
    }
    // Two faces, two night vision pieces and one mask make the five names.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));

    // NoAc keeps the slots as the properties gave them.
    FactionRig      w;
    CKessaAssassin* plain = w.Add<CKessaAssassin>(std::string(KessaTags) + "NoAc = \"true\"\nAcN1 = \"$/hat.atr\"\n");
    EXPECT_STREQ(plain->m_Accessories[0].m_TypeName.c_str(), "$/hat.atr");
    EXPECT_STREQ(plain->m_Accessories[1].m_TypeName.c_str(), "");
}

// The faction's choice, except that states 6 and 12 reload only when held.
TEST(KessaCombat, TaskChoiceDropsTheFreeHoldReloads)
{
    using namespace FactionTaskSelection;
    struct Case
    {
        int  state;
        bool held;
        int  mode;
        u32  action;
    };
    // The actions are bits of one mask compared as a whole, so an extra action fails a row just as
    // a missing one does. State 5 expects two bits at once, while state 14 expects a new target
    // and no reload although the ammunition is out.
    const Case cases[] = {
        {6, false, 46, ACTION_NONE},
        {12, false, 46, ACTION_NONE},
        {6, true, 46, ACTION_RELOAD},
        {12, true, 52, ACTION_RELOAD},
        {9, false, 46, ACTION_RELOAD},
        {13, false, 52, ACTION_RELOAD},
        {5, false, 1, ACTION_RELOAD | ACTION_NEW_TARGET},
        {14, false, 46, ACTION_NEW_TARGET},
    };
    for (const Case& c : cases)
    {
        CSituation s;
        s.m_State         = c.state;
        s.m_Uninterrupted = c.held;
        s.m_SightTarget   = true;
        s.m_NoAmmo        = true;
        s.m_Mode          = c.mode;
        // Equal to the mode in two of the rows, which are therefore judged as sitting in the cover
        // idle.
        s.m_CoverIdle     = 52;
        EXPECT_EQ(KessaCombat::Choose(s), c.action) << c.state << (c.held ? " held" : "");
    }
}

TEST(KessaCrew, UnholstersOnItsFirstTaskInAFight)
{
    struct Case
    {
        int  state;
        bool unholsters;
    };
    const Case cases[] = {{9, true}, {10, true}, {13, true}, {5, false}, {11, false}};
    for (const Case& c : cases)
    {
        FactionRig  w;
        // Hols is not given, so the crew member starts with its default of 1, weapon holstered.
        CKessaCrew* crew = w.Add<CKessaCrew>(std::string(KessaTags) + "NoAc = \"true\"\n");
        ASSERT_TRUE(crew->SetState(c.state));
        crew->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
        crew->SetMode(CBadguy::MODE_IDLE);
        // Returns 1 in the states without unholstering too, so the mode and not the result tells
        // the cases apart.
        EXPECT_EQ(crew->SelectTask(), 1);
        EXPECT_EQ(FactionRig::Mode(*crew) == CKessaCrew::MODE_UNHOLSTER, c.unholsters) << c.state;
        if (!c.unholsters)
            continue;
        crew->HandleEndOfAnimation();
        EXPECT_EQ(crew->m_Holstered, 0);
        // Idle, then the idle of the fight.
        EXPECT_EQ(FactionRig::Mode(*crew), CBadguy::MODE_ATTACK_IDLE);
        // The state and target are the same as before; what has changed is m_Holstered, now 0, so
        // the weapon must not be drawn a second time.
        crew->SelectTask();
        EXPECT_NE(FactionRig::Mode(*crew), CKessaCrew::MODE_UNHOLSTER);
    }
}

TEST(KessaCrew, RollsOutOfWallCoverByChance)
{
    struct Case
    {
        int chance;
        int out;
        int mode;
    };
    // Chances of 100 and 0 leave nothing to the draw: a right exit becomes EvadeShootRight, id
    // 114, a left one EvadeShootLeft, id 115, or the mode asked for stays.
    const Case cases[] = {
        {100, CBadguy::MODE_COVER_RIGHT_OUT, CKessaCrew::MODE_EVADE_SHOOT_RIGHT},
        {100, CBadguy::MODE_COVER_LEFT_OUT, CKessaCrew::MODE_EVADE_SHOOT_LEFT},
        {0, CBadguy::MODE_COVER_RIGHT_OUT, CBadguy::MODE_COVER_RIGHT_OUT},
        {0, CBadguy::MODE_COVER_LEFT_OUT, CBadguy::MODE_COVER_LEFT_OUT},
    };
    for (const Case& c : cases)
    {
        FactionRig  w;
        CKessaCrew* crew =
            w.Add<CKessaCrew>(std::string(KessaTags) + "NoAc = \"true\"\nEOCh = " + std::to_string(c.chance) + "\n");
        CAIMarker* cover = w.AddCover(FactionRig::At(1.0f), 1, CAIMarker::COVER_WALL_EDGE);
        // The cover is given before the mode because the swap for the roll happens inside SetMode
        // itself.
        crew->SetCoverObject(cover);
        crew->SetMode(c.out);
        EXPECT_EQ(FactionRig::Mode(*crew), c.mode) << c.chance << " " << c.out;
        // The roll leaves the wall but does not give up the cover object.
        EXPECT_EQ(crew->CoverObject(), cover);
        if (c.mode == c.out)
            continue;
        // The roll ends in the idle.
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), CBadguy::MODE_IDLE);
    }
}

// The reload by posture and the end of a cover reload, for crew and guard.
TEST(KessaCombat, CoverReloads)
{
    struct Case
    {
        int idle;
        int crew;
        int guard;
    };
    // The current idle picks the reload. Idle 52 gives the duck reload, 57 and 62 the wall reload,
    // and the others the common Reload, 81. Crew and guard differ in number because their own rows
    // sit at different ids, 116 and 117 against 112 and 113.
    const Case   cases[] = {{52, 117, 113}, {57, 116, 112}, {62, 116, 112}, {1, 81, 81}, {46, 81, 81}};
    FactionRig   w;
    CKessaCrew*  crew  = w.Add<CKessaCrew>(std::string(KessaTags) + "NoAc = \"true\"\nClip = \"false\"\n");
    CKessaGuard* guard = w.Add<CKessaGuard>(std::string(KessaTags) + "NoAc = \"true\"\n");
    for (const Case& c : cases)
    {
        crew->SetMode(c.idle);
        guard->SetMode(c.idle);
        EXPECT_EQ(crew->GetReloadMode(), c.crew) << c.idle;
        EXPECT_EQ(guard->GetReloadMode(), c.guard) << c.idle;
    }
    CBadguy* enemies[] = {crew, guard};
    for (CBadguy* e : enemies)
    {
        CAIWeapon* weapon = e->PrimaryWeapon();
        ASSERT_NE(weapon, nullptr);
        // Starting from an empty clip, the count read afterwards is exactly what the reload put
        // in.
        weapon->m_ClipCount = 0;
        // CoverWallReload is 112 for the guard and 112 + 4 = 116 for the crew.
        e->SetMode(112 + (e == crew ? 4 : 0));
        e->HandleEndOfAnimation();
        // The crew reloads one shot ("Clip" false), the guard the whole clip.
        EXPECT_EQ(weapon->m_ClipCount, e == crew ? 1 : weapon->m_ClipSize);
        EXPECT_EQ(FactionRig::Mode(*e), CBadguy::MODE_IDLE);
    }
}

TEST(KessaGuard, TakesCoverOnANewTargetAndKeepsTheLaserFlag)
{
    FactionRig   w;
    CKessaGuard* guard = w.Add<CKessaGuard>(std::string(KessaTags) + "NoAc = \"true\"\n");
    EXPECT_EQ(guard->m_LaserHotPoint, -1);
    EXPECT_EQ(guard->m_HeadTracking, 1);
    guard->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
    guard->AcquiredNewTarget();
    EXPECT_EQ(guard->StateId(), CBadguy::STATE_TAKE_COVER);
    EXPECT_EQ(guard->m_SearchAgain, 1);
    guard->SetShowLaser(0);
    EXPECT_EQ(guard->m_ShowLaser, 0);
    // With the laser flag off, the update must not create a glow.
    guard->UpdateLaserDot();
    EXPECT_EQ(guard->m_LaserGlow, nullptr);

    // A held goto keeps the target out unless break-off lets it in.
    CKessaAssassin* a = w.Add<CKessaAssassin>(std::string(KessaTags) + "NoAc = \"true\"\n");
    a->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
    ASSERT_TRUE(a->SetState(CBadguy::STATE_GOTO));
    // The refusal is checked only if the goto state really is uninterrupted. Otherwise the block
    // is skipped and the target is expected to win at the first call below.
    if (a->HasAnyStateFlags(CBadguy::STATE_FLAG_UNINTERRUPTED))
    {
        a->m_BreakOff = 0;
        a->AcquiredNewTarget();
        EXPECT_EQ(a->StateId(), CBadguy::STATE_GOTO);
        // The one thing changed between the two calls, so the move from goto to hunt is due to it.
        a->m_BreakOff = 1;
    }
    a->AcquiredNewTarget();
    EXPECT_EQ(a->StateId(), CAttackingEnemyAI::STATE_HUNT);
}
