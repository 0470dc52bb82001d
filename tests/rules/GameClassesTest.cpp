// The game's material, path, path node and navigation classes: their keys
// with their defaults, the base class's keys still read, and the game's
// answers for the navigation link types.
#include "data/PlainTextFileParser.h"
#include "rules/GameMaterial.h"
#include "rules/GameNavData.h"
#include "rules/GameNavLink.h"
#include "rules/GameNavNode.h"
#include "rules/GamePath.h"
#include "rules/GamePathNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// True when every property of the text was taken.
template <class T> bool ParseClass(T& object, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    // The result starts true, so a text without properties counts as fully taken.
    bool all = true;
    // ParseProperty stands left of the && on purpose: after one refused key the remaining
    // properties are still handed to the object, and the false result is kept to the end.
    while (parser.GetNext())
        all = object.ParseProperty(parser) && all;
    return all;
}
} // namespace

TEST(GameClasses, MaterialTakesItsDamageBesideTheEnginesKeys)
{
    std::unique_ptr<CGameMaterial> m(new CGameMaterial("Lava"));
    EXPECT_EQ(m->m_Damage, 0.0f);
    EXPECT_STREQ(m->m_Name.c_str(), "Lava");
    EXPECT_TRUE(ParseClass(*m, "*Damage = 12.5"));
    EXPECT_EQ(m->m_Damage, 12.5f);
    // An unknown key has to come back as false through the game class and its base, otherwise a
    // misspelt key would pass unnoticed.
    EXPECT_FALSE(ParseClass(*m, "*Nonsense = 1"));
}

TEST(GameClasses, PathAndNodeKeysWithTheirDefaults)
{
    std::unique_ptr<CGamePath> path(new CGamePath);
    EXPECT_EQ(path->m_Pter, 0);
    EXPECT_TRUE(ParseClass(*path, "*Pter = 1"));
    EXPECT_EQ(path->m_Pter, 1);

    std::unique_ptr<CGamePathNode> node(new CGamePathNode);
    EXPECT_EQ(node->m_PtPr, 0);
    EXPECT_EQ(node->m_PtSp, 0);
    EXPECT_EQ(node->m_Shot, 0);
    EXPECT_TRUE(node->m_Look.empty() && node->m_SMod.empty() && node->m_FMod.empty() && node->m_RMod.empty());
    // Number and string keys share one text, so a single key the node does not take turns the
    // whole result false.
    EXPECT_TRUE(ParseClass(*node, "*PtPr = 1 *PtSp = 1 *Shot = 3 *Look = \"Here\" *SMod = \"Walk\" *FMod = \"Fire\" "
                                  "*RMod = \"Run\""));
    EXPECT_EQ(node->m_PtPr, 1);
    EXPECT_EQ(node->m_PtSp, 1);
    EXPECT_EQ(node->m_Shot, 3);
    EXPECT_STREQ(node->m_Look.c_str(), "Here");
    EXPECT_STREQ(node->m_SMod.c_str(), "Walk");
    EXPECT_STREQ(node->m_FMod.c_str(), "Fire");
    EXPECT_STREQ(node->m_RMod.c_str(), "Run");
}

TEST(GameClasses, NavigationLinkTypesAnswerTheGamesRules)
{
    // The row number is the link type: row 6, for instance, is two-way but not navigable.
    struct Row
    {
        bool twoWay, navigable, obstructed, negotiated;
    } rows[11] = {
        {true, true, false, false},  // 0
        {false, true, false, false}, // 1
        {false, true, false, false}, // 2
        {true, true, false, false},  // 3
        {false, true, false, false}, // 4
        {true, true, false, false},  // 5
        {true, false, false, false}, // 6
        {true, true, false, false},  // 7
        {true, true, false, true},   // 8
        {true, true, true, false},   // 9
        {true, true, false, false},  // 10
    };
    std::unique_ptr<CNavLink> link(new CGameNavLink);
    // Ties the table to the class. If a link type is added, the rows, this number and the loop's
    // bound must grow together.
    EXPECT_EQ(link->LastType(), 10);
    for (int type = 0; type <= 10; ++type)
    {
        // One link serves for all the rows and only its type changes, so the answers must follow
        // m_Type alone.
        link->m_Type = type;
        EXPECT_EQ(link->IsTwoWay(), rows[type].twoWay) << type;
        EXPECT_EQ(link->IsNavigable(), rows[type].navigable) << type;
        EXPECT_EQ(link->IsObstructedType(), rows[type].obstructed) << type;
        EXPECT_EQ(link->IsNegotiated(), rows[type].negotiated) << type;
    }
    // Held by their base classes, these two show only that the game's classes can be built and
    // converted.
    std::unique_ptr<CNavNode> node(new CGameNavNode);
    std::unique_ptr<CNavData> data(new CGameNavData);
    EXPECT_TRUE(node && data);
}
