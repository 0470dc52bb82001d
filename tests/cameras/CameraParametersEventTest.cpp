/*
 * Checks how a camera-parameters link event writes its values into a player's current properties
 * and starts a field-of-view blend on the game camera. Each test builds an EventWorld, fills the
 * event by parsing text or by assigning fields, and calls Apply. It then reads back the player's
 * properties, the channel changes among the camera's behaviours, or the runtime warnings. Those
 * warnings sit in static storage that outlives a test, so the helper that reads them also empties
 * them.
 */
#include "assembly/CameraParametersEvent.h"

#include "GameCameraTestSupport.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "data/PlainTextFileParser.h"

namespace
{
// Feeds the text to the object one property at a time. A refused property fails the test under its
// own name, and parsing still goes on to the next one.
template <class T> void Parse(T& object, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    while (parser.GetNext())
        EXPECT_TRUE(object.ParseProperty(parser)) << parser.Name();
}

// Copies the messages out before clearing the static list, so a second call returns just what was
// raised since the first.
std::vector<std::string> Warnings()
{
    std::vector<std::string> w;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        w.emplace_back(CRunTimeWarningsDebugMenu::m_warnings[i]);
    CRunTimeWarningsDebugMenu::Clear();
    return w;
}

// The channel changes on the camera, in list order.
std::vector<const CChannelChangeBehaviour*> Changes(const CActor& a)
{
    std::vector<const CChannelChangeBehaviour*> out;
    // The list can hold other behaviour classes too, so the Id comparison is what makes the
    // static_cast valid.
    for (CActorBehaviour* b = a.m_Behaviours[CActorBehaviour::KIND_UPDATED]; b; b = b->Next())
        if (b->Id() == CChannelChangeBehaviour::m_Id)
            out.push_back(static_cast<const CChannelChangeBehaviour*>(b));
    return out;
}

// The player is reachable in two ways, as an actor handed to Apply and as player 0 of the level,
// and it leads on to the camera through m_pCamera.
struct EventWorld : GameCameraWorld
{
    EventWorld()
    {
        AddPlayer();
        AddGameCamera(vector3(0.0f, 2.0f, 4.0f));
        player->m_pCamera = gameCamera;
        level.m_Players.push_back(player);
    }
};
} // namespace

TEST(CameraParametersEvent, WritesItsSevenValuesAndBlendsTheFieldOfView)
{
    EventWorld                      w;
    CLinkEventToSetCameraParameters event;
    // Read before Parse, which replaces these constructed values.
    EXPECT_FLOAT_EQ(event.m_MinimumFraction, 0.08f);
    EXPECT_FLOAT_EQ(event.m_FieldOfView, 1.5708f);
    Parse(event, "*BS = 7 *MCD = 6 *CMP = 0.2 *AASS = 0.5 *CYO = 1.25 *CXO = 0.4 *CFOV = 50 *FVBT = 2");
    // MCO is not one of the event's values, so it must come through Apply unchanged.
    const float untouched = w.player->CurrentProperties().Get(CPlayerProperties::MCO);
    event.Apply(nullptr, nullptr, w.player);
    const CPlayerProperties& p = w.player->CurrentProperties();
    const struct
    {
        CPlayerProperties::Key key;
        float                  value;
    } written[] = {{CPlayerProperties::CBS, 7.0f},  {CPlayerProperties::MCD, 6.0f},  {CPlayerProperties::CAMP, 0.2f},
                   {CPlayerProperties::CAAS, 0.5f}, {CPlayerProperties::CYO, 1.25f}, {CPlayerProperties::CXO, 0.4f},
                   {CPlayerProperties::CFOV, 50.0f}};
    for (const auto& k : written)
        EXPECT_FLOAT_EQ(p.Get(k.key), k.value) << CPlayerProperties::Name(k.key);
    EXPECT_FLOAT_EQ(p.Get(CPlayerProperties::MCO), untouched);
    // Apply writes the current set and leaves the defaults alone, which is what lets a later event
    // restore them.
    EXPECT_NE(w.player->DefaultProperties().Get(CPlayerProperties::MCD), 6.0f);
    const auto changes = Changes(*w.gameCamera);
    // One Apply leaves two changes on channel 261, here with equal targets and durations. The test
    // with a field of view of -1 shows where the two differ.
    ASSERT_EQ(changes.size(), 2u);
    for (const CChannelChangeBehaviour* c : changes)
    {
        EXPECT_EQ(c->m_Channel, 261);
        EXPECT_FLOAT_EQ(c->m_Target, 50.0f);
        EXPECT_FLOAT_EQ(c->m_Duration, 2.0f);
    }
    EXPECT_TRUE(Warnings().empty());
}

