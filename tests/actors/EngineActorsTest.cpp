// The deity, HUD, microphone and pickup actors, and the actor instance
// values kept across levels.
#include "ActorTestSupport.h"
#include "actors/ActorInstanceValues.h"
#include "actors/engine/Deity.h"
#include "actors/engine/HUD.h"
#include "actors/engine/Microphone.h"
#include "actors/engine/Pickup.h"
#include "audio/RIVUDU.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "data/GameServices.h"
#include "debug/DebugSettings.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "render/ScreenSprite.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Counts its calls instead of drawing, so a test can tell an update that ran from a render that
// was held back.
class CCountingSprite : public CScreenSprite
{
public:
    void Update(float) override { ++m_Updates; }
    void Render() override { ++m_Renders; }
    int  m_Updates = 0, m_Renders = 0;
};

// The id is set before AddActor, so the actor already carries it when the level takes it in. The
// block sizes checked further down follow from the ids given here.
CActor* WithId(CLevel& level, int id)
{
    CActor* a       = new CActor;
    a->m_InstanceId = id;
    level.AddActor(a, nullptr);
    return a;
}
} // namespace

TEST(Deity, RegistersAsItsLevelsDeityAndIsNotDrawn)
{
    CLevel  level;
    CDeity* deity = new CDeity;
    // This flag is checked before the deity joins a level, so it comes from construction alone;
    // the level pointer and PUBLIC_ALWAYS_UPDATES are looked at only after AddActor.
    EXPECT_TRUE(deity->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    level.AddActor(deity, nullptr);
    EXPECT_EQ(level.m_pDeity, deity);
    EXPECT_TRUE(deity->m_PublicSettings & CActor::PUBLIC_ALWAYS_UPDATES);
    level.RemoveActor(deity);
    EXPECT_EQ(level.m_pDeity, nullptr);
    // RemoveActor clears the level's pointer but leaves the actor alive, so the test deletes it
    // itself.
    delete deity;
}

TEST(HUD, UpdatesItsSpritesAndDrawsThemOnlyThroughItsCameraAndWhileHudsShow)
{
    CLevel          level;
    CCamera         a, b;
    CCountingSprite s1, s2;
    auto            hud = std::make_unique<CHUD>(&a);
    EXPECT_EQ(hud->m_RenderOrder, 113);
    EXPECT_EQ(hud->m_UpdateOrder, 2);
    hud->AddSprite(&s1);
    // A null sprite is dropped without a trace: three calls leave two entries in the list.
    hud->AddSprite(nullptr);
    hud->AddSprite(&s2);
    EXPECT_EQ(hud->m_Sprites.size(), 2u);
    level.AddActor(hud.get(), nullptr);

    // Drawing needs both conditions at once: the HUD's own camera is current and HUDs are shown.
    // Only the first row meets them. Updates are expected once in each row, so the sprites keep
    // running while nothing is drawn.
    const struct
    {
        CCamera* current;
        bool     huds;
        int      renders;
    } cases[] = {{&a, true, 1}, {&b, true, 0}, {nullptr, true, 0}, {&a, false, 0}};
    for (const auto& c : cases)
    {
        // Only the counts of s1 start again for each row. Those of s2 add up over the whole test:
        // one render from the first row and one from the camera-less HUD below give the 2 expected
        // there.
        s1.m_Renders = s1.m_Updates = 0;
        level.m_pCurrentCamera      = c.current;
        DebugSettings::Show.m_Huds  = c.huds;
        hud->Update(0.1f);
        hud->Render();
        EXPECT_EQ(s1.m_Updates, 1);
        EXPECT_EQ(s1.m_Renders, c.renders);
    }
    // The setting is global, so it is put back for the render below and for whatever runs after
    // this test.
    DebugSettings::Show.m_Huds = true;
    hud->m_pCamera             = nullptr;
    level.m_pCurrentCamera     = &b;
    hud->Render();
    EXPECT_EQ(s2.m_Renders, 2); // any camera without one of its own
    // The cameras are destroyed before the level, which was declared first, so the level must not
    // be left pointing at one of them.
    level.m_pCurrentCamera = nullptr;
    level.RemoveActor(hud.get());
    // The sprites are locals that the HUD only points to. Updating one after the HUD is gone shows
    // that its destructor did not take them along.
    hud.reset(); // the sprites live on
    s1.Update(0.0f);
}

namespace
{
// Makes a HUD for the actor code "Hud" and leaves other codes to CGame, so that loading a level
// from files can create one.
class CHudLevelGame : public CGame
{
public:
    CHudLevelGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override
    {
        // The null test must come first, because building a std::string from a null pointer is
        // undefined.
        if (name && std::string(name) == "Hud")
            return CHUD::Make();
        return CGame::CreateActor(name);
    }
};
} // namespace

// A damaged hot-point word in a compiled instance file must not reach the
// sprite: the HUD takes the top left and says so; a good word is kept.
TEST(HUD, AHotPointOutsideTheNineFromACompiledInstanceFileTakesTheTopLeft)
{
    CRunTimeWarningsDebugMenu::Clear();
    CHudLevelGame game;
    ScopedGame    installed(game);
    MemoryFiles   files;
    // The files form a chain: the level type names L.ati as its instances, each instance there
    // names Hud.atr, and the code in Hud.atr leads to CreateActor above.
    files.Add(GameServices::DataFileName("$/Types/Hud.atr"),
              "*Actor = \"$/Types/Hud.atr\" { *Actor_Code = \"Hud\" }\n");
    files.Add(GameServices::DataFileName("$/Levels/L.atr"),
              "*Actor = \"$/Levels/L.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/L.ati\" }\n");
    std::vector<unsigned char> compiled;
    std::string                error;
    // The two instances differ in id and hot point. 268435456 is 2 to the 28th, far outside 0 to
    // 8, while 8 is the last value allowed and must come through unchanged.
    ASSERT_TRUE(PROP_Compile("*Actor = \"$/Types/Hud.atr\" { *Id = 1 *h_hp = 268435456 }\n"
                             "*Actor = \"$/Types/Hud.atr\" { *Id = 2 *h_hp = 8 }\n",
                             "ati", compiled, error))
        << error;
    files.Add(GameServices::DataFileName("$/Levels/L.ati"), compiled);
    // Capturing starts before Load, since the warning is printed while the instances are read.
    PrintCapture printed;
    CLevel       level;
    level.Load(GameServices::DataFileName("$/Levels/L.atr"));
    const CHUD* damaged = static_cast<const CHUD*>(level.ActorById(1));
    const CHUD* good    = static_cast<const CHUD*>(level.ActorById(2));
    ASSERT_TRUE(damaged && good);
    EXPECT_EQ(damaged->m_SpriteHotPoint, CScreenSprite::TOP_LEFT);
    EXPECT_EQ(good->m_SpriteHotPoint, CScreenSprite::BOTTOM_RIGHT);
    EXPECT_NE(printed.Text().find("HUD hot point 268435456 is not one of 0 to 8"), std::string::npos) << printed.Text();
}

TEST(Microphone, OnlyTheFrontLevelsMicrophoneSetsTheListener)
{
    CTestGame  game;
    ScopedGame installed(game);
    CLevel     back, front;
    // Both levels get the same kind and status, so only their place in the stack can decide which
    // microphone is heard. The last entry is the front level.
    back.m_Properties.m_LevelKind = front.m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    back.m_Status = front.m_Status = LEVEL_ALLOWS_OTHERS_TO_RENDER | LEVEL_ALLOWS_OTHERS_TO_UPDATE;
    game.m_LevelStack              = {&back, &front};
    CMicrophone* behind            = new CMicrophone;
    CMicrophone* heard             = new CMicrophone;
    back.AddActor(behind, nullptr);
    front.AddActor(heard, nullptr);
    EXPECT_EQ(heard->m_UpdateOrder, 127);
    EXPECT_TRUE(heard->m_TypeFlags & CMicrophone::TYPE_MICROPHONE);
    behind->SetPosition(vector3(9.0f, 9.0f, 9.0f));
    heard->SetPosition(vector3(1.0f, 2.0f, 3.0f));

    behind->Update(0.1f);
    heard->Update(0.1f);
    const AAA_THREE_D_LISTENER* l = RIVUDU_Last3dListener();
    ASSERT_NE(l, nullptr);
    // The values come in threes: position, velocity, facing and up. Index 0 is therefore the x of
    // the position and index 4 the y of the velocity.
    const float expected[12] = {1, 2, 3, 0, 0, 0, 0, 0, -1, 0, -1, 0}; // no physics; upright: up y negated
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(l->m_Values[i], expected[i]) << i;
    // The microphone behind now updates last and the listener still holds 1, not 9, so the order
    // of updates does not decide the matter.
    behind->Update(0.1f);
    EXPECT_EQ(l->m_Values[0], 1.0f);

    // With physics the velocity goes along; an inactive microphone is quiet.
    heard->AddPhysics();
    heard->m_pPhysics->m_Velocity = vector3(4.0f, 5.0f, 6.0f);
    heard->Update(0.1f);
    // The pointer fetched earlier is read again without a new call; it shows the listener as later
    // updates leave it.
    EXPECT_EQ(l->m_Values[4], 5.0f);
    heard->m_Inactive = 1;
    heard->SetPosition(vector3(7.0f, 7.0f, 7.0f));
    heard->Update(0.1f);
    EXPECT_EQ(l->m_Values[0], 1.0f);
    // The stack points at levels that are destroyed before the game, so it is emptied while they
    // still exist.
    game.m_LevelStack.clear();
}

TEST(Pickup, CanBePickedUpByActorsThatPickUp)
{
    CPickup pickup;
    CActor  picker, other;
    // This flag is the only difference between the two actors, so it alone accounts for the
    // opposite answers below.
    picker.m_TypeFlags |= CActor::TYPE_CAN_PICK_UP;
    EXPECT_TRUE(pickup.m_TypeFlags & CActor::TYPE_CAN_BE_PICKED_UP);
    EXPECT_TRUE(pickup.CanBePickedUp(picker));
    EXPECT_TRUE(picker.CanPickUp(pickup));
    EXPECT_FALSE(pickup.CanBePickedUp(other));
}

TEST(ActorInstanceValues, ValuesLiveInOneBlockPerLevel)
{
    CActorInstanceValues values;
    // Room for four levels and a hundred values, enough for both blocks made below.
    values.Reserve(4, 100);
    CLevel levelA, levelB;
    // The hashed id tells the levels apart; without distinct ids the two would share one block.
    levelA.m_HashedId = CLevel::HashedId("a.atr");
    levelB.m_HashedId = CLevel::HashedId("b.atr");
    CActor* a3        = WithId(levelA, 3);
    CActor* a0        = WithId(levelA, 0);
    CActor* b5        = WithId(levelB, 5);

    EXPECT_EQ(values.FindValue(*a3), 0);
    EXPECT_TRUE(values.m_LevelLookups.empty()); // reading makes nothing
    values.SetValue(*a3, 7);
    values.SetValue(*b5, 9);
    values.SetValue(*a0, 4); // instance id 0 keeps nothing
    EXPECT_EQ(values.FindValue(*a3), 7);
    EXPECT_EQ(values.FindValue(*b5), 9);
    EXPECT_EQ(values.FindValue(*a0), 0);
    EXPECT_EQ(values.m_LevelLookups.size(), 2u);
    // A block has a slot for each id from 0 to the highest in its level when it is made: ids up to
    // 3 give 4 slots, ids up to 5 give 6. The write for id 0 is dropped although slot 0 exists.
    EXPECT_EQ(values.m_Values.size(), 4u + 6u);

    // An actor made after its level's block was sized neither reads nor
    // stores; an actor in no level has no value.
    CActor* late = WithId(levelA, 8);
    // Id 8 lies beyond the 4 slots of its level's block. The block does not grow, so the write is
    // lost and the read gives 0.
    values.SetValue(*late, 1);
    EXPECT_EQ(values.FindValue(*late), 0);
    CActor loose;
    // This is the id of a3, whose value is 7; getting 0 shows that the id means nothing without a
    // level.
    loose.m_InstanceId = 3;
    EXPECT_EQ(values.FindValue(loose), 0);

    values.ResetValues();
    EXPECT_EQ(values.FindValue(*a3), 0);
    EXPECT_EQ(values.FindValue(*b5), 0);
}

TEST(ActorInstanceValues, ReservationsTooSmallAreReportedAndTheValuesStillKept)
{
    PrintCapture         printed;
    CActorInstanceValues values;
    // Room for one level and two values. Id 4 needs slots 0 to 4, hence "must be >= 5", and the
    // second level needs a second lookup, hence "must be >= 2".
    values.Reserve(1, 2);
    CLevel levelA, levelB;
    levelB.m_HashedId = 1;
    CActor* a         = WithId(levelA, 4);
    CActor* b         = WithId(levelB, 1);
    values.SetValue(*a, 3);
    EXPECT_EQ(printed.Count("Reserved instance values vector is too small - must be >= 5"), 1);
    values.SetValue(*b, 6);
    EXPECT_EQ(printed.Count("Reserved instance value level lookup table is too small - must be >= 2"), 1);
    // Read only after both tables have outgrown their reservations, so the first value must have
    // survived the growth.
    EXPECT_EQ(values.FindValue(*a), 3);
    EXPECT_EQ(values.FindValue(*b), 6);
}
