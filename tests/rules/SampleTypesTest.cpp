// The sample's crate is one of the game's own actors with fading on, in both
// the plain and the compiled form of its type file.
#include "RulesFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "data/PlainTextFileParser.h"
#include "game/GameServices.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "rules/CorvaneActor.h"
#include "rules/CorvaneActorFactory.h"
#include "rules/CorvaneLinkServices.h"
#include "world/Path.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// The types read as the game reads them, its own link codes known.
class SampleTypes : public RulesTest
{
protected:
    CCorvaneLinkServices m_Services;
    ScopedLinkServices   m_InstalledServices{&m_Services};
};

std::string SampleText(const char* path)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST_F(SampleTypes, TheCrateIsAGameActorThatFades)
{
    const std::string          text = SampleText("Data/Types/Crate.atr");
    std::vector<unsigned char> compiled;
    std::string                error;
    ASSERT_TRUE(PROP_Compile(text, "atr", compiled, error)) << error;
    MemoryFiles files;
    files.Add(GameServices::DataFileName("$/plain.atr"), text);
    files.Add(GameServices::DataFileName("$/compiled.atr"), compiled);
    CActorTypeList list(nullptr);
    for (const char* name : {"$/plain.atr", "$/compiled.atr"})
    {
        const CActorTypeInfo* type = list.AddTypeInfoFromFile(name);
        ASSERT_TRUE(type) << name;
        std::unique_ptr<CActor> actor(CorvaneActorFactory::CreateActor(m_Game, type->m_ClassName.c_str()));
        ASSERT_EQ(actor->dynamic_cast_info(), &CCorvaneActor::m_dynamic_cast_info) << name;
        type->SetupActor(actor.get());
        const CCorvaneActor& crate = static_cast<const CCorvaneActor&>(*actor);
        EXPECT_EQ(crate.m_FadingEnabled, 1) << name;
        EXPECT_EQ(crate.m_NormalAlpha, 1.0f) << name;
        EXPECT_EQ(crate.m_FadedAlpha, 0.5f) << name;
    }
    EXPECT_TRUE(Warnings().empty());
}

// The stand-in player's loop (Player.ati): closed, walked at 3 units a
// second, it keeps more than 3 units from the doorway at (0, 0, 8.8) (an
// automatic portal that would carry a player into the Second level), passes
// the tall crate west of its start without touching it, never
// enters the ramp or the step, and the player faces where it goes, so the
// camera behind its aim looks along the way.
TEST_F(SampleTypes, ThePlayersLoopKeepsClearOfTheDoorwayAndFacesItsWay)
{
    const std::string    text = SampleText("Data/Levels/Menus/Begin/Player.ati");
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::unique_ptr<CPath> path;
    while (!path && parser.GetNext())
        if (parser == "Path")
            path.reset(CPath::CreateByParsing(parser));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->m_Id, 2);
    EXPECT_EQ(path->m_Type, CPath::CLOSED);
    ASSERT_GT(path->m_TotalTime, 0.0f);

    const vector3 door(0.0f, 0.0f, 8.8f), crate(-9.3f, 0.0f, -1.5f); // FadeCrate.ati
    const float   dt   = 0.05f;
    float         near = 1e9f, nearCrate = 1e9f, length = 0.0f;
    int           samples = 0, aligned = 0;
    for (float t = 0.0f; t < path->m_TotalTime; t += dt)
    {
        vector3    p, q;
        quaternion r(0.0f, 0.0f, 0.0f, 1.0f), unused(0.0f, 0.0f, 0.0f, 1.0f);
        path->GetSplinePosition(t, &p, &r, nullptr);
        path->GetSplinePosition(std::fmod(t + dt, path->m_TotalTime), &q, &unused, nullptr);
        near      = std::min(near, (p - door).Length());
        nearCrate = std::min(nearCrate, (p - crate).Length());
        length += (q - p).Length();
        const bool ramp = p.x > 1.9f && p.x < 6.1f && p.z > -0.1f && p.z < 6.1f;
        const bool step = p.x > -6.1f && p.x < -1.9f && p.z > -0.1f && p.z < 4.1f;
        EXPECT_FALSE(ramp || step) << t;
        // A turn about y only: forward is -Z turned by the yaw.
        const float   yaw = 2.0f * std::atan2(r.y, r.w);
        const vector3 facing(-std::sin(yaw), 0.0f, -std::cos(yaw));
        const vector3 way = q - p;
        ASSERT_GT(way.Length(), 0.0f) << t;
        const float along = facing.Dot(way) / way.Length();
        // The spline swings wide for a moment at each cut corner.
        EXPECT_GT(along, 0.0f) << t;
        samples++;
        aligned += along > 0.9f;
    }
    EXPECT_GT(aligned, samples * 85 / 100);
    EXPECT_GT(near, 3.0f);
    // The crate in the camera's way: half its diagonal and half the player's width.
    EXPECT_GT(nearCrate, 0.71f + 0.3f);
    EXPECT_NEAR(length / path->m_TotalTime, 3.0f, 0.3f);
}
