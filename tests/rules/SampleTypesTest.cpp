// The sample's crate is one of the game's own actors with fading on, in both
// the plain and the compiled form of its type file.
#include "RulesFixture.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "data/GameServices.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "rules/CorvaneActor.h"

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
