// "d_gcmt": made by the game's link services after the engine's, read from a
// link's text, and true only on ground holding every bit asked for.
#include "assembly/GameConditional.h"

#include "LevelEffectsFixture.h"
#include "collision/physics/GroundInfo.h"
#include "links/ConditionalTypes.h"

#include <memory>

namespace
{
// Load only hands the text over; the one GetNext moves to the first property, "*Cond", which
// CreateByParsing reads along with the block after it. The caller owns the result, and a null one
// means that no conditional was made.
std::unique_ptr<CLinkConditional> ReadConditional(const std::string& text)
{
    CPlainTextFileParser p;
    p.Load(text.data(), int(text.size()));
    p.GetNext();
    return std::unique_ptr<CLinkConditional>(CLinkConditional::CreateByParsing(p));
}

TEST_F(LevelEffectsTest, GroundMaterialConditionalIsTheGamesTypeTwelve)
{
    // Both spellings must give the same class, as the lookup of a code ignores case.
    for (const char* code : {"d_gcmt", "D_GCMT"})
    {
        std::unique_ptr<CLinkConditional> c(m_Services.CreateLinkConditional(code));
        ASSERT_NE(dynamic_cast<CGroundCollisionMaterialTypeLinkConditional*>(c.get()), nullptr) << code;
        EXPECT_EQ(c->m_ConditionalType, 12u);
    }
    std::unique_ptr<CLinkConditional> engine(m_Services.CreateLinkConditional("d_gd"));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->m_ConditionalType, u32(CONDITIONAL_ACTOR_GROUND));
    // A code cut short gives null rather than a near match.
    EXPECT_EQ(CGameConditional::CreateLinkConditional("d_gc"), nullptr);

    auto c = ReadConditional("*Cond = \"d_gcmt\" {\n\t*m_t = 6\n\t*c_d = 2\n}\n");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<CGroundCollisionMaterialTypeLinkConditional&>(*c).m_t, 6);
    EXPECT_EQ(c->m_Data, 2);
}

TEST_F(LevelEffectsTest, GroundMaterialConditionalNeedsGroundWithEveryBit)
{
    CActor                                      walker;
    CActor                                      plain;
    CGroundInfo*                                ground = CGroundInfo::AddGroundInfo(walker);
    CGroundCollisionMaterialTypeLinkConditional any, two;
    // 0x5 asks for bits 0 and 2. Material 0x4 holds only bit 2, so the test fails; 0x15 holds bits
    // 0, 2 and 4, so it passes, and the extra bit 4 does no harm.
    two.m_t = 0x5;
    EXPECT_FALSE(any.IsTrue(plain));  // no ground information
    EXPECT_FALSE(any.IsTrue(walker)); // in the air
    ground->m_HasGround      = 1;
    ground->m_GroundMaterial = 0x4;
    EXPECT_TRUE(any.IsTrue(walker));
    EXPECT_FALSE(two.IsTrue(walker));
    ground->m_GroundMaterial = 0x15;
    EXPECT_TRUE(two.IsTrue(walker));
}
} // namespace