// The two properties disturbed to 9 both return to 4, and the probe steps go from 3 back to 1.
TEST(CameraParametersEvent, DefaultsRestoreEveryPropertyAndStillBlend)
{
    EventWorld w;
    w.player->CurrentProperties().Set(CPlayerProperties::TJBO, 9.0f);
    w.player->CurrentProperties().Set(CPlayerProperties::MCD, 9.0f);
    w.player->CurrentProperties().m_SideProbeSteps = 3;
    CLinkEventToSetCameraParameters event;
    Parse(event, "*DEF = 1 *CFOV = -1");
    // The player is passed as the source here, with no target.
    event.Apply(nullptr, w.player, nullptr);
    EXPECT_FLOAT_EQ(w.player->CurrentProperties().Get(CPlayerProperties::TJBO), 4.0f);
    EXPECT_FLOAT_EQ(w.player->CurrentProperties().Get(CPlayerProperties::MCD), 4.0f);
    EXPECT_EQ(w.player->CurrentProperties().m_SideProbeSteps, 1);
    const auto changes = Changes(*w.gameCamera);
    // Restoring defaults leaves a single change, and its target is the raw -1. The assertion stops
    // the test before changes[0] could index an empty list.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0]->m_Target, -1.0f);
}

TEST(CameraParametersEvent, FieldOfViewMinusOneBlendsTheCameraToItsDefaultButTheChannelToMinusOne)
{
    EventWorld                      w;
    CLinkEventToSetCameraParameters event;
    event.m_FieldOfView = -1.0f;
    event.Apply(nullptr, nullptr, w.player);
    const auto changes = Changes(*w.gameCamera);
    ASSERT_EQ(changes.size(), 2u);
    // Counting instead of indexing keeps the test independent of the order of the two changes in
    // the list.
    int minusOne = 0;
    for (const CChannelChangeBehaviour* c : changes)
        minusOne += c->m_Target == -1.0f;
    EXPECT_EQ(minusOne, 1);
}

// A flagged target settles the choice even when it turns out not to be a player, so there is no
// fallback to the other actor. Player 0 of a level is used when none of the given actors is
// flagged.
TEST(CameraParametersEvent, ChoosesThePlayerByTheFirstFlaggedActor)
{
    enum Who
    {
        NONE,
        PLAYER,
        FLAGGED_OTHER, // type 8 but no player
        PLAIN,
    };
    struct Case
    {
        Who  target, other, source;
        bool applies;
    } cases[] = {
        {PLAYER, NONE, NONE, true},
        {PLAIN, PLAYER, NONE, true},
        {PLAIN, NONE, PLAYER, true},
        {PLAIN, PLAIN, PLAIN, true},          // player 0 of the target's level
        {NONE, NONE, PLAIN, true},            // of the source's
        {FLAGGED_OTHER, PLAYER, NONE, false}, // the flagged target decides
        {NONE, NONE, NONE, false},
    };
    for (const Case& c : cases)
    {
        // A fresh world for each case, so that a distance written by one case cannot pass for the
        // result of the next.
        EventWorld w;
        CActor*    plain = new CActor;
        w.level.AddActor(plain, nullptr);
        CActor* flagged = new CActor;
        w.level.AddActor(flagged, nullptr);
        // The type bit alone makes this plain CActor count as flagged, although it is no CPlayer.
        flagged->m_TypeFlags = CPlayer::TYPE_PLAYER;
        auto pick            = [&](Who who) -> CActor* {
            return who == PLAYER ? w.player : who == FLAGGED_OTHER ? flagged : who == PLAIN ? plain : nullptr;
        };
        CLinkEventToSetCameraParameters event;
        event.m_Distance = 7.0f;
        // Apply takes other, source, target, while the table lists target, other, source.
        event.Apply(pick(c.other), pick(c.source), pick(c.target));
        // The default distance is 4, so a 7 can only have come from the event.
        EXPECT_EQ(w.player->CurrentProperties().Get(CPlayerProperties::MCD) == 7.0f, c.applies)
            << c.target << c.other << c.source;
        const std::vector<std::string> warnings = Warnings();
        if (c.applies)
            EXPECT_TRUE(warnings.empty());
        else
            EXPECT_EQ(warnings, std::vector<std::string>{
                                    "CLinkEventToSetCameraParameters::Apply() : Couldn't find valid player in level."});
    }
}

TEST(CameraParametersEvent, APlayerWithoutACameraGetsTheValuesAndAWarning)
{
    EventWorld w;
    w.player->m_pCamera = nullptr;
    CLinkEventToSetCameraParameters event;
    event.m_Distance = 7.0f;
    event.Apply(nullptr, nullptr, w.player);
    EXPECT_FLOAT_EQ(w.player->CurrentProperties().Get(CPlayerProperties::MCD), 7.0f);
    EXPECT_EQ(Warnings().size(), 1u);
    // The camera is still in the world and only the player's pointer to it was cleared, so the
    // empty list shows that the event does not look for a camera elsewhere.
    EXPECT_TRUE(Changes(*w.gameCamera).empty());
}
